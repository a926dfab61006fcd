import QtQuick 2.12
import QtQuick.Controls 2.12
import Sorvan 1.0

// A recording control: the main button triggers `mainAction`, the arrow
// beside it `secondaryAction`.
Row {
    id: root
    property bool active: false
    property string mainAction
    property string secondaryAction
    property string disabledToolTip
    spacing: 0

    // A height given to the control is its buttons' height, so that it lines
    // up with the tool bar's other buttons of that height.
    ActionButton {
        id: main
        objectName: "recordingMain"
        height: root.height > 0 ? root.height : implicitHeight
        actionId: root.mainAction
        palette.button: root.active ? Style.error : "#e0e0e0"
        ToolTip.visible: hovered && !enabled && root.disabledToolTip !== ""
        ToolTip.text: root.disabledToolTip
    }
    ActionButton {
        objectName: "recordingSecondary"
        height: main.height
        actionId: root.secondaryAction
        text: "\u25be"
        visible: root.secondaryAction !== ""
    }
}
