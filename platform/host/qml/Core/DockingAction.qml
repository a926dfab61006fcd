import QtQml 2.12

// An entry of a docking item's action menu.
QtObject {
    property string text
    property bool checkable: false
    property bool checked: false
    property bool enabled: true
    signal triggered()

    function trigger() {
        if (!enabled)
            return
        if (checkable)
            checked = !checked
        triggered()
    }
}
