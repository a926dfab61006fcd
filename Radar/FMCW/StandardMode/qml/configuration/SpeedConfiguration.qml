import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import cpp.RadarConstants 1.0

// Maximum speed, speed resolution and frame rate of the edited
// configuration, within the board's limits.
FmcwPanel {
    id: panel
    objectName: "speedConfiguration"

    readonly property var metrics: gui ? gui.metrics : null
    readonly property var limits: gui ? gui.limits : null
    readonly property var parameters: gui ? gui.parameters : null
    readonly property bool maxSpeedModified: gui !== null && differs(metrics.maxSpeedMs, device.metrics.maxSpeedMs)
    readonly property bool resolutionModified: gui !== null
                                               && differs(metrics.speedResolutionMs, device.metrics.speedResolutionMs)
    readonly property bool frameModified: gui !== null
                                          && differs(metrics.frameRepetitionTimeS, device.metrics.frameRepetitionTimeS)

    title: "Speed Configuration"
    enabled: !replay
    modified: maxSpeedModified || resolutionModified || frameModified

    ColumnLayout {
        width: parent.width
        spacing: 6

        ValueSlider {
            objectName: "maxSpeed"
            Layout.fillWidth: true
            label: "Maximum Speed [" + panel.speedUnit.label + "]"
            decimals: panel.speedUnit.precision
            from: panel.limits ? panel.toSpeed(panel.limits.maxSpeedMsMin) : 0
            to: panel.limits ? panel.toSpeed(panel.limits.maxSpeedMsMax) : 0
            value: panel.metrics ? panel.toSpeed(panel.metrics.maxSpeedMs) : 0
            modified: panel.maxSpeedModified
            onMoved: {
                panel.metrics.maxSpeedMs = panel.fromSpeed(value)
                panel.gui.recalcConfig()
            }
        }
        Label {
            objectName: "pulseRepetitionTime"
            text: "Pulse Repetition Time: "
                  + (panel.parameters ? (panel.parameters.pulseRepetitionTimeS * 1e6).toFixed(2) : "0.00") + " [μs]"
        }
        ValueSlider {
            objectName: "speedResolution"
            Layout.fillWidth: true
            label: "Speed Resolution [" + panel.speedUnit.label + "]"
            logarithmic: true
            decimals: panel.speedUnit.precision + 2
            from: panel.limits ? panel.toSpeed(panel.limits.speedResolutionMsMin) : 0
            to: panel.limits ? panel.toSpeed(panel.limits.speedResolutionMsMax) : 0
            value: panel.metrics ? panel.toSpeed(panel.metrics.speedResolutionMs) : 0
            modified: panel.resolutionModified
            onMoved: {
                panel.metrics.speedResolutionMs = panel.fromSpeed(value)
                panel.gui.recalcConfig()
            }
        }
        Label {
            objectName: "chirpsPerFrame"
            text: "Chirps per Frame: " + (panel.parameters ? panel.parameters.numChirpsPerFrame : 0)
        }
        ValueSlider {
            objectName: "frameRate"
            Layout.fillWidth: true
            label: "Frame Rate [Hz]"
            decimals: 3
            enabled: !(panel.device && panel.device.application === RadarConstants.Segmentation)
            from: panel.limits && panel.limits.frameRepetitionTimeSMax > 0 ? 1 / panel.limits.frameRepetitionTimeSMax : 0
            to: panel.limits && panel.limits.frameRepetitionTimeSMin > 0 ? 1 / panel.limits.frameRepetitionTimeSMin : 0
            value: panel.metrics && panel.metrics.frameRepetitionTimeS > 0 ? 1 / panel.metrics.frameRepetitionTimeS : 0
            modified: panel.frameModified
            onMoved: {
                if (value <= 0)
                    return
                panel.metrics.frameRepetitionTimeS = 1 / value
                panel.gui.recalcConfig()
            }
        }
    }
}
