import QtQuick 2.12
import QtQuick.Controls 2.12
import Sorvan 1.0

// A Yes/No question with a warning sign.
Dialog {
    id: root
    property alias text: label.text
    signal yes()
    signal no()
    title: qsTr("Warning")
    modal: true
    standardButtons: Dialog.Yes | Dialog.No
    anchors.centerIn: Overlay.overlay
    width: 420
    onAccepted: yes()
    onRejected: no()
    Row {
        width: root.availableWidth
        spacing: 10
        Label {
            id: sign
            text: "\u26a0"
            font.pixelSize: 28
            color: Style.warning
        }
        Label {
            id: label
            objectName: "warningText"
            width: parent.width - sign.width - parent.spacing
            wrapMode: Text.WordWrap
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
