import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Sorvan 1.0

// The head of the user-message queue, one message at a time.
Rectangle {
    id: root
    objectName: "messageBar"
    // The queue signals a new head but not that it became empty, so the bar
    // reads the head again after each dismissal.
    property var message: coreView.userMessage
    readonly property bool showing: message.message !== "" || message.details !== ""
    property bool detailsShown: false
    visible: showing
    // The column's height, not its implicit height: reading that relayouts the
    // wrapped text inside this binding and reports a loop.
    implicitHeight: showing ? column.height + 12 : 0
    color: message.type === 2 ? "#fde2e6" : message.type === 1 ? "#fff4cc" : "#e3eefa"
    border.color: message.type === 2 ? Style.error : message.type === 1 ? Style.warning : Style.accent

    Connections {
        target: coreView
        // An error may take the place of the message shown; its details stay closed.
        function onUserMessageChanged() {
            root.detailsShown = false
            root.message = coreView.userMessage
        }
    }

    ColumnLayout {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6 }
        RowLayout {
            Layout.fillWidth: true
            Label {
                text: root.message.type === 2 ? "\u2716" : root.message.type === 1 ? "\u26a0" : "\u2139"
            }
            Label {
                objectName: "messageText"
                text: root.message.message
                wrapMode: Text.WordWrap
                font.bold: true
                Layout.fillWidth: true
            }
            Button {
                objectName: "messageDetails"
                text: root.detailsShown ? qsTr("Hide Details") : qsTr("Details")
                visible: root.message.details !== ""
                onClicked: root.detailsShown = !root.detailsShown
            }
            Button {
                objectName: "messageClose"
                text: qsTr("Close")
                onClicked: {
                    root.detailsShown = false
                    coreView.dequeueUserMessage()
                    root.message = coreView.userMessage
                }
            }
        }
        Label {
            objectName: "messageDetailsText"
            visible: root.detailsShown
            text: root.message.details
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }
}
