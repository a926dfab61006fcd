import QtQuick 2.12
import QtQuick.Controls 2.12
import Sorvan 1.0

// A folder field with a "..." button.
Row {
    id: root
    property url path
    property string tooltip
    property bool invalid: false
    signal pathChosen(url path)
    spacing: 4

    TextField {
        id: field
        objectName: "pathField"
        width: Math.max(120, root.width - browse.width - root.spacing)
        readOnly: true
        text: root.path.toString() === "" ? "" : decodeURIComponent(root.path.toString().replace(/^file:\/\//, ""))
        ToolTip.visible: hovered && root.tooltip !== ""
        ToolTip.text: root.tooltip
        background: Rectangle {
            color: root.invalid ? Style.invalid : "white"
            border.color: "#b0b0b0"
        }
    }
    Button {
        id: browse
        objectName: "pathBrowse"
        text: "..."
        width: 36
        onClicked: chooser.open()
    }
    FolderDialog {
        id: chooser
        folder: root.path
        onChosen: {
            root.path = folder
            root.pathChosen(folder)
        }
    }
}
