import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0

// Frame settings of the GUI copy: samples per pulse, pulse repetition time
// (shown in microseconds, kept in seconds) and frame rate. Each slider is
// marked while it differs from the device copy.
ConfigurationGroupBox {
    id: panel

    property var guiConfig: typeof ZD52SView !== "undefined" && ZD52SView ? ZD52SView.guiConfiguration : null
    property var deviceConfig: typeof ZD52SView !== "undefined" && ZD52SView ? ZD52SView.deviceConfiguration : null

    readonly property var guiFrame: guiConfig ? guiConfig.frameParams : null
    readonly property var deviceFrame: deviceConfig ? deviceConfig.frameParams : null
    readonly property var limits: guiConfig ? guiConfig.limits : null

    readonly property real microseconds: 1000000

    title: "Frame Configuration"
    modified: samplesSlider.modified || pulseTimeSlider.modified || frameRateSlider.modified

    // A rate from a repetition time; 0 while the board gave no limit.
    function rateOf(seconds) {
        return seconds > 0 ? 1 / seconds : 0
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        ValueSlider {
            id: samplesSlider
            objectName: "zd52SamplesSlider"
            Layout.fillWidth: true
            label: "Number Of Samples"
            from: panel.limits ? panel.limits.minNumOfSamples : 0
            to: panel.limits ? panel.limits.maxNumOfSamples : 0
            stepSize: 1
            value: panel.guiFrame ? panel.guiFrame.numOfSamples : 0
            modified: panel.guiFrame && panel.deviceFrame
                      ? panel.guiFrame.numOfSamples !== panel.deviceFrame.numOfSamples : false
            onMoved: {
                if (panel.guiFrame)
                    panel.guiFrame.numOfSamples = Math.round(value)
                // The slider wrote its own value; follow the GUI copy again.
                samplesSlider.value = Qt.binding(function() {
                    return panel.guiFrame ? panel.guiFrame.numOfSamples : 0
                })
            }
        }

        ValueSlider {
            id: pulseTimeSlider
            objectName: "zd52PulseTimeSlider"
            Layout.fillWidth: true
            label: "Pulse Repetition Time [µsec]"
            from: panel.limits ? panel.limits.minPulseRepetitionTimeS * panel.microseconds : 0
            to: panel.limits ? panel.limits.maxPulseRepetitionTimeS * panel.microseconds : 0
            decimals: 1
            value: panel.guiFrame ? panel.guiFrame.pulseRepetitionTime * panel.microseconds : 0
            modified: panel.guiFrame && panel.deviceFrame
                      ? Math.abs(panel.guiFrame.pulseRepetitionTime - panel.deviceFrame.pulseRepetitionTime)
                        * panel.microseconds > 0.001 : false
            onMoved: {
                if (panel.guiFrame)
                    panel.guiFrame.pulseRepetitionTime = value / panel.microseconds
                pulseTimeSlider.value = Qt.binding(function() {
                    return panel.guiFrame ? panel.guiFrame.pulseRepetitionTime * panel.microseconds : 0
                })
            }
        }

        ValueSlider {
            id: frameRateSlider
            objectName: "zd52FrameRateSlider"
            Layout.fillWidth: true
            label: "Frame Rate [Hz]"
            // The longest repetition time gives the lowest rate.
            from: panel.limits ? panel.rateOf(panel.limits.maxFrameRepetitionTimeS) : 0
            to: panel.limits ? panel.rateOf(panel.limits.minFrameRepetitionTimeS) : 0
            decimals: 3
            value: panel.guiFrame ? panel.guiFrame.frameRepetitionRate : 0
            modified: panel.guiFrame && panel.deviceFrame
                      ? Math.abs(panel.guiFrame.frameRepetitionRate - panel.deviceFrame.frameRepetitionRate) > 0.001
                      : false
            onMoved: {
                if (panel.guiFrame)
                    panel.guiFrame.frameRepetitionRate = value
                frameRateSlider.value = Qt.binding(function() {
                    return panel.guiFrame ? panel.guiFrame.frameRepetitionRate : 0
                })
            }
        }
    }
}
