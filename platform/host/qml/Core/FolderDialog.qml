import QtQuick 2.12
import Qt.labs.platform 1.1 as Platform

// Chooses a folder.
Item {
    id: root
    property string title
    property url folder
    signal chosen(url folder)

    function open() {
        if (root.folder.toString() !== "")
            dialog.folder = root.folder
        dialog.open()
    }

    Platform.FolderDialog {
        id: dialog
        title: root.title
        onAccepted: root.chosen(dialog.folder)
    }
}
