import QtQuick 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import cpp.RadarConstants 1.0

// The test-signal generator of the GUI configuration: its mode and frequency.
ConfigurationGroupBox {
    id: panel
    objectName: "radarCWTestSignalGenerator"

    property var view: typeof radarCWView !== "undefined" ? radarCWView : null
    readonly property var gui: view ? view.guiConfig : null
    readonly property var device: view ? view.deviceConfig : null
    readonly property int radarType: view ? view.radarType : RadarConstants.Unknown
    // The ZR4330 and ZR4310 chips generate only the baseband test signal.
    readonly property bool basebandOnly: radarType === RadarConstants.ZR4330 || radarType === RadarConstants.ZR4310
    readonly property var modes: basebandOnly
                                 ? ["Off", "Baseband Test"]
                                 : ["Off", "Baseband Test", "Toggle TX Enable", "Toggle DAC Value", "RX Self Test"]
    readonly property bool frequencyModified: gui !== null
                                              && gui.params.testSignalFrequency !== device.params.testSignalFrequency

    title: "Test Signal Generator"
    modified: modeChoice.modified || frequencyModified

    ColumnLayout {
        width: parent.width
        spacing: 6

        RadarCWChoice {
            id: modeChoice
            objectName: "cwTestSignalMode"
            Layout.fillWidth: true
            label: "Mode"
            values: panel.modes
            current: panel.gui ? panel.gui.params.testSignalMode : ""
            applied: panel.device ? panel.device.params.testSignalMode : ""
            onChosen: panel.gui.params.testSignalMode = value
        }
        ValueSlider {
            objectName: "cwTestSignalFrequency"
            Layout.fillWidth: true
            label: "Frequency [kHz]"
            decimals: 2
            stepSize: 0.01
            from: panel.gui ? panel.gui.limits.testSignalFrequencyMin / 1000 : 0
            to: panel.gui ? panel.gui.limits.testSignalFrequencyMax / 1000 : 0
            value: panel.gui ? panel.gui.params.testSignalFrequency / 1000 : 0
            modified: panel.frequencyModified
            onMoved: panel.gui.params.testSignalFrequency = value * 1000
        }
    }
}
