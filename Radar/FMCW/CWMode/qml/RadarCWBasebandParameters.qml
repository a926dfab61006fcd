import QtQuick 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import cpp.RadarConstants 1.0

// Baseband filter and amplifier settings of the GUI configuration.
ConfigurationGroupBox {
    id: panel
    objectName: "radarCWBasebandParameters"

    property var view: typeof radarCWView !== "undefined" ? radarCWView : null
    readonly property var gui: view ? view.guiConfig : null
    readonly property var device: view ? view.deviceConfig : null
    readonly property int radarType: view ? view.radarType : RadarConstants.Unknown
    // ZR4330 and ZR4310 have no 160 kHz high-pass and no anti-alias filter setting.
    readonly property bool reducedChip: radarType === RadarConstants.ZR4330 || radarType === RadarConstants.ZR4310

    function signedTexts(values) {
        var texts = []
        for (var i = 0; i < values.length; ++i)
            texts.push("+" + values[i])
        return texts
    }

    title: "Baseband Parameters"
    modified: highPassGain.modified || highPassCutoff.modified || amplifierGain.modified
              || (antiAliasCutoff.visible && antiAliasCutoff.modified)

    ColumnLayout {
        width: parent.width
        spacing: 6

        RadarCWChoice {
            id: highPassGain
            objectName: "cwHighPassGain"
            Layout.fillWidth: true
            label: "Gain of the High Pass Filter [dB]"
            values: [18, 30]
            texts: panel.signedTexts(values)
            current: panel.gui ? panel.gui.params.basebandGainHighPass : 0
            applied: panel.device ? panel.device.params.basebandGainHighPass : 0
            onChosen: panel.gui.params.basebandGainHighPass = value
        }
        RadarCWChoice {
            id: highPassCutoff
            objectName: "cwHighPassCutoff"
            Layout.fillWidth: true
            label: "Cutoff frequency of the High Pass Filter [kHz]"
            values: panel.reducedChip ? [20, 45, 70, 80] : [20, 45, 70, 80, 160]
            current: panel.gui ? panel.gui.params.basebandHpCutoffFreq : 0
            applied: panel.device ? panel.device.params.basebandHpCutoffFreq : 0
            onChosen: panel.gui.params.basebandHpCutoffFreq = value
        }
        RadarCWChoice {
            id: amplifierGain
            objectName: "cwAmplifierGain"
            Layout.fillWidth: true
            label: "Gain of the Bandpass amplifier [dB]"
            values: [0, 5, 10, 15, 20, 25, 30]
            texts: panel.signedTexts(values)
            current: panel.gui ? panel.gui.params.basebandGainAmplifier : 0
            applied: panel.device ? panel.device.params.basebandGainAmplifier : 0
            onChosen: panel.gui.params.basebandGainAmplifier = value
        }
        RadarCWChoice {
            id: antiAliasCutoff
            objectName: "cwAntiAliasCutoff"
            Layout.fillWidth: true
            visible: !panel.reducedChip
            label: "Cutoff frequency of the anti-alias filter [kHz]"
            values: [600, 1000]
            current: panel.gui ? panel.gui.params.basebandAafCutoffFreq : 0
            applied: panel.device ? panel.device.params.basebandAafCutoffFreq : 0
            onChosen: panel.gui.params.basebandAafCutoffFreq = value
        }
    }
}
