import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import QtQuick.Window 2.12
import Qt.labs.platform 1.1 as Platform
import Core 1.0
import Sorvan 1.0

// The host's main window: menus and toolbars that modules extend, the device
// list, the side toolbar, the workspace, user messages and the status bar.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: Math.min(1280, Screen.desktopAvailableWidth)
    height: Math.min(800, Screen.desktopAvailableHeight)
    color: Style.background
    property string selectedDevice: ""

    onClosing: close.accepted = host.canClose()

    menuBar: MenuBar { id: menuBar; objectName: "menuBar" }

    header: ToolBar {
        objectName: "mainToolbar"
        RowLayout {
            anchors.fill: parent
            Row { id: toolArea1; objectName: "toolArea1"; spacing: 4; Layout.alignment: Qt.AlignVCenter }
            Item { Layout.fillWidth: true }
            Row { id: toolArea2; objectName: "toolArea2"; spacing: 4; Layout.alignment: Qt.AlignVCenter }
            Item { Layout.fillWidth: true }
            Row { id: toolArea3; objectName: "toolArea3"; spacing: 4; Layout.alignment: Qt.AlignVCenter }
        }
    }

    footer: ToolBar {
        objectName: "statusBar"
        height: 28
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            Row { id: statusArea1; objectName: "statusArea1"; spacing: 12 }
            Item { Layout.fillWidth: true }
            Row { id: statusArea2; objectName: "statusArea2"; spacing: 12 }
            Item { Layout.fillWidth: true }
            Row { id: statusArea3; objectName: "statusArea3"; spacing: 12 }
            Label {
                objectName: "connectionState"
                text: viewManager.isPlaybackActive ? qsTr("Playback")
                      : viewManager.isConnectedToDevice ? qsTr("Connected: %1").arg(viewManager.connectedDeviceName)
                      : qsTr("Not connected")
                color: Style.textMuted
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        ColumnLayout {
            Layout.preferredWidth: 300
            Layout.minimumWidth: 300
            Layout.maximumWidth: 300
            Layout.fillWidth: false
            Layout.fillHeight: true
            Layout.margins: 6
            DeviceListPanel {
                id: deviceList
                Layout.fillWidth: true
                onSelected: window.selectedDevice = name
            }
            SideToolbarView {
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            MessageBar {
                Layout.fillWidth: true
            }
            WorkspaceView {
                Layout.fillWidth: true
                Layout.fillHeight: true
            }
        }
    }

    // Module views live here, over the window.
    Item {
        id: moduleArea
        objectName: "moduleArea"
        anchors.fill: parent
    }

    // The host's own toolbar items.
    Item {
        visible: false
        ComboBox {
            id: comChooser
            objectName: "comChooser"
            width: 200
            model: hostDevices
            textRole: "name"
            // Another board is chosen only while none is open; a module may hold it longer.
            property bool barEnabled: true
            enabled: barEnabled && !viewManager.isConnectedToDevice && !viewManager.isPlaybackActive
            onActivated: window.selectedDevice = hostDevices.nameAt(index)
            // A change of the list resets the model, and an empty list leaves the box
            // at no entry; reading the count finds the choice again in the new list.
            // While a board is open the box names that board, whatever was chosen.
            currentIndex: hostDevices.count > 0
                          ? Math.max(0, find(viewManager.isConnectedToDevice ? viewManager.connectedDeviceName
                                                                             : window.selectedDevice))
                          : -1
            displayText: count > 0 ? currentText : qsTr("No device")
        }
    }

    FlashDialog { id: flashDialog }

    FolderDialog {
        id: recordingFolderDialog
        objectName: "defaultRecordingFolderDialog"
        title: qsTr("Default Recording Folder")
        folder: coreView.userSettings.recording.defaultRecordingPath
        onChosen: coreView.userSettings.recording.defaultRecordingPath = folder
    }
    Platform.FileDialog {
        id: replayDialog
        title: qsTr("Start Playback")
        fileMode: Platform.FileDialog.OpenFile
        nameFilters: viewManager.replayNameFilters
        onAccepted: viewManager.startPlayback(file)
    }

    // A board connected by any means (list, chooser, a module) becomes the choice,
    // so the chooser names it, also after the board chosen before was lost.
    Connections {
        target: viewManager
        function onIsConnectedToDeviceChanged() {
            if (viewManager.isConnectedToDevice)
                window.selectedDevice = viewManager.connectedDeviceName
        }
    }
    Connections {
        target: mainMenu
        function onChanged() { Qt.callLater(window.rebuildMenus) }
    }
    Connections {
        target: actions.get("flash")
        function onTriggered() { flashDialog.open() }
    }
    Connections {
        target: actions.get("setDefaultPath")
        function onTriggered() { recordingFolderDialog.open() }
    }
    Connections {
        target: actions.get("startPlayback")
        function onTriggered() { replayDialog.open() }
    }
    Connections {
        target: actions.get("forum")
        function onTriggered() { Qt.openUrlExternally(viewManager.currentForum) }
    }

    Component {
        id: menuComponent
        Menu {
            id: menu
            // As wide as its longest entry, so that no entry is cut short.
            width: {
                var widest = 200
                for (var i = 0; i < menu.count; ++i) {
                    var item = menu.itemAt(i)
                    if (item)
                        widest = Math.max(widest, item.implicitWidth)
                }
                return widest + menu.leftPadding + menu.rightPadding
            }
            // A menu of the bar that Escape closes while the pointer rests on
            // its title leaves the bar taking it for open, and the next click
            // on a title only closes it again. Escape closes such a menu as a
            // click on its title does; an open submenu is closed first.
            Component.onCompleted: Qt.callLater(function () {
                if (window.barItemOf(menu) !== null)
                    menu.closePolicy = menu.closePolicy & ~Popup.CloseOnEscape
            })
            Shortcut {
                sequence: "Esc"
                enabled: menu.visible && window.barItemOf(menu) !== null
                onActivated: {
                    for (var i = 0; i < menu.count; ++i) {
                        var entry = menu.itemAt(i)
                        if (entry && entry.subMenu && entry.subMenu.visible) {
                            entry.subMenu.close()
                            return
                        }
                    }
                    window.barItemOf(menu).triggered()
                }
            }
        }
    }
    Component { id: separatorComponent; MenuSeparator {} }
    Component {
        id: menuItemComponent
        MenuItem {
            property QtObject hostAction: null
            objectName: hostAction ? "menu_" + hostAction.id : ""
            text: hostAction ? hostAction.text : ""
            enabled: hostAction !== null && hostAction.enabled
            visible: hostAction !== null && hostAction.visible
            height: visible ? implicitHeight : 0
            checkable: hostAction !== null && (hostAction.checkable || hostAction.group !== "")
            checked: hostAction !== null && hostAction.checked
            onTriggered: {
                if (hostAction)
                    hostAction.trigger()
                checked = Qt.binding(function() { return hostAction !== null && hostAction.checked })
            }
            Loader {
                active: hostAction !== null && hostAction.shortcut !== ""
                sourceComponent: Shortcut {
                    sequence: hostAction.shortcut
                    context: Qt.ApplicationShortcut
                    enabled: hostAction.enabled
                    onActivated: hostAction.trigger()
                }
            }
        }
    }

    // The title of a menu of the menu bar; null for a submenu.
    function barItemOf(menu) {
        for (var i = 0; i < menuBar.count; ++i) {
            var item = menuBar.itemAt(i)
            if (item && item.menu === menu)
                return item
        }
        return null
    }

    // A menu whose entries are all hidden would open as an empty box.
    function hasShownEntries(parentId) {
        var entries = mainMenu.entries(parentId)
        for (var i = 0; i < entries.length; ++i) {
            var entry = entries[i]
            if (!entry.visible || entry.kind === "separator")
                continue
            if (entry.kind === "menu" ? hasShownEntries(entry.id) : entry.action && entry.action.visible)
                return true
        }
        return false
    }
    function fillMenu(menu, parentId) {
        var entries = mainMenu.entries(parentId)
        for (var i = 0; i < entries.length; ++i) {
            var entry = entries[i]
            if (!entry.visible)
                continue
            if (entry.kind === "menu") {
                if (hasShownEntries(entry.id))
                    menu.addMenu(buildMenu(menu, entry))
            }
            else if (entry.kind === "separator")
                menu.addItem(separatorComponent.createObject(menu.contentItem))
            else
                menu.addItem(menuItemComponent.createObject(menu.contentItem, { hostAction: entry.action }))
        }
    }
    function buildMenu(owner, entry) {
        var menu = menuComponent.createObject(owner, { title: entry.title, objectName: "menu_" + entry.id })
        fillMenu(menu, entry.id)
        return menu
    }
    function rebuildMenus() {
        while (menuBar.count > 0) {
            var old = menuBar.menuAt(0)
            menuBar.removeMenu(old)
            old.destroy()
        }
        var entries = mainMenu.entries("")
        for (var i = 0; i < entries.length; ++i) {
            if (entries[i].kind === "menu" && entries[i].visible && hasShownEntries(entries[i].id))
                menuBar.addMenu(buildMenu(menuBar, entries[i]))
        }
    }

    Component.onCompleted: {
        mainToolbar.attachArea(1, toolArea1)
        mainToolbar.attachArea(2, toolArea2)
        mainToolbar.attachArea(3, toolArea3)
        statusBar.attachArea(1, statusArea1)
        statusBar.attachArea(2, statusArea2)
        statusBar.attachArea(3, statusArea3)
        mainToolbar.addItem(1, comChooser)
        mainToolbar.addAction(1, "connect")
        mainToolbar.addAction(1, "acquisition")
        rebuildMenus()
    }
}
