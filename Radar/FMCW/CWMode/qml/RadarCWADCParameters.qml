import QtQuick 2.12
import QtQuick.Layouts 1.12
import Core 1.0

// ADC settings of the GUI configuration.
ConfigurationGroupBox {
    id: panel
    objectName: "radarCWADCParameters"

    property var view: typeof radarCWView !== "undefined" ? radarCWView : null
    readonly property var gui: view ? view.guiConfig : null
    readonly property var device: view ? view.deviceConfig : null
    readonly property bool doubleMsbModified: gui !== null && gui.params.adcDoubleMSB !== device.params.adcDoubleMSB

    title: "ADC Parameters"
    modified: sampleTime.modified || conversions.modified || oversampling.modified || doubleMsbModified

    ColumnLayout {
        width: parent.width
        spacing: 6

        RadarCWChoice {
            id: sampleTime
            objectName: "cwAdcSampleTime"
            Layout.fillWidth: true
            label: "Sample Time [ns]"
            values: [50, 100, 200, 400]
            current: panel.gui ? panel.gui.params.adcSamplingTime : 0
            applied: panel.device ? panel.device.params.adcSamplingTime : 0
            onChosen: panel.gui.params.adcSamplingTime = value
        }
        RadarCWChoice {
            id: conversions
            objectName: "cwAdcConversions"
            Layout.fillWidth: true
            label: "Num of Conversions"
            values: ["No tracking", "1 conversion", "3 conversions", "7 conversions"]
            current: panel.gui ? panel.gui.params.adcNumOfConversions : ""
            applied: panel.device ? panel.device.params.adcNumOfConversions : ""
            onChosen: panel.gui.params.adcNumOfConversions = value
        }
        RadarCWChoice {
            id: oversampling
            objectName: "cwAdcOversampling"
            Layout.fillWidth: true
            label: "Oversampling Factor"
            values: ["Off", "2x", "4x", "8x"]
            current: panel.gui ? panel.gui.params.adcOversamplingFactor : ""
            applied: panel.device ? panel.device.params.adcOversamplingFactor : ""
            onChosen: panel.gui.params.adcOversamplingFactor = value
        }
        CoreCheckBox {
            objectName: "cwAdcDoubleMsb"
            text: "Double MSB time"
            checked: panel.gui ? panel.gui.params.adcDoubleMSB : false
            modified: panel.doubleMsbModified
            onToggled: {
                panel.gui.params.adcDoubleMSB = checked
                checked = Qt.binding(function () { return panel.gui ? panel.gui.params.adcDoubleMSB : false })
            }
        }
    }
}
