import QtQuick 2.12
import Qt.labs.platform 1.1 as Platform

// Chooses an existing file.
Item {
    id: root
    property string title
    property var nameFilters: []
    property url folder
    signal chosen(url file)

    function open() {
        if (root.folder.toString() !== "")
            dialog.folder = root.folder
        dialog.open()
    }

    Platform.FileDialog {
        id: dialog
        title: root.title
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: root.nameFilters
        onAccepted: root.chosen(file)
    }
}
