import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0

// Pulse settings of the GUI copy: Tx power, analog baseband gain and the
// antenna pair. Each control is marked while it differs from the device copy.
ConfigurationGroupBox {
    id: panel

    property var guiConfig: typeof ZD52SView !== "undefined" && ZD52SView ? ZD52SView.guiConfiguration : null
    property var deviceConfig: typeof ZD52SView !== "undefined" && ZD52SView ? ZD52SView.deviceConfiguration : null

    readonly property var guiPulse: guiConfig ? guiConfig.pulseConfigParams : null
    readonly property var devicePulse: deviceConfig ? deviceConfig.pulseConfigParams : null
    readonly property var limits: guiConfig ? guiConfig.limits : null

    // Entries of the gain chooser: the leading number is the gain factor the
    // board takes.
    readonly property var gainEntries: ["3 / 10dB", "6 / 16dB", "12 / 22dB", "24 / 28dB", "48 / 34dB",
                                        "96 / 40dB", "192 / 46dB", "384 / 52dB"]

    // 0 or 1 for the pair enabled in both antenna sets, -1 for none; kept
    // up to date by the Connections below.
    property int guiChannel: -1
    property int deviceChannel: -1

    title: "Pulse Configuration"
    modified: txPowerSlider.modified || gainChooser.modified || guiChannel !== deviceChannel

    function gainOf(index) {
        return parseInt(gainEntries[index])
    }
    function gainIndex(gain) {
        for (var i = 0; i < gainEntries.length; ++i) {
            if (gainOf(i) === gain)
                return i
        }
        return -1
    }
    function channelOf(pulse) {
        if (!pulse)
            return -1
        var tx = pulse.txAntennas.getEnabled()
        var rx = pulse.rxAntennas.getEnabled()
        for (var c = 0; c < 2; ++c) {
            if (tx.indexOf(c + 1) >= 0 && rx.indexOf(c + 1) >= 0)
                return c
        }
        return -1
    }
    // The buttons follow the Tx set while both sets enable an antenna.
    function followTxAntennas() {
        guiChannel = channelOf(guiPulse)
        if (!guiPulse || guiPulse.rxAntennas.numberOfEnabled === 0 || guiPulse.txAntennas.numberOfEnabled === 0)
            return
        var first = guiPulse.txAntennas.getEnabled().indexOf(1) >= 0
        channel1Button.checked = first
        channel2Button.checked = !first
    }
    function select(channel) {
        if (guiPulse)
            guiPulse.setChannel(channel)
        followTxAntennas()
    }

    Component.onCompleted: {
        followTxAntennas()
        deviceChannel = channelOf(devicePulse)
    }
    onGuiPulseChanged: followTxAntennas()
    onDevicePulseChanged: deviceChannel = channelOf(devicePulse)

    Connections {
        target: panel.guiPulse ? panel.guiPulse.txAntennas : null
        function onAntennasChanged() { panel.followTxAntennas() }
    }
    Connections {
        target: panel.guiPulse ? panel.guiPulse.rxAntennas : null
        function onAntennasChanged() { panel.guiChannel = panel.channelOf(panel.guiPulse) }
    }
    Connections {
        target: panel.devicePulse ? panel.devicePulse.txAntennas : null
        function onAntennasChanged() { panel.deviceChannel = panel.channelOf(panel.devicePulse) }
    }
    Connections {
        target: panel.devicePulse ? panel.devicePulse.rxAntennas : null
        function onAntennasChanged() { panel.deviceChannel = panel.channelOf(panel.devicePulse) }
    }

    ColumnLayout {
        width: parent.width
        spacing: 8

        ValueSlider {
            id: txPowerSlider
            objectName: "zd52TxPowerSlider"
            Layout.fillWidth: true
            label: "TX Power"
            from: panel.limits ? panel.limits.minTxPowerLevel : 0
            to: panel.limits ? panel.limits.maxTxPowerLevel : 0
            stepSize: 1
            value: panel.guiPulse ? panel.guiPulse.txPowerLevel : 0
            modified: panel.guiPulse && panel.devicePulse
                      ? panel.guiPulse.txPowerLevel !== panel.devicePulse.txPowerLevel : false
            onMoved: {
                if (panel.guiPulse)
                    panel.guiPulse.txPowerLevel = Math.round(value)
                // The slider wrote its own value; follow the GUI copy again.
                txPowerSlider.value = Qt.binding(function() {
                    return panel.guiPulse ? panel.guiPulse.txPowerLevel : 0
                })
            }
        }

        Label {
            text: "Analog Baseband Gain"
        }
        CoreComboBox {
            id: gainChooser
            objectName: "zd52GainChooser"
            Layout.fillWidth: true
            model: panel.gainEntries
            currentIndex: panel.guiPulse ? panel.gainIndex(panel.guiPulse.abbGain) : -1
            modified: panel.guiPulse && panel.devicePulse
                      ? panel.guiPulse.abbGain !== panel.devicePulse.abbGain : false
            onActivated: {
                if (panel.guiPulse)
                    panel.guiPulse.abbGain = panel.gainOf(index)
                gainChooser.currentIndex = Qt.binding(function() {
                    return panel.guiPulse ? panel.gainIndex(panel.guiPulse.abbGain) : -1
                })
            }
        }

        Label {
            text: "Channel Selection:"
        }
        RowLayout {
            spacing: 12
            CoreRadioButton {
                id: channel1Button
                objectName: "zd52Channel1Button"
                text: "Tx1Rx1"
                modified: panel.guiChannel !== panel.deviceChannel
                onClicked: panel.select(0)
            }
            CoreRadioButton {
                id: channel2Button
                objectName: "zd52Channel2Button"
                text: "Tx2Rx2"
                modified: panel.guiChannel !== panel.deviceChannel
                onClicked: panel.select(1)
            }
        }
    }
}
