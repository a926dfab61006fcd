import QtQuick 2.12
import QtQuick.Dialogs 1.3 as Dialogs

// Chooses a folder: the one the user highlighted or typed, or, with none,
// the one being browsed. It opens in `folder`.
Item {
    id: root
    property string title
    property url folder
    signal chosen(url folder)

    // The widget dialog takes a folder only once it exists, that is after
    // its first opening.
    function open() {
        dialog.open()
        if (root.folder.toString() !== "")
            dialog.folder = root.folder
    }

    Dialogs.FileDialog {
        id: dialog
        title: root.title
        selectFolder: true
        selectExisting: true
        onAccepted: root.chosen(dialog.fileUrl.toString() !== "" ? dialog.fileUrl : dialog.folder)
    }
}
