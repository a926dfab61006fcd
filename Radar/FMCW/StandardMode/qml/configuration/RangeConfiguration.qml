import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0

// Range resolution and maximum range of the edited configuration, within
// the board's limits, and what the board derives from them.
FmcwPanel {
    id: panel
    objectName: "rangeConfiguration"

    readonly property var metrics: gui ? gui.metrics : null
    readonly property var limits: gui ? gui.limits : null
    readonly property var parameters: gui ? gui.parameters : null
    readonly property bool resolutionModified: gui !== null
                                               && differs(metrics.rangeResolutionM, device.metrics.rangeResolutionM)
    readonly property bool maxRangeModified: gui !== null && differs(metrics.maxRangeM, device.metrics.maxRangeM)

    title: "Range Configuration"
    enabled: !replay
    modified: resolutionModified || maxRangeModified

    function ghz(hz) { return (hz / gigaPrefixDecimal).toFixed(2) }

    ColumnLayout {
        width: parent.width
        spacing: 6

        ValueSlider {
            objectName: "rangeResolution"
            Layout.fillWidth: true
            label: "Range Resolution [" + panel.rangeUnit.label + "]"
            decimals: panel.rangeUnit.precision
            from: panel.limits ? panel.toRange(panel.limits.rangeResolutionMMin) : 0
            to: panel.limits ? panel.toRange(panel.limits.rangeResolutionMMax) : 0
            value: panel.metrics ? panel.toRange(panel.metrics.rangeResolutionM) : 0
            modified: panel.resolutionModified
            onMoved: {
                panel.metrics.rangeResolutionM = panel.fromRange(value)
                panel.gui.recalcConfig()
            }
        }
        Label {
            objectName: "samplingBandwidth"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Sampling Bandwidth: " + (panel.parameters
                  ? panel.ghz(panel.parameters.upperFrequencyHz - panel.parameters.lowerFrequencyHz) + " [GHz] ("
                    + panel.ghz(panel.parameters.lowerFrequencyHz) + " - " + panel.ghz(panel.parameters.upperFrequencyHz)
                    + ") [GHz]" : "")
        }
        Label {
            objectName: "samplingRate"
            text: "Sampling Rate: " + (panel.metrics ? panel.metrics.sampleRateHz / 1000 : 0) + " [kHz]"
        }
        ValueSlider {
            objectName: "maxRange"
            Layout.fillWidth: true
            label: "*Theoretical Max Range [" + panel.rangeUnit.label + "]"
            logarithmic: true
            decimals: 1
            from: panel.limits ? panel.toRange(panel.limits.maxRangeMMin) : 0
            to: panel.limits ? panel.toRange(panel.limits.maxRangeMMax) : 0
            value: panel.metrics ? panel.toRange(panel.metrics.maxRangeM) : 0
            modified: panel.maxRangeModified
            onMoved: {
                panel.metrics.maxRangeM = panel.fromRange(value)
                panel.gui.recalcConfig()
            }
            HoverHandler { id: maxRangeHover }
            ToolTip.visible: maxRangeHover.hovered
            ToolTip.text: "To detect a target, one needs of course a signal above the noise floor.\n"
                          + "The real maximum distance will depend on the SNR which depends on the TX-power,\n"
                          + "the environment and the radar-cross-section of the target."
        }
        Label {
            objectName: "samplesPerChirp"
            text: "Samples per Chirp: " + (panel.parameters ? panel.parameters.numSamplesPerChirp : 0)
        }
        Label {
            objectName: "upChirpTime"
            text: "Up Chirp Time: " + (panel.parameters ? (panel.parameters.chirpTime * 1e6).toFixed(1) : "0.0") + " [μs]"
        }
    }
}
