import QtQuick 2.12
import Qt.labs.platform 1.1 as Platform

// Chooses the file a configuration is saved to.
Item {
    id: root
    property url folder
    property string suggestedName
    signal chosen(url file)

    function open() {
        if (root.folder.toString() !== "")
            dialog.folder = root.folder
        dialog.open()
        // The proposal goes in once the dialog is shown: a name chosen before
        // would be dropped when the dialog opens.
        if (root.suggestedName !== "")
            dialog.currentFile = dialog.folder + "/" + root.suggestedName
    }

    Platform.FileDialog {
        id: dialog
        title: qsTr("Save Settings to JSON")
        fileMode: Platform.FileDialog.SaveFile
        defaultSuffix: "json"
        nameFilters: [qsTr("JSON files (*.json)")]
        onAccepted: root.chosen(file)
    }
}
