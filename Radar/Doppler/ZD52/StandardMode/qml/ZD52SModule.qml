import QtQuick 2.12
import QtQuick.Controls 2.12
import Core 1.0
import Radar 1.0
import cpp.CoreConstants 1.0
import Qt.labs.platform 1.1 as Platform

// View of the Doppler mode: while its board is connected it adds the mode's
// actions, menu entries, tool bar and status items, configuration panels and
// charts to the host's window, and takes them away again on disconnect.
ModuleBase {
    id: zd52sModule

    objectName: "zd52sModule"
    title: "Standard"

    readonly property var view: typeof ZD52SView !== "undefined" ? ZD52SView : null
    readonly property bool connected: view !== null && view.isConnected
    property bool workspaceReady: false
    // Progress of a recording conversion; this mode never converts.
    property int convertingProgress: -1

    // The maker's community forum, offered while the board is connected.
    property string forumAddress: "https://community.sorvan.example/doppler"

    readonly property string saveActionId: "zd52sSaveSettings"
    readonly property string loadActionId: "zd52sLoadSettings"
    readonly property string recordingActionId: "zd52sRecording"
    readonly property string applyActionId: "zd52sApplySettings"
    readonly property string revertActionId: "zd52sRevertSettings"
    readonly property string defaultsActionId: "zd52sDefaultSettings"
    readonly property string firmwareActionId: "zd52sCheckFirmware"
    readonly property var actionIds: [saveActionId, loadActionId, recordingActionId, applyActionId,
                                      revertActionId, defaultsActionId, firmwareActionId]

    readonly property string pulsePanelId: "zd52sPulseConfiguration"
    readonly property string framePanelId: "zd52sFrameConfiguration"
    readonly property string deviceInfoPanelId: "zd52sDeviceInfo"
    readonly property string timeDomainViewId: "zd52sTimeDomain"
    readonly property string frequencyDomainViewId: "zd52sFrequencyDomain"
    readonly property string arrangementName: "zd52s"

    // Tool bar and status bar items made for the connected board.
    HostItems {
        id: placedItems
        owner: zd52sModule
    }

    readonly property bool recording: view !== null && view.isRecordingActive
    readonly property bool parsing: view !== null && view.isParsingActive
    readonly property bool unappliedEdits: view !== null && view.revertApplyAvailable

    // The two chart series of the first pulse.
    QtObject {
        id: timeDomainSeries
        function createAntennaLabels(txAntennas, rxAntennas) {
            return ["Pulse 1 [I-Channel]", "Pulse 1 [Q-Channel]"]
        }
    }
    QtObject {
        id: frequencyDomainSeries
        function createAntennaLabels(txAntennas, rxAntennas) {
            return ["Pulse 1"]
        }
    }

    function numOfSamples() {
        return view && view.deviceConfiguration ? view.deviceConfiguration.frameParams.numOfSamples : 0
    }

    Component {
        id: timeDomainComponent
        TimeDomain {
            objectName: "zd52sTimeDomainChart"
            mainView: zd52sModule.view
            // The chirp settings of the standard mode do not apply to pulses.
            userSettings: null
            timeDomainSettings: zd52sModule.view ? zd52sModule.view.userSettings.timeDomain : null
            title: "Time Domain"
            samplesPerChirp: zd52sModule.numOfSamples()
            timeDomainChirpsDisplayedNum: 1
            chirpsPerFrame: 0
            chirpsViewVisible: false
            rxAntennas: null
            txAntennas: null
            axisYMinLimit: "-1.0"
            axisYMaxLimit: "1.0"
            infoText: "I/Q samples of the first pulse, in the interval [-1,1]"
            // The legend of the I and Q series fills the top of the plot.
            infoVerticalAlignment: Text.AlignBottom
            Component.onCompleted: init(timeDomainSeries)
        }
    }

    Component {
        id: frequencyDomainComponent
        FrequencyDomain {
            objectName: "zd52sFrequencyDomainChart"
            mainView: zd52sModule.view
            title: "Frequency Spectrum"
            chartTitle: "Doppler Spectrum"
            infoText: "FFT of the complex I/Q samples of the first pulse.\n"
                      + "Absolute amplitude spectrum is the output shown in the plot.\n"
                      + "User can configure FFT calculation parameter from context menu, e.g.\n"
                      + "a. FFT Size (with / without Zero Padding)\n"
                      + "b. FFT windowing type\n"
                      + "c. Signal mean removal\n"
                      + "d. Linear scaling"
            xAxis: zd52sModule.view ? zd52sModule.view.guiConfiguration.frequencyDomainAxis : null
            // The Doppler spectrum runs over frequency, not range.
            unit: null
            xTitle: "Frequency [kHz]"
            unitPrecision: 2
            rxAntennas: null
            txAntennas: null
            Component.onCompleted: {
                // Bound once the options window inside is complete: it reads
                // its own settings when the sample count changes.
                samplesPerChirp = Qt.binding(function () { return zd52sModule.numOfSamples() })
                init(frequencyDomainSeries)
            }
        }
    }

    Component {
        id: pulsePanel
        ZD52Config {}
    }
    Component {
        id: framePanel
        ZD52Frame {}
    }
    Component {
        id: deviceInfoPanel
        DeviceInfo {
            deviceInfo: zd52sModule.view ? zd52sModule.view.deviceInfo : null
        }
    }

    Component {
        id: recordingButtonComponent
        RecordingButton {
            objectName: "zd52sRecordingButton"
            active: zd52sModule.recording
            mainAction: zd52sModule.recordingActionId
            disabledToolTip: "This mode records no data"
        }
    }

    Component {
        id: firmwareStatusComponent
        Label {
            objectName: "zd52sFirmwareStatus"
            text: "(FW: " + (zd52sModule.view ? zd52sModule.view.guiConfiguration.deviceInfo.deviceFirmwareNumber
                                              : "N/A") + " )"
            ToolTip.visible: firmwareHover.hovered
            ToolTip.text: "Device firmware version"
            HoverHandler { id: firmwareHover }
        }
    }
    Component {
        id: frameIntervalStatusComponent
        Label {
            objectName: "zd52sFrameIntervalStatus"
            // The rate is in frames per second; the interval is its inverse.
            readonly property real rate: zd52sModule.view
                                         ? zd52sModule.view.deviceConfiguration.frameParams.frameRepetitionRate : 0
            text: "Frame Interval [ms]: " + (rate > 0 ? (1000 / rate).toFixed(3) : "N/A")
        }
    }
    Component {
        id: parsingStatusComponent
        Row {
            objectName: "zd52sParsingStatus"
            spacing: 4
            visible: zd52sModule.parsing
            Label { text: "Parsing bin file to txt:"; anchors.verticalCenter: parent.verticalCenter }
            ProgressBar {
                width: 100
                from: 0
                to: 100
                value: Math.max(0, zd52sModule.convertingProgress)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Component {
        id: acquisitionStatusComponent
        Label {
            objectName: "zd52sAcquisitionStatus"
            visible: sideToolbar.statusMessage === ""
            text: (zd52sModule.recording ? "Recording " : viewManager.isAcquisitionActive ? "Acquisition " : "Stopped ")
                  + "(" + (zd52sModule.view ? zd52sModule.view.frameNumber : 0) + ")"
        }
    }
    Component {
        id: deviceNameStatusComponent
        Label {
            objectName: "zd52sDeviceNameStatus"
            text: zd52sModule.view ? zd52sModule.view.guiConfiguration.deviceInfo.deviceName : ""
        }
    }

    JsonSaveDialog {
        id: saveDialog
        objectName: "zd52sSaveDialog"
        onChosen: {
            if (zd52sModule.view.saveKeptConfiguration(file.toString()))
                coreView.userSettings.lastJsonConfigPath = zd52sModule.view.configFolderOf(file)
        }
    }
    JsonOpenDialog {
        id: openDialog
        onChosen: {
            if (zd52sModule.view.applyConfiguration(file.toString()))
                coreView.userSettings.lastJsonConfigPath = zd52sModule.view.configFolderOf(file)
        }
    }
    WarningDialog {
        id: closingDialog
        objectName: "zd52sClosingDialog"
        onYes: {
            if (zd52sModule.view) {
                zd52sModule.view.stopRecording()
                zd52sModule.view.stopParsing()
            }
            actions.trigger("quit")
        }
    }

    // The folder of the last configuration file, else the home folder.
    function lastFolder() {
        var folder = view.configDialogFolder(coreView.userSettings.lastJsonConfigPath)
        if (folder.toString() === "")
            return Platform.StandardPaths.writableLocation(Platform.StandardPaths.HomeLocation)
        return folder
    }

    function saveSettings() {
        view.keepConfigurationForSave()
        saveDialog.folder = lastFolder()
        saveDialog.suggestedName = view.suggestGeneralConfigFileName()
        saveDialog.open()
    }

    function loadSettings() {
        openDialog.folder = lastFolder()
        openDialog.open()
    }

    function toggleRecording() {
        if (recording)
            view.stopRecording()
        else
            view.startRecording()
    }

    function addAction(id, text, handler) {
        var action = actions.add(id, { "text": text })
        action.triggered.connect(handler)
        return action
    }

    // Enabled states that follow the view and the host.
    function updateActionStates() {
        if (!workspaceReady)
            return
        var states = {}
        states[saveActionId] = !unappliedEdits && !recording
        states[applyActionId] = unappliedEdits && !recording
        states[revertActionId] = unappliedEdits && !recording
        // This mode records nothing: an enabled "Start Recording" would do nothing.
        states[recordingActionId] = false
        for (var id in states) {
            var action = actions.get(id)
            if (action)
                action.enabled = states[id]
        }
        var recordingAction = actions.get(recordingActionId)
        if (recordingAction)
            recordingAction.text = recording ? "Stop Recording" : "Start Recording"
    }

    function hideHostEntries(hidden) {
        mainMenu.setVisible("playbackSeparator", !hidden)
        mainMenu.setVisible("startPlayback", !hidden)
        mainMenu.setVisible("pausePlayback", !hidden && viewManager.isPlaybackActive)
        mainMenu.setVisible("unitsSelection", !hidden)
        if (hidden)
            mainMenu.setVisible("userMode", false)
        mainToolbar.setEnabled("playbackButton", !hidden)
    }

    function setUpWorkspace() {
        if (workspaceReady)
            return
        addAction(saveActionId, "Save Settings to JSON", saveSettings)
        addAction(loadActionId, "Load Settings from JSON", loadSettings)
        addAction(recordingActionId, "Start Recording", toggleRecording)
        addAction(applyActionId, "Apply all settings", function () { view.applyGuiConfiguration() })
        addAction(revertActionId, "Cancel the changes which were not applied to device",
                  function () { view.revertConfiguration() })
        addAction(defaultsActionId, "Load default settings", function () { view.applyDefaultConfiguration() })
        addAction(firmwareActionId, "Check for Firmware Updates",
                  function () { viewManager.checkFirmwareUpdate(view, false) })

        mainMenu.addAction("file", saveActionId, 0)
        mainMenu.addAction("file", loadActionId, 1)
        mainMenu.addSeparator("file", "zd52sFileSeparator", 2)
        mainMenu.addAction("recordAndPlayback", recordingActionId, 0)
        mainMenu.addAction("helpMenu", firmwareActionId, -1)

        placedItems.add(mainToolbar, 2, recordingButtonComponent)
        placedItems.add(statusBar, 1, acquisitionStatusComponent)
        placedItems.add(statusBar, 1, frameIntervalStatusComponent)
        placedItems.add(statusBar, 1, parsingStatusComponent)
        placedItems.add(statusBar, 3, deviceNameStatusComponent)
        placedItems.add(statusBar, 3, firmwareStatusComponent)

        sideToolbar.addActionTool(applyActionId, -1)
        sideToolbar.addActionTool(revertActionId, -1)
        sideToolbar.addActionTool(defaultsActionId, -1)
        sideToolbar.addPanel(pulsePanelId, "Pulse Configuration", pulsePanel, -1)
        sideToolbar.addPanel(framePanelId, "Frame Configuration", framePanel, -1)
        sideToolbar.addPanel(deviceInfoPanelId, "Device Info", deviceInfoPanel, -1)

        workspace.addViewType(timeDomainViewId, "Time Domain", timeDomainComponent, {}, false)
        workspace.addViewType(frequencyDomainViewId, "Frequency Spectrum", frequencyDomainComponent, {}, false)
        workspace.addArrangement(arrangementName, function () {
            sideToolbar.closeAllPanels()
            sideToolbar.openPanel(pulsePanelId)
            sideToolbar.openPanel(framePanelId)
            workspace.open(timeDomainViewId)
            workspace.split(frequencyDomainViewId, timeDomainViewId)
        })

        hideHostEntries(true)
        mainToolbar.setVisible("acquisition", true)
        viewManager.setForumWithDevice(forumAddress, true)

        workspaceReady = true
        updateActionStates()
        workspace.runArrangement(arrangementName)
    }

    function clearWorkspace() {
        if (!workspaceReady)
            return
        workspaceReady = false
        workspace.removeArrangement(arrangementName)
        workspace.removeViewType(timeDomainViewId)
        workspace.removeViewType(frequencyDomainViewId)
        sideToolbar.removePanel(pulsePanelId)
        sideToolbar.removePanel(framePanelId)
        sideToolbar.removePanel(deviceInfoPanelId)
        sideToolbar.removeActionTool(applyActionId)
        sideToolbar.removeActionTool(revertActionId)
        sideToolbar.removeActionTool(defaultsActionId)
        placedItems.removeAll()
        mainMenu.remove("zd52sFileSeparator")
        for (var j = 0; j < actionIds.length; ++j) {
            mainMenu.remove(actionIds[j])
            actions.remove(actionIds[j])
        }
        hideHostEntries(false)
    }

    // For the host: a running recording or conversion is confirmed first.
    function onClosing() {
        if (recording || parsing) {
            closingDialog.text = recording ? "Recording is still working. Are you sure you want to quit?"
                                           : "Parsing is still working. Are you sure you want to quit?"
            closingDialog.open()
            return false
        }
        return true
    }

    onUnappliedEditsChanged: updateActionStates()
    onRecordingChanged: updateActionStates()

    Connections {
        target: zd52sModule.view
        ignoreUnknownSignals: true
        function onIsConnectedChanged() {
            if (zd52sModule.view.isConnected)
                zd52sModule.setUpWorkspace()
            else
                zd52sModule.clearWorkspace()
        }
        function onEnqueueUserMessage(type, msg, details) { coreView.enqueueUserMessage(type, msg, details) }
        function onConvertingToTxt(progress) { zd52sModule.convertingProgress = progress }
    }

    Connections {
        target: viewManager
        function onIsAcquisitionActiveChanged() { zd52sModule.updateActionStates() }
    }

    Component.onCompleted: {
        if (connected)
            setUpWorkspace()
    }
}
