import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0

// Action tools, the status message and the configuration panels.
ColumnLayout {
    id: root
    objectName: "sideToolbar"
    spacing: 4

    Flow {
        id: tools
        Layout.fillWidth: true
        spacing: 2
        Repeater {
            model: sideToolbar.actionTools
            // A long action text wraps inside the panel instead of running
            // out of it.
            ActionButton {
                id: tool
                actionId: modelData
                objectName: "tool_" + modelData
                width: Math.min(implicitWidth, tools.width)
                contentItem: Label {
                    text: tool.text
                    font: tool.font
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: tool.enabled ? 1.0 : 0.4
                }
            }
        }
    }
    Label {
        objectName: "sideStatusMessage"
        visible: text !== ""
        text: sideToolbar.statusMessage
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
    }
    ScrollView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        contentWidth: availableWidth
        Column {
            width: parent.width
            spacing: 4
            Repeater {
                model: sideToolbar.panels
                delegate: Column {
                    width: parent.width
                    objectName: "panel_" + modelData.id
                    Button {
                        width: parent.width
                        text: (modelData.open ? "\u25be " : "\u25b8 ") + modelData.name
                        flat: true
                        onClicked: modelData.open ? sideToolbar.closePanel(modelData.id) : sideToolbar.openPanel(modelData.id)
                    }
                    Loader {
                        width: parent.width
                        active: modelData.open
                        sourceComponent: modelData.component
                    }
                }
            }
        }
    }
}
