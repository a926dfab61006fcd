import QtQuick 2.12
import QtQuick.Controls 2.12

// Tells the user why the entered values cannot be applied.
Dialog {
    property alias text: label.text
    title: qsTr("Validation Error")
    modal: true
    standardButtons: Dialog.Ok
    anchors.centerIn: Overlay.overlay
    width: 420
    Label {
        id: label
        objectName: "validationErrorText"
        wrapMode: Text.WordWrap
    }
}
