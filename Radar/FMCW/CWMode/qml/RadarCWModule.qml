import QtQuick 2.12
import QtQuick.Controls 2.12
import Core 1.0
import cpp.CoreConstants 1.0
import cpp.RadarConstants 1.0
import Radar 1.0

// View of the continuous-wave mode: while a board is connected in this mode
// it adds the mode's actions, menu entries, toolbar buttons, panels, status
// items and charts to the host's window, and removes them again after.
ModuleBase {
    id: cwModule
    objectName: "radarCWModule"

    title: "CW Mode"

    // The mode's facade; absent while the plug-in runs without the mode.
    property var view: typeof radarCWView !== "undefined" ? radarCWView : null
    readonly property var deviceConfig: view ? view.deviceConfig : null
    readonly property bool connected: view ? view.isConnected : false
    readonly property bool emissionActive: view ? view.isEmissionActive : false
    readonly property bool frameAvailable: view ? view.isFrameAvailable : false
    readonly property bool revertApplyAvailable: view ? view.revertApplyAvailable : false
    readonly property int deviceDutyCycle: deviceConfig ? deviceConfig.params.dutyCycle : 0
    readonly property int deviceRxEnabled: deviceConfig ? deviceConfig.rxAntennas.numberOfEnabled : 0
    readonly property int deviceTxEnabled: deviceConfig ? deviceConfig.txAntennas.numberOfEnabled : 0
    readonly property bool captureEnabled: deviceDutyCycle === 100 && emissionActive && deviceRxEnabled > 0
    readonly property bool emissionEnabled: deviceTxEnabled > 0

    // True while the device workspace is shown.
    property bool deviceWorkspace: false
    property var csvOptionsWindow: null
    // The host's acquisition action, kept disabled while this mode holds the board.
    property var acquisitionAction: null

    // Support forum offered by the host while a board is connected.
    property string forumAddress: "https://forum.sorvan.example/radar-cw"

    readonly property var hiddenMenuEntries: ["startRecording", "playbackSeparator", "startPlayback",
        "pausePlayback", "acquisition", "speed"]
    readonly property var hiddenToolbarItems: ["playbackButton", "acquisition"]
    readonly property var actionIds: ["cwCsvLogData", "cwCaptureData", "cwEmission", "applyChanges",
        "saveToJson", "loadFromJson", "revert", "restoreConfiguration", "checkForUpdates"]
    readonly property var actionToolIds: ["saveToJson", "loadFromJson", "restoreConfiguration", "revert",
        "applyChanges"]
    readonly property var panelIds: ["unitsConfiguration", "txParameters", "testSignalGenerator",
        "rxParameters", "basebandParameters", "adcParameters", "deviceInfo"]
    readonly property var menuEntries: [["recordAndPlayback", "cwCsvLogData", 1], ["device", "cwCaptureData", 1],
        ["device", "cwEmission", 1], ["helpMenu", "checkForUpdates", 3]]

    // Series names as the CSV export names its columns: the enabled Tx
    // antennas, then one Rx antenna per name.
    function createAntennaLabels(txAntennas, rxAntennas) {
        var prefix = ""
        var tx = txAntennas ? txAntennas.getEnabled() : []
        for (var t = 0; t < tx.length; ++t)
            prefix += "Tx" + tx[t]
        var names = []
        var rx = rxAntennas ? rxAntennas.getEnabled() : []
        for (var r = 0; r < rx.length; ++r)
            names.push(prefix + "Rx" + rx[r])
        return names
    }

    function localPath(url) {
        var text = url.toString()
        if (text.indexOf("file://") === 0)
            text = decodeURIComponent(text.substring(7))
        return text
    }

    function setAction(id, props) {
        var action = actions.get(id)
        if (!action)
            return
        for (var key in props)
            action[key] = props[key]
    }

    // Texts and states of the mode's actions from the view's state.
    function refreshActions() {
        if (!deviceWorkspace)
            return
        setAction("cwCsvLogData", { "enabled": frameAvailable })
        setAction("cwCaptureData", { "enabled": captureEnabled, "shortcut": emissionActive ? "Ctrl+Space" : "" })
        setAction("cwEmission", { "enabled": emissionEnabled,
                      "text": emissionActive ? "Stop Emission" : "Start Emission" })
        setAction("applyChanges", { "enabled": revertApplyAvailable })
        setAction("saveToJson", { "enabled": !revertApplyAvailable })
        setAction("revert", { "enabled": revertApplyAvailable })
    }

    function addActions() {
        actions.add("cwCsvLogData", { "text": "Log Data" })
            .triggered.connect(function () { view.logOneFrame() })
        actions.add("cwCaptureData", { "text": "Capture Data" })
            .triggered.connect(function () { view.captureFrame() })
        // Decided by the state the action's text shows, so text and effect agree.
        actions.add("cwEmission", { "text": "Start Emission" }).triggered.connect(function () {
            if (emissionActive)
                view.stopEmission()
            else
                view.startEmission()
        })
        actions.add("applyChanges", { "text": "Apply all settings" })
            .triggered.connect(function () { view.applyGuiConfig() })
        actions.add("saveToJson", { "text": "Save Settings to JSON" }).triggered.connect(function () {
            // Nothing to save is told now, not after a file was chosen.
            if (!view.keepConfigForSave())
                return
            jsonSaveDialog.folder = view.configDialogFolder(coreView.userSettings.lastJsonConfigPath)
            jsonSaveDialog.suggestedName = view.suggestGeneralConfigFileName()
            jsonSaveDialog.open()
        })
        actions.add("loadFromJson", { "text": "Load Settings from JSON" }).triggered.connect(function () {
            jsonOpenDialog.folder = view.configDialogFolder(coreView.userSettings.lastJsonConfigPath)
            jsonOpenDialog.open()
        })
        actions.add("revert", { "text": "Cancel the changes which were not applied to device" })
            .triggered.connect(function () { view.revertConfig() })
        actions.add("restoreConfiguration", { "text": "Load default settings" })
            .triggered.connect(function () { view.applyDefaultConfig() })
        actions.add("checkForUpdates", { "text": "Check for Firmware Updates" })
            .triggered.connect(function () { viewManager.checkFirmwareUpdate(view, false) })
        acquisitionAction = actions.get("acquisition")
        if (acquisitionAction) {
            acquisitionAction.enabled = false
            acquisitionAction.enabledChanged.connect(keepAcquisitionDisabled)
        }
    }

    // The host enables its acquisition action again after each connection change.
    function keepAcquisitionDisabled() {
        if (acquisitionAction && acquisitionAction.enabled)
            acquisitionAction.enabled = false
    }

    function addToolbarItems() {
        for (var i = 0; i < hiddenToolbarItems.length; ++i)
            mainToolbar.setVisible(hiddenToolbarItems[i], false)
        ownItems.add(mainToolbar, 2, logButtonComponent)
        ownItems.add(mainToolbar, 1, emissionButtonComponent)
        ownItems.add(mainToolbar, 1, captureButtonComponent)
    }

    function addPanels() {
        sideToolbar.addPanel("unitsConfiguration", "Units Configuration", unitsPanel, -1)
        sideToolbar.addPanel("txParameters", "Tx Parameters", txParametersPanel, -1)
        sideToolbar.addPanel("testSignalGenerator", "Test Signal Generator", testSignalPanel, -1)
        sideToolbar.addPanel("rxParameters", "Rx Parameters", rxParametersPanel, -1)
        sideToolbar.addPanel("basebandParameters", "Baseband Parameters", basebandPanel, -1)
        sideToolbar.addPanel("adcParameters", "ADC Parameters", adcPanel, -1)
        sideToolbar.addPanel("deviceInfo", "Device Info", deviceInfoPanel, -1)
        for (var i = 0; i < actionToolIds.length; ++i)
            sideToolbar.addActionTool(actionToolIds[i], -1)
    }

    function addStatusItems() {
        ownItems.add(statusBar, 1, firmwareStatus)
        ownItems.add(statusBar, 3, deviceNameStatus)
        ownItems.add(statusBar, 3, temperatureStatus)
    }

    function addMenuEntries() {
        for (var i = 0; i < hiddenMenuEntries.length; ++i)
            mainMenu.setVisible(hiddenMenuEntries[i], false)
        for (var j = 0; j < menuEntries.length; ++j)
            mainMenu.addAction(menuEntries[j][0], menuEntries[j][1], menuEntries[j][2])
    }

    function addSettingsAction() {
        actions.add("cwCSVSettings", { "text": "L&ogging CSV Settings" })
            .triggered.connect(function () { cwModule.openCsvOptions() })
        mainMenu.addAction("settings", "cwCSVSettings", 1)
    }

    function addWorkspace() {
        workspace.addViewType("timeDomain", "Time Domain", timeDomainView, {}, false)
        workspace.addViewType("frequency", "Frequency Domain", frequencyView, {}, false)
        workspace.addArrangement("radar", function () {
            sideToolbar.closeAllPanels()
            sideToolbar.openPanel("txParameters")
            sideToolbar.openPanel("testSignalGenerator")
            sideToolbar.openPanel("rxParameters")
            sideToolbar.openPanel("basebandParameters")
            sideToolbar.openPanel("adcParameters")
            workspace.open("timeDomain")
            workspace.split("frequency", "timeDomain")
            workspace.open("timeDomain")
        })
        workspace.runArrangement("radar")
    }

    function createDeviceWorkspace() {
        if (deviceWorkspace || !view)
            return
        deviceWorkspace = true
        addActions()
        addToolbarItems()
        addPanels()
        addStatusItems()
        addMenuEntries()
        viewManager.setForumWithDevice(forumAddress, false)
        addSettingsAction()
        addWorkspace()
        refreshActions()
        viewManager.checkFirmwareUpdate(view, true)
    }

    function clearDeviceWorkspace() {
        if (!deviceWorkspace)
            return
        deviceWorkspace = false
        if (acquisitionAction)
            acquisitionAction.enabledChanged.disconnect(keepAcquisitionDisabled)
        acquisitionAction = null
        if (csvOptionsWindow)
            csvOptionsWindow.close()
        mainMenu.remove("cwCSVSettings")
        actions.remove("cwCSVSettings")
        for (var p = 0; p < panelIds.length; ++p)
            sideToolbar.removePanel(panelIds[p])
        for (var t = 0; t < actionToolIds.length; ++t)
            sideToolbar.removeActionTool(actionToolIds[t])
        for (var h = 0; h < hiddenToolbarItems.length; ++h)
            mainToolbar.setVisible(hiddenToolbarItems[h], true)
        // The radar module shows "Pause Playback" only while a replay runs.
        for (var m = 0; m < hiddenMenuEntries.length; ++m)
            mainMenu.setVisible(hiddenMenuEntries[m],
                                hiddenMenuEntries[m] !== "pausePlayback" || viewManager.isPlaybackActive)
        for (var e = 0; e < menuEntries.length; ++e)
            mainMenu.remove(menuEntries[e][1])
        ownItems.removeAll()
        workspace.removeArrangement("radar")
        workspace.removeViewType("timeDomain")
        workspace.removeViewType("frequency")
        for (var a = 0; a < actionIds.length; ++a)
            actions.remove(actionIds[a])
    }

    function openCsvOptions() {
        if (csvOptionsWindow) {
            csvOptionsWindow.open()
            return
        }
        csvOptionsWindow = csvOptionsComponent.createObject(cwModule, {
            "loggingConfiguration": view.userSettings.loggingConfiguration
        })
        csvOptionsWindow.open()
    }

    onFrameAvailableChanged: refreshActions()
    onCaptureEnabledChanged: refreshActions()
    onEmissionActiveChanged: refreshActions()
    onEmissionEnabledChanged: refreshActions()
    onRevertApplyAvailableChanged: refreshActions()

    Connections {
        target: cwModule.view
        function onIsConnectedChanged() {
            if (cwModule.view && cwModule.view.isConnected)
                cwModule.createDeviceWorkspace()
            else
                cwModule.clearDeviceWorkspace()
        }
        function onEnqueueUserMessage(type, msg, details) { coreView.enqueueUserMessage(type, msg, details) }
    }

    // The mode's items on the host's toolbar and status bar.
    HostItems {
        id: ownItems
        owner: cwModule
    }

    JsonSaveDialog {
        id: jsonSaveDialog
        objectName: "radarCWSaveDialog"
        onChosen: {
            if (cwModule.view.saveKeptConfig(cwModule.localPath(file)))
                coreView.userSettings.lastJsonConfigPath = cwModule.view.configFolderOf(file)
        }
    }

    JsonOpenDialog {
        id: jsonOpenDialog
        onChosen: {
            if (cwModule.view.loadConfig(cwModule.localPath(file)))
                coreView.userSettings.lastJsonConfigPath = cwModule.view.configFolderOf(file)
        }
    }

    Component {
        id: csvOptionsComponent
        RadarCWCSVOptions {
            onVisibleChanged: {
                if (!visible) {
                    cwModule.csvOptionsWindow = null
                    destroy()
                }
            }
        }
    }

    Component {
        id: logButtonComponent
        RecordingButton {
            objectName: "cwCsvLogDataButton"
            mainAction: "cwCsvLogData"
            secondaryAction: "cwCSVSettings"
            disabledToolTip: "Frame has to be collected to enable data logging"
        }
    }

    Component {
        id: emissionButtonComponent
        ActionButton {
            objectName: "cwEmissionButton"
            width: 130
            height: 30
            actionId: "cwEmission"
        }
    }

    Component {
        id: captureButtonComponent
        // A disabled button gets no hover, so the frame around it shows the
        // tooltip that says what capturing needs.
        Item {
            id: captureFrame
            objectName: "cwCaptureDataButton"
            width: 130
            height: 30
            readonly property string toolTipText: captureButton.enabled
                ? "Capture Data"
                : "Capturing ADC data requires to: start emission, have 100% duty cycle and at least one Rx enabled"
            ActionButton {
                id: captureButton
                anchors.fill: parent
                actionId: "cwCaptureData"
            }
            HoverHandler { id: captureHover }
            ToolTip.visible: captureHover.hovered
            ToolTip.text: toolTipText
        }
    }

    Component {
        id: firmwareStatus
        Label {
            objectName: "cwFirmwareStatus"
            text: "(FW: " + (cwModule.view ? cwModule.view.deviceInfo.deviceFirmwareNumber : "") + " )"
            ToolTip.visible: firmwareHover.hovered
            ToolTip.text: "Device firmware version"
            HoverHandler { id: firmwareHover }
        }
    }

    Component {
        id: deviceNameStatus
        Label {
            objectName: "cwDeviceNameStatus"
            text: cwModule.view ? cwModule.view.deviceInfo.deviceName : ""
        }
    }

    Component {
        id: temperatureStatus
        Label {
            objectName: "cwTemperatureStatus"
            property var temperature: cwModule.view ? cwModule.view.deviceInfo.deviceTemperature : undefined
            property var unit: coreView.userSettings.unitsConverter.tempUnit
            text: temperature === undefined || temperature === null
                  ? "T: N/A"
                  : "T: " + unit.convertFromBase(temperature).toFixed(1) + " " + unit.label
        }
    }

    Component {
        id: unitsPanel
        UnitsPanel {}
    }
    Component {
        id: txParametersPanel
        RadarCWTxParameters { view: cwModule.view }
    }
    Component {
        id: testSignalPanel
        RadarCWTestSignalGenerator { view: cwModule.view }
    }
    Component {
        id: rxParametersPanel
        RadarCWRxParameters { view: cwModule.view }
    }
    Component {
        id: basebandPanel
        RadarCWBasebandParameters { view: cwModule.view }
    }
    Component {
        id: adcPanel
        RadarCWADCParameters { view: cwModule.view }
    }
    Component {
        id: deviceInfoPanel
        DeviceInfo { deviceInfo: cwModule.view ? cwModule.view.deviceInfo : null }
    }

    Component {
        id: timeDomainView
        TimeDomain {
            objectName: "timeDomainTab"
            mainView: cwModule.view
            title: "Time Domain"
            userSettings: null
            timeDomainSettings: cwModule.view ? cwModule.view.userSettings.timeDomain : null
            deviceConfiguration: null
            samplesPerChirp: cwModule.deviceConfig ? cwModule.deviceConfig.params.rxNumSamples : 0
            timeDomainChirpsDisplayedNum: 1
            chirpsPerFrame: 1
            chirpsViewVisible: false
            axisYMinLimit: "-1.0"
            rxAntennas: cwModule.deviceConfig ? cwModule.deviceConfig.rxAntennas : null
            txAntennas: cwModule.deviceConfig ? cwModule.deviceConfig.txAntennas : null
            infoText: "ADC data is normalized to interval [-1,1]"
            // The legend of the antenna series fills the top of the plot.
            infoVerticalAlignment: Text.AlignBottom
            Component.onCompleted: init(cwModule)
        }
    }

    Component {
        id: frequencyView
        FrequencyDomain {
            objectName: "frequencyDomainTab"
            mainView: cwModule.view
            title: "Frequency Spectrum"
            chartTitle: "Frequency Spectrum"
            xZoomLimit: 4
            rangeSpectrum: cwModule.view ? cwModule.view.userSettings.rangeSpectrum : null
            xAxis: cwModule.deviceConfig ? cwModule.deviceConfig.frequencyDomainAxis : null
            unit: null
            xTitle: "Frequency [kHz]"
            unitPrecision: 0
            // One captured frame of continuous-wave samples, not chirps.
            infoText: "Real input data based FFT of the captured ADC samples of each enabled Rx antenna.\n"
                      + "Absolute amplitude FFT Spectrum (only positive frequencies half) is the output "
                      + "shown in the plot.\n"
                      + "User can configure FFT calculation parameter from context menu, e.g.\n"
                      + "a. FFT Size (with / without Zero Padding)\n"
                      + "b. FFT windowing type\n"
                      + "c. Signal mean removal\n"
                      + "d. Linear scaling"
            // The options window reads the sample count only once it is complete.
            property bool completed: false
            samplesPerChirp: completed && cwModule.deviceConfig ? cwModule.deviceConfig.params.rxNumSamples : 0
            rxAntennas: cwModule.deviceConfig ? cwModule.deviceConfig.rxAntennas : null
            txAntennas: cwModule.deviceConfig ? cwModule.deviceConfig.txAntennas : null
            Component.onCompleted: {
                completed = true
                init(cwModule)
            }
        }
    }

    Component.onCompleted: {
        if (connected)
            createDeviceWorkspace()
    }
    Component.onDestruction: clearDeviceWorkspace()
}
