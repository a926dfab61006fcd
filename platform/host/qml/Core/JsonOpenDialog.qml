import QtQuick 2.12
import Qt.labs.platform 1.1 as Platform

// Chooses a configuration file to load.
Item {
    id: root
    property url folder
    signal chosen(url file)

    function open() {
        if (root.folder.toString() !== "")
            dialog.folder = root.folder
        dialog.open()
    }

    Platform.FileDialog {
        id: dialog
        title: qsTr("Load Settings from JSON")
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: [qsTr("JSON files (*.json)")]
        onAccepted: root.chosen(file)
    }
}
