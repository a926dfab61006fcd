import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0

// Transmitter settings of the GUI configuration: RF centre frequency, DAC,
// Tx antennas (with their measured power while emitting) and duty cycle.
ConfigurationGroupBox {
    id: panel
    objectName: "radarCWTxParameters"

    property var view: typeof radarCWView !== "undefined" ? radarCWView : null
    readonly property var gui: view ? view.guiConfig : null
    readonly property var device: view ? view.deviceConfig : null
    readonly property var deviceInfo: view ? view.deviceInfo : null
    readonly property bool emitting: view ? view.isEmissionActive : false
    // Bumped on every antenna change, so that the check boxes read the sets again.
    property int antennaRevision: 0

    readonly property bool rfModified: gui !== null && gui.params.rfCenterFrequency !== device.params.rfCenterFrequency
    readonly property bool dacModified: gui !== null && gui.params.dac !== device.params.dac
    readonly property bool dutyCycleModified: gui !== null && gui.params.dutyCycle !== device.params.dutyCycle
    readonly property bool antennasModified: antennaRevision >= 0 && gui !== null && antennasDiffer()

    title: "Tx Parameters"
    modified: rfModified || dacModified || dutyCycleModified || antennasModified

    // The slider offers only frequencies on the 0.01 GHz grid inside the chip's range.
    function raisedToGrid(value) { return Math.ceil(value * 100 - 1e-6) / 100 }
    function loweredToGrid(value) { return Math.floor(value * 100 + 1e-6) / 100 }

    function antennasDiffer() {
        var count = deviceInfo ? deviceInfo.numTxAntennas : 0
        for (var i = 0; i < count; ++i)
            if (gui.txAntennas.get(i) !== device.txAntennas.get(i))
                return true
        return false
    }

    function powerText(index) {
        if (!emitting || !deviceInfo)
            return ""
        var powers = deviceInfo.deviceTxPower
        if (!powers || index >= powers.length)
            return ""
        return "P: " + Number(powers[index]).toFixed(3) + " [dBm]"
    }

    Connections {
        target: panel.gui ? panel.gui.txAntennas : null
        function onAntennasChanged() { ++panel.antennaRevision }
    }
    Connections {
        target: panel.device ? panel.device.txAntennas : null
        function onAntennasChanged() { ++panel.antennaRevision }
    }

    ColumnLayout {
        width: parent.width
        spacing: 6

        ValueSlider {
            objectName: "cwRfCenterFrequency"
            Layout.fillWidth: true
            label: "RF Center Frequency [GHz]"
            decimals: 2
            stepSize: 0.01
            from: panel.gui ? panel.raisedToGrid(panel.gui.limits.rfCenterFrequencyMin / gigaPrefixDecimal) : 0
            to: panel.gui ? panel.loweredToGrid(panel.gui.limits.rfCenterFrequencyMax / gigaPrefixDecimal) : 0
            value: panel.gui ? panel.gui.params.rfCenterFrequency / gigaPrefixDecimal : 0
            modified: panel.rfModified
            onMoved: panel.gui.params.rfCenterFrequency = value * gigaPrefixDecimal
        }
        ValueSlider {
            objectName: "cwDac"
            Layout.fillWidth: true
            label: "DAC"
            decimals: 0
            stepSize: 1
            from: panel.gui ? panel.gui.limits.dacMin : 0
            to: panel.gui ? panel.gui.limits.dacMax : 0
            value: panel.gui ? panel.gui.params.dac : 0
            modified: panel.dacModified
            onMoved: panel.gui.params.dac = Math.round(value)
        }
        Label {
            text: "Tx Antennas:"
            color: Style.textMuted
        }
        Repeater {
            model: panel.deviceInfo ? panel.deviceInfo.numTxAntennas : 0
            RowLayout {
                CoreCheckBox {
                    objectName: "cwTxAntenna" + (index + 1)
                    text: "Tx" + (index + 1)
                    checked: panel.antennaRevision >= 0 && panel.gui.txAntennas.get(index)
                    modified: panel.antennaRevision >= 0
                              && panel.gui.txAntennas.get(index) !== panel.device.txAntennas.get(index)
                    onToggled: {
                        panel.gui.txAntennas.set(index, checked)
                        ++panel.antennaRevision
                    }
                }
                Label {
                    objectName: "cwTxPower" + (index + 1)
                    text: panel.powerText(index)
                }
            }
        }
        ValueSlider {
            objectName: "cwDutyCycle"
            Layout.fillWidth: true
            label: "Duty Cycle [%]"
            decimals: 0
            stepSize: 1
            from: 0
            to: 100
            value: panel.gui ? panel.gui.params.dutyCycle : 0
            modified: panel.dutyCycleModified
            onMoved: panel.gui.params.dutyCycle = Math.round(value)
        }
    }
}
