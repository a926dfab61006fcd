import QtQuick 2.12
import QtQuick.Controls 2.12
import Sorvan 1.0

// A text field that checks its text: `validate` returns an error text,
// empty when the text is good.
TextField {
    id: root
    property var validate: null
    readonly property string errorText: validate ? validate(text) : ""
    readonly property bool valid: errorText === ""
    property bool modified: false

    ToolTip.visible: hovered && !valid
    ToolTip.text: errorText
    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 32
        color: !root.valid ? Style.invalid : root.modified ? Style.modified : "white"
        border.color: root.activeFocus ? Style.accent : "#b0b0b0"
    }
}
