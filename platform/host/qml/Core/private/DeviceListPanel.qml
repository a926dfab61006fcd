import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0

// The boards the modules found, with connect and disconnect per board.
ConfigurationGroupBox {
    id: root
    objectName: "deviceList"
    title: qsTr("Devices")
    signal selected(string name)
    readonly property var connectAction: actions.get("connect")

    // A port or a serial number stays whole on its line: a word joiner after
    // each "/" and "-" leaves the blanks as the only places to wrap.
    function unbroken(text) { return text.replace(/([\/-])/g, "$1\u2060") }

    ColumnLayout {
        width: parent.width
        Label {
            objectName: "noDevices"
            visible: hostDevices.count === 0
            text: qsTr("No boards found. Plug a simulated board from the Simulation menu.")
            wrapMode: Text.WordWrap
            color: Style.textMuted
            Layout.fillWidth: true
        }
        // At most three boards are shown at a time; more scroll, so that a
        // long list leaves the configuration panels below their room.
        Flickable {
            id: list
            objectName: "deviceRows"
            readonly property int shownRows: 3
            readonly property int count: rows.count
            readonly property real rowHeight: count > 0 ? rowColumn.height / count : 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(count, shownRows) * rowHeight
            visible: count > 0
            clip: true
            interactive: count > shownRows
            contentWidth: width
            contentHeight: rowColumn.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: list.count > list.shownRows ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
            // Every row exists at once, also the ones scrolled out of sight.
            Column {
                id: rowColumn
                width: list.width - (list.count > list.shownRows ? 12 : 0)
                Repeater {
                    id: rows
                    model: hostDevices
                    delegate: RowLayout {
                        objectName: "device_" + name
                        width: rowColumn.width
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            // The state beside the name, so that the board below keeps its width.
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    text: name
                                    font.bold: connected
                                    color: connected ? Style.accent : Style.text
                                    MouseArea { anchors.fill: parent; onClicked: root.selected(name) }
                                }
                                Label {
                                    visible: acquiring
                                    text: qsTr("acquiring")
                                    color: Style.textMuted
                                    font.pixelSize: Style.fontSize - 2
                                }
                                Item { Layout.fillWidth: true }
                            }
                            // The board under the name, as the flash dialog names it.
                            Label {
                                objectName: "deviceBoard_" + name
                                visible: text !== ""
                                text: uuid !== "" ? root.unbroken(hostSimulation.boardLabel(uuid)) : ""
                                color: Style.textMuted
                                font.pixelSize: Style.fontSize - 2
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                Layout.fillWidth: true
                            }
                        }
                        Button {
                            objectName: "connectButton_" + name
                            text: connected ? qsTr("Disconnect") : qsTr("Connect")
                            // A module may hold the board (a recording): the buttons obey
                            // the action "connect" as the toolbar and the menu do.
                            enabled: !viewManager.isPlaybackActive && root.connectAction !== null && root.connectAction.enabled
                            onClicked: {
                                root.selected(name)
                                if (connected)
                                    viewManager.disconnectDevice()
                                else
                                    viewManager.connectDeviceForUser(name)
                            }
                        }
                    }
                }
            }
        }
        RowLayout {
            ActionButton { objectName: "acquisitionButton"; actionId: "acquisition" }
            ActionButton { objectName: "rescanButton"; actionId: "rescan" }
        }
    }
}
