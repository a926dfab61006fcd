import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Sorvan 1.0

// A view shown as a tab of the workspace: a title bar with the settings
// button and the action menu, and the content below.
Item {
    id: root
    property string title
    property bool titleVisible: true
    property var chartActions: []
    property bool settingsVisible: true
    property bool closable: true
    default property alias content: body.data
    signal settingsRequested()

    Rectangle {
        id: header
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: root.titleVisible ? 30 : 0
        visible: root.titleVisible
        color: Style.background
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            Label {
                objectName: "dockingTitle"
                text: root.title
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: "dockingSettings"
                text: "\u2699"
                visible: root.settingsVisible
                onClicked: root.settingsRequested()
            }
            ToolButton {
                objectName: "dockingActions"
                text: "\u2630"
                visible: root.chartActions.length > 0
                onClicked: actionMenu.open()
                Menu {
                    id: actionMenu
                    y: parent.height
                    Instantiator {
                        model: root.chartActions
                        delegate: MenuItem {
                            text: modelData.text
                            checkable: modelData.checkable
                            checked: modelData.checked
                            enabled: modelData.enabled
                            onTriggered: modelData.trigger()
                        }
                        onObjectAdded: actionMenu.insertItem(index, object)
                        onObjectRemoved: actionMenu.removeItem(object)
                    }
                }
            }
        }
    }
    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
    }
}
