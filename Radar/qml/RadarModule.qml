import QtQuick 2.12
import Core 1.0
import cpp.RadarConstants 1.0

// The radar plug-in's view: loads the view of every radar mode and adds the
// entries that all modes share to the host's menus and toolbar.
ModuleBase {
    id: radarModule

    title: "Radar"

    // Sub-module name -> the QML object loaded for it.
    property var submodules: ({})
    // Ids of the current user-mode actions.
    property var userModeActions: []

    // The support forum that the host offers while no device is connected.
    property string forumAddress: "https://forum.sorvan.example/radar"

    Component {
        id: playbackButtonComponent
        PlaybackButton {
            objectName: "playbackButton"
            height: 30
        }
    }

    function injectSubmodules() {
        var names = radarCoordinator.submodules
        for (var i = 0; i < names.length; ++i) {
            var name = names[i]
            var object = null
            try {
                object = Qt.createQmlObject("import " + name + " 1.0\n" + name + "Module {}",
                                            radarModule, name + "Module")
            } catch (error) {
                object = null
            }
            if (object) {
                submodules[name] = object
                console.info("Injected Radar submodule: " + name)
            } else {
                console.info("Unable to inject submodule: " + name)
            }
        }
    }

    // Marks the entry of the group's current unit, also after a change made
    // elsewhere (the host's units panel).
    function markUnits(groupId, units, current) {
        for (var i = 0; i < units.length; ++i) {
            var action = actions.get(groupId + "Unit" + i)
            if (action)
                action.checked = (units[i].label === current.label)
        }
    }

    function addUnitGroup(groupId, title, units, current, select) {
        mainMenu.addMenu("unitsSelection", groupId, title, -1)
        for (var i = 0; i < units.length; ++i) {
            var unit = units[i]
            var actionId = groupId + "Unit" + i
            var action = actions.add(actionId, {
                                         "text": unit.label,
                                         "group": groupId,
                                         "checkable": true,
                                         "checked": unit.label === current.label
                                     })
            action.triggered.connect(select.bind(null, unit))
            mainMenu.addAction(groupId, actionId, -1)
        }
    }

    function rangeUnits() {
        var c = coreView.userSettings.unitsConverter
        return [c.rangeMeters, c.rangeCentimeters, c.rangeMillimeters, c.rangeInch, c.rangeFoot]
    }
    function speedUnits() {
        var c = coreView.userSettings.unitsConverter
        return [c.speedMetersPerSecond, c.speedKilometersPerHour, c.speedMilesPerHour]
    }
    function temperatureUnits() {
        var c = coreView.userSettings.unitsConverter
        return [c.tempCelsius, c.tempKelvin, c.tempFahrenheit]
    }

    function addMenuEntries() {
        mainMenu.addSeparator("device", "deviceSeparator", -1)
        mainMenu.addAction("device", "flash", -1)

        mainMenu.addMenu("settings", "unitsSelection", "&Units Selection", -1)
        var converter = coreView.userSettings.unitsConverter
        addUnitGroup("range", "&Range", rangeUnits(), converter.rangeUnit,
                     function (unit) { converter.setCurrentRangeUnit(unit.label) })
        addUnitGroup("speed", "&Speed", speedUnits(), converter.speedUnit,
                     function (unit) { converter.setCurrentSpeedUnit(unit.label) })
        addUnitGroup("temperature", "&Temperature", temperatureUnits(), converter.tempUnit,
                     function (unit) { converter.setCurrentTempUnit(unit.label) })
        mainMenu.addSeparator("settings", "settingsSeparator", -1)

        mainMenu.addMenu("", "userMode", "&User Mode", 3)
        mainMenu.setVisible("userMode", false)

        mainMenu.addMenu("", "recordAndPlayback", "&Record && Playback", 4)
        mainMenu.addAction("recordAndPlayback", "setDefaultPath", -1)
        mainMenu.addSeparator("recordAndPlayback", "playbackSeparator", -1)
        mainMenu.addAction("recordAndPlayback", "startPlayback", -1)
        mainMenu.addAction("recordAndPlayback", "pausePlayback", -1)
        mainMenu.setVisible("pausePlayback", viewManager.isPlaybackActive)

        mainToolbar.addItem(2, playbackButtonComponent.createObject(radarModule), -1)
    }

    function markUserMode() {
        for (var i = 0; i < userModeActions.length; ++i) {
            var action = actions.get(userModeActions[i])
            if (action)
                action.checked = (action.text === radarCoordinator.userMode)
        }
    }

    function rebuildUserModes(modes) {
        for (var i = 0; i < userModeActions.length; ++i) {
            mainMenu.remove(userModeActions[i])
            actions.remove(userModeActions[i])
        }
        var names = []
        for (var j = 0; j < modes.length; ++j)
            names.push(modes[j])
        names.sort()
        var ids = []
        for (var k = 0; k < names.length; ++k) {
            var name = names[k]
            var id = "userMode" + name
            var action = actions.add(id, {
                                         "text": name,
                                         "group": "userMode",
                                         "checkable": true,
                                         "checked": radarCoordinator.userMode === name
                                     })
            // Switching modes rebuilds this menu; never from inside the
            // handler of one of its own actions.
            action.triggered.connect(function (mode) {
                return function () { Qt.callLater(function () { radarCoordinator.userMode = mode }) }
            }(name))
            mainMenu.addAction("userMode", id, -1)
            ids.push(id)
        }
        userModeActions = ids
        mainMenu.setVisible("userMode", ids.length > 0)
    }

    // For the host: false when a mode's view asks to keep the window open.
    function onClosing() {
        for (var name in submodules) {
            var object = submodules[name]
            if (object && typeof object.onClosing === "function" && object.onClosing() === false)
                return false
        }
        return true
    }

    Connections {
        target: radarCoordinator
        function onUserModesChanged(modes) { radarModule.rebuildUserModes(modes) }
        function onUserModeChanged(newMode) { radarModule.markUserMode() }
    }

    Connections {
        target: coreView.userSettings.unitsConverter
        function onCurrentRangeUnitChanged() {
            radarModule.markUnits("range", radarModule.rangeUnits(), coreView.userSettings.unitsConverter.rangeUnit)
        }
        function onCurrentSpeedUnitChanged() {
            radarModule.markUnits("speed", radarModule.speedUnits(), coreView.userSettings.unitsConverter.speedUnit)
        }
        function onCurrentTempUnitChanged() {
            radarModule.markUnits("temperature", radarModule.temperatureUnits(),
                                  coreView.userSettings.unitsConverter.tempUnit)
        }
    }

    Connections {
        target: viewManager
        function onIsPlaybackActiveChanged() {
            mainMenu.setVisible("pausePlayback", viewManager.isPlaybackActive)
        }
    }

    Component.onCompleted: {
        injectSubmodules()
        addMenuEntries()
        viewManager.setForumNoDevice(forumAddress, true)
    }
}
