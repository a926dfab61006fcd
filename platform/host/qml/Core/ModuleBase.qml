import QtQuick 2.12

// The view of a module. The host creates it over the window; the module adds
// its actions, menus, toolbar items, panels and views from here.
Item {
    property string title
}
