import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0

// Receiver settings of the GUI configuration: Rx antennas, samples per
// frame and sampling rate.
ConfigurationGroupBox {
    id: panel
    objectName: "radarCWRxParameters"

    property var view: typeof radarCWView !== "undefined" ? radarCWView : null
    readonly property var gui: view ? view.guiConfig : null
    readonly property var device: view ? view.deviceConfig : null
    readonly property var deviceInfo: view ? view.deviceInfo : null
    property int antennaRevision: 0
    readonly property var numSamplesOffered: [2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048]
    readonly property int numSamplesMin: 2
    readonly property int numSamplesMax: 4094

    readonly property bool numSamplesModified: gui !== null && gui.params.rxNumSamples !== device.params.rxNumSamples
    readonly property bool samplingRateModified: gui !== null
                                                 && gui.params.samplingRate !== device.params.samplingRate
    readonly property bool antennasModified: antennaRevision >= 0 && gui !== null && antennasDiffer()
    // The problem with the typed sample count, empty when it can be used.
    property string numSamplesErrorText: ""

    title: "Rx Parameters"
    modified: numSamplesModified || samplingRateModified || antennasModified

    function antennasDiffer() {
        var count = deviceInfo ? deviceInfo.numRxAntennas : 0
        for (var i = 0; i < count; ++i)
            if (gui.rxAntennas.get(i) !== device.rxAntennas.get(i))
                return true
        return false
    }

    function numSamplesError(text) {
        if (text === "")
            return "Value cannot be empty"
        if (!/^[0-9]+$/.test(text))
            return "Text must be valid number"
        var value = parseInt(text, 10)
        if (value < numSamplesMin || value > numSamplesMax)
            return "Value must be between " + numSamplesMin + " and " + numSamplesMax
        if (value % 2 !== 0)
            return "Value must be an even number"
        return ""
    }

    // Writes a typed sample count when it is valid; true when written.
    function submitNumSamples(text) {
        var trimmed = text.trim()
        numSamplesErrorText = numSamplesError(trimmed)
        if (numSamplesErrorText !== "")
            return false
        gui.params.rxNumSamples = parseInt(trimmed, 10)
        numSamplesCombo.editText = String(gui.params.rxNumSamples)
        return true
    }

    Connections {
        target: panel.gui ? panel.gui.rxAntennas : null
        function onAntennasChanged() { ++panel.antennaRevision }
    }
    Connections {
        target: panel.device ? panel.device.rxAntennas : null
        function onAntennasChanged() { ++panel.antennaRevision }
    }
    Connections {
        target: panel.gui ? panel.gui.params : null
        function onRxNumSamplesChanged() {
            panel.numSamplesErrorText = ""
            numSamplesCombo.editText = String(panel.gui.params.rxNumSamples)
        }
    }

    ColumnLayout {
        width: parent.width
        spacing: 6

        Label {
            text: "Rx Antennas:"
            color: Style.textMuted
        }
        Repeater {
            model: panel.deviceInfo ? panel.deviceInfo.numRxAntennas : 0
            CoreCheckBox {
                objectName: "cwRxAntenna" + (index + 1)
                text: "Rx" + (index + 1)
                checked: panel.antennaRevision >= 0 && panel.gui.rxAntennas.get(index)
                modified: panel.antennaRevision >= 0
                          && panel.gui.rxAntennas.get(index) !== panel.device.rxAntennas.get(index)
                onToggled: {
                    panel.gui.rxAntennas.set(index, checked)
                    ++panel.antennaRevision
                }
            }
        }
        Label {
            text: "Num Samples"
            color: Style.textMuted
        }
        CoreComboBox {
            id: numSamplesCombo
            objectName: "cwNumSamples"
            Layout.fillWidth: true
            editable: true
            model: panel.numSamplesOffered
            modified: panel.numSamplesModified
            Component.onCompleted: editText = panel.gui ? String(panel.gui.params.rxNumSamples) : ""
            onActivated: panel.submitNumSamples(textAt(index))
            onAccepted: panel.submitNumSamples(editText)
            ToolTip.visible: panel.numSamplesErrorText !== ""
            ToolTip.text: panel.numSamplesErrorText
        }
        Label {
            objectName: "cwNumSamplesError"
            visible: panel.numSamplesErrorText !== ""
            text: panel.numSamplesErrorText
            color: Style.invalid
        }
        ValueSlider {
            objectName: "cwSamplingRate"
            Layout.fillWidth: true
            label: "Sampling Rate [kHz]"
            decimals: 2
            stepSize: 0.01
            from: panel.gui ? panel.gui.limits.samplingRateMin / 1000 : 0
            to: panel.gui ? panel.gui.limits.samplingRateMax / 1000 : 0
            value: panel.gui ? panel.gui.params.samplingRate / 1000 : 0
            modified: panel.samplingRateModified
            onMoved: panel.gui.params.samplingRate = Math.round(value * 1000)
        }
    }
}
