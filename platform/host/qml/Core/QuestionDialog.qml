import QtQuick 2.12
import QtQuick.Controls 2.12

// A Yes/No question.
Dialog {
    id: root
    property alias text: label.text
    signal yes()
    signal no()
    modal: true
    standardButtons: Dialog.Yes | Dialog.No
    anchors.centerIn: Overlay.overlay
    width: 420
    onAccepted: yes()
    onRejected: no()
    Label {
        id: label
        objectName: "questionText"
        width: root.availableWidth
        wrapMode: Text.WordWrap
    }
}
