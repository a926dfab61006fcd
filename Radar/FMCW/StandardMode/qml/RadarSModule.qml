import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Window 2.12
import Core 1.0
import Sorvan 1.0
import cpp.CoreConstants 1.0
import cpp.RadarConstants 1.0
import Radar 1.0

// View of the FMCW standard mode: while a board is connected in this mode,
// or a recording is replayed, it fills the host's menus, toolbars, side
// panels, status bar and workspace with the mode's entries, charts and
// configuration panels, and removes them again after.
ModuleBase {
    id: standardModule
    objectName: "radarSModule"

    title: "Standard"

    // The mode's facade; absent while the plug-in runs without the mode. An
    // object in its place that is not this mode's view is left alone.
    property var view: typeof radarView !== "undefined" && radarView && radarView.isConnected !== undefined
                       && radarView.isPlaybackActive !== undefined ? radarView : null
    readonly property var deviceConfiguration: view ? view.deviceConfiguration : null
    readonly property var guiConfiguration: view ? view.guiConfiguration : null
    readonly property int application: deviceConfiguration ? deviceConfiguration.application : RadarConstants.None
    readonly property int radarType: view ? view.radarType : RadarConstants.Unknown
    readonly property var recording: view && view.userSettings ? view.userSettings.recording : null
    readonly property var playbackSettings: view && view.userSettings ? view.userSettings.playback : null
    readonly property bool connected: view ? view.isConnected : false
    readonly property bool replay: view ? view.isPlaybackActive : false
    readonly property bool recordingActive: view ? view.isRecordingActive : false
    readonly property bool parsingActive: view ? view.isParsingActive : false
    readonly property bool revertApplyAvailable: view ? view.revertApplyAvailable : false
    readonly property bool acquisitionActive: viewManager.isAcquisitionActive
    readonly property bool presenceOffered: radarType === RadarConstants.ZR4310 || radarType === RadarConstants.ZR4311P
    readonly property bool segmentationOffered: radarType === RadarConstants.ZR4310
    // Whether the user asked for the last recording stop.
    property bool userStoppedRecording: false
    // Progress of the conversion of a recording to text; 0 while none runs.
    property int conversionProgress: 0
    // "" (nothing shown), "device" or "replay".
    property string workspaceState: ""
    // Application the user asked for while another one runs.
    property int requestedApplication: RadarConstants.None
    // The close dialogs are not shown again once the user agreed to quit.
    property bool closeConfirmed: false
    property var replayFilter: null

    property string forumAddress: "https://forum.sorvan.example/radar-fmcw"

    readonly property var actionIds: ["saveToJson", "loadFromJson", "recordingSettings", "startRecording",
        "setApplicationOutput", "applyChanges", "revert", "restoreConfiguration", "checkForUpdates"]
    readonly property var actionToolIds: ["saveToJson", "loadFromJson", "restoreConfiguration", "revert",
        "applyChanges"]
    readonly property var panelIds: ["unitsConfiguration", "rangeConfiguration", "speedConfiguration",
        "signalConfiguration", "deviceInfo", "applicationSettings"]
    readonly property var viewIds: ["timeDomain", "frequency", "rangeDoppler", "presenceSensing", "segmentation"]
    // Host entries that must not change the board while a recording runs.
    readonly property var hostActionsLockedByRecording: ["connect", "acquisition", "flash", "startPlayback"]
    property bool hostEntriesLocked: false

    function localPath(url) {
        var text = url.toString()
        if (text.indexOf("file://") === 0)
            text = decodeURIComponent(text.substring(7))
        return text
    }

    function folderOf(path) {
        var slash = path.lastIndexOf("/")
        return slash > 0 ? path.substring(0, slash) : path
    }

    function setAction(id, props) {
        var action = actions.get(id)
        if (!action)
            return
        for (var key in props)
            action[key] = props[key]
    }

    function viewOf(application) {
        if (application === RadarConstants.PresenceSensing)
            return "presenceSensing"
        if (application === RadarConstants.Segmentation)
            return "segmentation"
        return ""
    }

    // States of the mode's actions and of the host's entries from the view.
    function refreshActions() {
        if (workspaceState === "")
            return
        setAction("saveToJson", { "enabled": !revertApplyAvailable && !recordingActive })
        setAction("loadFromJson", { "enabled": !recordingActive })
        setAction("recordingSettings", { "enabled": !recordingActive })
        setAction("startRecording", { "enabled": acquisitionActive || recordingActive,
                      "text": recordingActive ? "Stop Recording" : "Start Recording" })
        setAction("setApplicationOutput", { "checked": recording ? recording.applicationOutput : false })
        var applyAvailable = !replay && !recordingActive && revertApplyAvailable
        setAction("applyChanges", { "enabled": applyAvailable })
        setAction("revert", { "enabled": applyAvailable })
        setAction("restoreConfiguration", { "enabled": !replay && !recordingActive })
        setAction("checkForUpdates", { "enabled": !replay })
        mainMenu.setVisible("selectSource", application === RadarConstants.PresenceSensing)
        if (workspaceState === "device")
            lockHostEntries(recordingActive)
    }

    function lockHostEntries(locked) {
        if (locked === hostEntriesLocked)
            return
        hostEntriesLocked = locked
        for (var i = 0; i < hostActionsLockedByRecording.length; ++i) {
            var action = actions.get(hostActionsLockedByRecording[i])
            if (!action)
                continue
            if (locked)
                action.enabledChanged.connect(keepHostEntriesLocked)
            else
                action.enabledChanged.disconnect(keepHostEntriesLocked)
            action.enabled = !locked
        }
        mainToolbar.setEnabled("comChooser", !locked)
        // Menus have no disabled state; the user-mode menu is hidden instead
        // while it has entries.
        if (mainMenu.contains("userMode"))
            mainMenu.setVisible("userMode", !locked && mainMenu.children("userMode").length > 0)
    }

    // The host enables its actions again whenever its own state changes (a
    // board plugged, a replay filter changed); a recording holds them.
    function keepHostEntriesLocked() {
        if (!hostEntriesLocked)
            return
        for (var i = 0; i < hostActionsLockedByRecording.length; ++i) {
            var action = actions.get(hostActionsLockedByRecording[i])
            if (action && action.enabled)
                action.enabled = false
        }
    }

    function addActions() {
        actions.add("saveToJson", { "text": "Save Settings to JSON" }).triggered.connect(function () {
            // Nothing to save is told now, not after a file was chosen.
            if (!view.keepConfigurationForSave())
                return
            var last = coreView.userSettings.lastJsonConfigPath
            jsonSaveDialog.folder = last !== "" ? "file://" + folderOf(last) : ""
            jsonSaveDialog.suggestedName = view.suggestGeneralConfigFileName()
            jsonSaveDialog.open()
        })
        actions.add("loadFromJson", { "text": "Load Settings from JSON" }).triggered.connect(function () {
            var last = coreView.userSettings.lastJsonConfigPath
            jsonOpenDialog.folder = last !== "" ? "file://" + folderOf(last) : ""
            jsonOpenDialog.open()
        })
        actions.add("recordingSettings", { "text": "R&ecording Settings" })
            .triggered.connect(function () { recordingOptions.open() })
        actions.add("startRecording", { "text": "Start Recording" })
            .triggered.connect(standardModule.toggleRecording)
        actions.add("setApplicationOutput", { "text": "Application/Target Data", "checkable": true })
            .triggered.connect(function () {
                if (recording)
                    recording.applicationOutput = !recording.applicationOutput
                refreshActions()
            })
        actions.add("applyChanges", { "text": "Apply all settings" })
            .triggered.connect(function () { view.applyGuiConfiguration() })
        actions.add("revert", { "text": "Cancel the changes which were not applied to device" })
            .triggered.connect(function () { view.revertConfiguration() })
        actions.add("restoreConfiguration", { "text": "Load default settings" })
            .triggered.connect(function () { view.applyDefaultConfiguration() })
        actions.add("checkForUpdates", { "text": "Check for Firmware Updates" })
            .triggered.connect(function () { viewManager.checkFirmwareUpdate(view, false) })
    }

    function toggleRecording() {
        if (view.isRecordingActive) {
            userStoppedRecording = true
            view.stopRecording()
            return
        }
        // Only a start needs the recording folder.
        if (!viewManager.prepareRecording())
            return
        userStoppedRecording = false
        view.startRecording()
    }

    function addMenuEntries() {
        mainMenu.addAction("file", "saveToJson", 0)
        mainMenu.addAction("file", "loadFromJson", 1)
        if (mainMenu.contains("recordAndPlayback")) {
            mainMenu.addAction("recordAndPlayback", "startRecording", -2)
            mainMenu.addAction("recordAndPlayback", "recordingSettings", -1)
            mainMenu.addMenu("recordAndPlayback", "selectSource", "S&elect source", -1)
            mainMenu.addAction("selectSource", "setApplicationOutput", -1)
        }
        mainMenu.addAction("helpMenu", "checkForUpdates", 3)
    }

    function removeMenuEntries() {
        var entries = ["saveToJson", "loadFromJson", "startRecording", "recordingSettings", "selectSource",
                       "checkForUpdates"]
        for (var i = 0; i < entries.length; ++i)
            mainMenu.remove(entries[i])
    }

    function addDeviceStatusItems() {
        ownItems.add(statusBar, 1, firmwareStatus)
        ownItems.add(statusBar, 1, frameIntervalStatus)
        ownItems.add(statusBar, 2, parsingStatus)
        ownItems.add(statusBar, 2, fifoStatus)
        ownItems.add(statusBar, 2, acquisitionStatus)
        ownItems.add(statusBar, 3, deviceNameStatus)
        ownItems.add(statusBar, 3, temperatureStatus)
    }

    function addReplayStatusItems() {
        ownItems.add(statusBar, 1, frameIntervalStatus)
        ownItems.add(statusBar, 2, replayStatus)
        ownItems.add(statusBar, 3, deviceNameStatus)
    }

    function addPanels(withApplicationPanel) {
        sideToolbar.addPanel("unitsConfiguration", "Units Configuration", unitsPanel, -1)
        sideToolbar.addPanel("rangeConfiguration", "Range Configuration", rangePanel, -1)
        sideToolbar.addPanel("speedConfiguration", "Speed Configuration", speedPanel, -1)
        sideToolbar.addPanel("signalConfiguration", "Signal Configuration", signalPanel, -1)
        sideToolbar.addPanel("deviceInfo", "Device Info", deviceInfoPanel, -1)
        if (withApplicationPanel)
            sideToolbar.addPanel("applicationSettings", "Application Settings", applicationPanel, -1)
    }

    function addActionTools() {
        for (var i = 0; i < actionToolIds.length; ++i)
            sideToolbar.addActionTool(actionToolIds[i], -1)
    }

    // Views, panels and the default arrangement shared by both workspaces.
    // During a replay the recording's application is shown as it is.
    function commonSetup(replaying) {
        var presence = presenceOffered && (!replaying || application === RadarConstants.PresenceSensing)
        var segmentation = segmentationOffered && (!replaying || application === RadarConstants.Segmentation)
        addPanels(presenceOffered && (!replaying || application !== RadarConstants.None))
        if (mainToolbar.contains("acquisition"))
            mainToolbar.setVisible("acquisition", true)
        workspace.addViewType("timeDomain", "Time Domain", timeDomainView, {}, false)
        workspace.addViewType("frequency", "Frequency Domain", frequencyView, {}, false)
        workspace.addViewType("rangeDoppler", "Range Doppler", rangeDopplerView, {}, false)
        if (presence)
            workspace.addViewType("presenceSensing", "Presence Sensing", presenceView, {}, !replaying)
        if (segmentation)
            workspace.addViewType("segmentation", "Segmentation", segmentationView, {}, !replaying)
        workspace.addArrangement("radar", function () {
            sideToolbar.closeAllPanels()
            sideToolbar.openPanel("rangeConfiguration")
            sideToolbar.openPanel("speedConfiguration")
            sideToolbar.openPanel("signalConfiguration")
            sideToolbar.openPanel("applicationSettings")
            workspace.open("timeDomain")
            workspace.split("frequency", "timeDomain")
            workspace.stack("rangeDoppler", "frequency")
            workspace.open("frequency")
            var applicationView = viewOf(application)
            if (applicationView !== "" && workspace.hasViewType(applicationView))
                workspace.stack(applicationView, "timeDomain")
            workspace.open("timeDomain")
        })
        workspace.runArrangement("radar")
    }

    function createDeviceWorkspace() {
        clearWorkspace()
        if (!view)
            return
        workspaceState = "device"
        addActions()
        lockHostEntries(recordingActive)
        viewManager.setForumWithDevice(forumAddress, false)
        addDeviceStatusItems()
        addMenuEntries()
        addActionTools()
        ownItems.add(mainToolbar, 2, recordingButton)
        commonSetup(false)
        refreshActions()
        viewManager.checkFirmwareUpdate(view, true)
    }

    function createReplayWorkspace() {
        clearWorkspace()
        if (!view)
            return
        workspaceState = "replay"
        addActions()
        addMenuEntries()
        if (mainToolbar.contains("playbackButton"))
            mainToolbar.setVisible("playbackButton", false)
        ownItems.add(mainToolbar, 2, playbackButton)
        ownItems.add(mainToolbar, 2, playbackSpeedChooser)
        addReplayStatusItems()
        commonSetup(true)
        refreshActions()
    }

    function clearWorkspace() {
        if (workspaceState === "")
            return
        var wasDevice = workspaceState === "device"
        workspaceState = ""
        workspace.removeArrangement("radar")
        for (var v = 0; v < viewIds.length; ++v)
            if (workspace.hasViewType(viewIds[v]))
                workspace.removeViewType(viewIds[v])
        ownItems.removeAll()
        sideToolbar.removeAllActionTools()
        for (var p = 0; p < panelIds.length; ++p)
            sideToolbar.removePanel(panelIds[p])
        if (mainToolbar.contains("playbackButton"))
            mainToolbar.setVisible("playbackButton", true)
        if (wasDevice)
            lockHostEntries(false)
        mainToolbar.setEnabled("comChooser", true)
        removeMenuEntries()
        recordingOptions.close()
        for (var a = 0; a < actionIds.length; ++a)
            actions.remove(actionIds[a])
    }

    // The user's request for the view of application A.
    function requestApplication(requested) {
        // The running application's view only opens again: applying would
        // send every pending edit to the board and restart the acquisition.
        if (requested === application) {
            showApplicationView()
            return
        }
        // A recording keeps its application.
        if (recordingActive)
            return
        if (application !== RadarConstants.None) {
            requestedApplication = requested
            switchDialog.open()
            return
        }
        activateApplication(requested)
    }

    function activateApplication(requested) {
        if (!guiConfiguration || recordingActive)
            return
        guiConfiguration.application = requested
        view.applyGuiConfiguration()
    }

    // A new application replaces the view of the old one.
    function showApplicationView() {
        if (workspaceState !== "device")
            return
        var closing = ["presenceSensing", "segmentation"]
        for (var i = 0; i < closing.length; ++i)
            if (workspace.isOpen(closing[i]))
                workspace.close(closing[i])
        var applicationView = viewOf(application)
        if (applicationView === "" || !workspace.hasViewType(applicationView))
            return
        if (workspace.isOpen("timeDomain"))
            workspace.stack(applicationView, "timeDomain")
        else
            workspace.open(applicationView)
    }

    // Asked by the host before the window closes.
    function onClosing() {
        if (closeConfirmed)
            return true
        if (recordingActive) {
            closeDialog.parsing = false
            closeDialog.open()
            return false
        }
        if (parsingActive) {
            closeDialog.parsing = true
            closeDialog.open()
            return false
        }
        return true
    }

    onApplicationChanged: {
        showApplicationView()
        refreshActions()
    }
    onRecordingActiveChanged: {
        if (!recordingActive && !userStoppedRecording && workspaceState !== "")
            coreView.enqueueUserMessage(CoreConstants.UserMessageType.Info, "Recording has finished", "")
        if (!recordingActive)
            userStoppedRecording = false
        refreshActions()
    }
    onAcquisitionActiveChanged: refreshActions()
    onRevertApplyAvailableChanged: refreshActions()
    onReplayChanged: refreshActions()
    onConnectedChanged: refreshReplayFilter()

    function refreshReplayFilter() {
        if (replayFilter)
            replayFilter.enabled = !viewManager.isConnectedToDevice || connected
    }

    Connections {
        target: viewManager
        function onIsConnectedToDeviceChanged() { standardModule.refreshReplayFilter() }
    }

    Connections {
        target: standardModule.view
        function onIsConnectedChanged() {
            if (standardModule.view.isConnected)
                standardModule.createDeviceWorkspace()
            else
                standardModule.clearWorkspace()
        }
        function onPlaybackActiveChanged(active) {
            if (active)
                standardModule.createReplayWorkspace()
            else if (standardModule.workspaceState === "replay")
                standardModule.clearWorkspace()
        }
        function onEnqueueUserMessage(type, msg, details) { coreView.enqueueUserMessage(type, msg, details) }
        function onConvertingToTxt(progress) { standardModule.conversionProgress = progress }
        function onIsParsingActiveChanged(value) {
            if (!value)
                standardModule.conversionProgress = 0
        }
    }

    Connections {
        target: workspace
        function onOpenRequested(id) {
            if (id === "presenceSensing")
                standardModule.requestApplication(RadarConstants.PresenceSensing)
            else if (id === "segmentation")
                standardModule.requestApplication(RadarConstants.Segmentation)
        }
        function onViewClosed(id, byUser) {
            if (!byUser || standardModule.workspaceState !== "device")
                return
            if ((id === "presenceSensing" && standardModule.application === RadarConstants.PresenceSensing)
                    || (id === "segmentation" && standardModule.application === RadarConstants.Segmentation))
                standardModule.activateApplication(RadarConstants.None)
        }
    }

    // The mode's items on the host's toolbar and status bar.
    HostItems {
        id: ownItems
        owner: standardModule
    }

    QuestionDialog {
        id: switchDialog
        objectName: "switchApplicationDialog"
        title: "Switch to new application"
        text: "Are you sure to close current application and switch to new application?"
        onYes: standardModule.activateApplication(standardModule.requestedApplication)
    }

    WarningDialog {
        id: closeDialog
        objectName: "closeWindowDialog"
        property bool parsing: false
        title: "Warning"
        text: parsing ? "Parsing is still working. Are you sure you want to quit?"
                      : "Recording is still working. Are you sure you want to quit?"
        onYes: {
            standardModule.closeConfirmed = true
            if (!parsing)
                standardModule.view.stopRecording()
            standardModule.view.stopParsing()
            Qt.callLater(function () { if (standardModule.Window.window) standardModule.Window.window.close() })
        }
    }

    JsonSaveDialog {
        id: jsonSaveDialog
        objectName: "radarSSaveDialog"
        onChosen: {
            var path = standardModule.localPath(file)
            if (standardModule.view.saveKeptConfiguration(path))
                coreView.userSettings.lastJsonConfigPath = path
        }
    }

    JsonOpenDialog {
        id: jsonOpenDialog
        onChosen: {
            var path = standardModule.localPath(file)
            if (standardModule.view.applyConfiguration(path))
                coreView.userSettings.lastJsonConfigPath = path
        }
    }

    RecordingOptionsWindow {
        id: recordingOptions
        objectName: "recordingOptionsWindow"
        customContent: recordingOutput
        onApplied: {
            var settings = coreView.userSettings.recording
            if (settings.isRecordingTimeValid())
                return
            coreView.enqueueUserMessage(CoreConstants.UserMessageType.Info,
                                        "Recording time settings were overwritten to be aligned with frame period.", "")
            settings.updateRecordingTime()
            loadFromSettings()
        }
    }

    Component {
        id: recordingOutput
        RecordingOutput {
            id: output
            Connections {
                target: recordingOptions
                function onApplied() { output.save() }
                function onVisibleChanged() {
                    if (recordingOptions.visible)
                        output.load()
                }
            }
        }
    }

    Component {
        id: recordingButton
        RecordingButton {
            objectName: "radarSRecordingButton"
            height: 30
            active: standardModule.recordingActive
            mainAction: "startRecording"
            secondaryAction: "recordingSettings"
            disabledToolTip: "Acquisition has to be started to enable recording"
        }
    }

    Component {
        id: playbackButton
        PlaybackButton {
            objectName: "radarSPlaybackButton"
            height: 30
        }
    }

    // The replay speed, a user setting: the recorded frame period divided by it.
    // As wide as the speed it shows.
    Component {
        id: playbackSpeedChooser
        CoreComboBox {
            objectName: "radarSPlaybackSpeed"
            height: 30
            readonly property var settings: standardModule.playbackSettings
            model: settings ? settings.speeds : []
            displayText: "Speed x" + currentText
            currentIndex: settings ? model.indexOf(settings.playbackSpeed) : -1
            onActivated: if (settings) settings.playbackSpeed = model[index]
            ToolTip.visible: hovered
            ToolTip.text: "Playback speed"
        }
    }

    Component {
        id: firmwareStatus
        Label {
            objectName: "radarSFirmwareStatus"
            text: "(FW: " + (standardModule.guiConfiguration ? standardModule.guiConfiguration.deviceInfo.deviceFirmwareNumber : "")
                  + " )"
            ToolTip.visible: firmwareHover.hovered
            ToolTip.text: "Device firmware version"
            HoverHandler { id: firmwareHover }
        }
    }

    Component {
        id: frameIntervalStatus
        Label {
            objectName: "radarSFrameIntervalStatus"
            text: "Frame Interval [ms]: " + (standardModule.deviceConfiguration
                  ? (1000 * standardModule.deviceConfiguration.metrics.frameRepetitionTimeS).toFixed(3) : "")
        }
    }

    Component {
        id: parsingStatus
        Row {
            objectName: "radarSParsingStatus"
            spacing: 6
            visible: standardModule.conversionProgress !== 0
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "Parsing bin file to txt:"
            }
            ProgressBar {
                anchors.verticalCenter: parent.verticalCenter
                width: 120
                from: 0
                to: 100
                value: standardModule.conversionProgress
            }
        }
    }

    Component {
        id: fifoStatus
        Label {
            objectName: "radarSFifoStatus"
            readonly property int count: standardModule.view ? standardModule.view.fifoOverflowCounter : 0
            visible: count > 0
            color: Style.warning
            text: "\u26a0 Fifo overflow: [" + count + "]"
        }
    }

    Component {
        id: acquisitionStatus
        Label {
            objectName: "radarSAcquisitionStatus"
            readonly property int frame: standardModule.view ? standardModule.view.frameNumber : 0
            text: sideToolbar.statusMessage !== "" ? sideToolbar.statusMessage
                  : (standardModule.recordingActive ? "Recording " : standardModule.acquisitionActive ? "Acquisition " : "Stopped ")
                    + "[" + frame + "]"
        }
    }

    Component {
        id: replayStatus
        Label {
            objectName: "radarSReplayStatus"
            readonly property int frame: standardModule.view ? standardModule.view.frameNumber : 0
            readonly property int total: standardModule.view ? standardModule.view.totalFramesNumber : 0
            // A large text recording is counted before it plays.
            readonly property bool opening: standardModule.view ? standardModule.view.isPlaybackOpening : false
            text: opening ? "Opening recording..."
                  : (viewManager.isPlaybackPaused ? "Paused " : viewManager.isPlaybackActive ? "Playback " : "Stopped ")
                    + "[" + frame + "/" + total + "]"
        }
    }

    Component {
        id: deviceNameStatus
        Label {
            objectName: "radarSDeviceNameStatus"
            text: standardModule.guiConfiguration ? standardModule.guiConfiguration.deviceInfo.deviceName : ""
        }
    }

    Component {
        id: temperatureStatus
        Label {
            objectName: "radarSTemperatureStatus"
            // The monitor writes into the applied configuration's device
            // information; the edited copy never gets a reading.
            property var temperature: standardModule.deviceConfiguration
                                      ? standardModule.deviceConfiguration.deviceInfo.deviceTemperature : undefined
            property var unit: coreView.userSettings.unitsConverter.tempUnit
            text: standardModule.replay || temperature === undefined || temperature === null || isNaN(temperature)
                  ? "T: N/A"
                  : "T: " + unit.convertFromBase(temperature).toFixed(1) + " " + unit.label
        }
    }

    Component {
        id: unitsPanel
        UnitsPanel {}
    }
    Component {
        id: rangePanel
        RangeConfiguration { view: standardModule.view }
    }
    Component {
        id: speedPanel
        SpeedConfiguration { view: standardModule.view }
    }
    Component {
        id: signalPanel
        SignalConfiguration { view: standardModule.view }
    }
    Component {
        id: applicationPanel
        RadarApplicationSettings { view: standardModule.view }
    }
    Component {
        id: deviceInfoPanel
        DeviceInfo { deviceInfo: standardModule.guiConfiguration ? standardModule.guiConfiguration.deviceInfo : null }
    }

    Component {
        id: timeDomainView
        TimeDomain {
            objectName: "timeDomainTab"
            mainView: standardModule.view
            Component.onCompleted: init(null)
        }
    }
    Component {
        id: frequencyView
        FrequencyDomain {
            objectName: "frequencyDomainTab"
            mainView: standardModule.view
            // The options window reads the sample count only once it is complete.
            property bool completed: false
            samplesPerChirp: completed && standardModule.deviceConfiguration
                             ? standardModule.deviceConfiguration.parameters.numSamplesPerChirp : 0
            Component.onCompleted: {
                completed = true
                init(null)
            }
        }
    }
    Component {
        id: rangeDopplerView
        RangeDoppler {
            objectName: "rangeDopplerTab"
            mainView: standardModule.view
            Component.onCompleted: init()
        }
    }
    Component {
        id: presenceView
        PresenceSensing {
            objectName: "presenceSensingTab"
            mainView: standardModule.view
            Component.onCompleted: init()
        }
    }
    Component {
        id: segmentationView
        Segmentation {
            objectName: "segmentationTab"
            mainView: standardModule.view
            Component.onCompleted: init()
        }
    }

    Component.onCompleted: {
        replayFilter = viewManager.addReplayFilter("Radar files", "*.raw.bin *.raw.txt")
        refreshReplayFilter()
        if (connected)
            createDeviceWorkspace()
        else if (replay)
            createReplayWorkspace()
    }
    Component.onDestruction: {
        clearWorkspace()
        viewManager.removeReplayFilter("Radar files")
    }
}
