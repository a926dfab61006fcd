import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0
import cpp.RadarConstants 1.0

// Tx power, antennas (the chip's own panel) and receiver gain of the edited
// configuration.
FmcwPanel {
    id: panel
    objectName: "signalConfiguration"

    readonly property var metrics: gui ? gui.metrics : null
    readonly property var limits: gui ? gui.limits : null
    readonly property int radarType: view ? view.radarType : RadarConstants.Unknown
    readonly property var ifGains: [18, 23, 28, 30, 33, 35, 38, 40, 43, 45, 48, 50, 55, 60]
    readonly property bool powerModified: gui !== null && metrics.txPowerLevel !== device.metrics.txPowerLevel
    readonly property bool gainModified: gui !== null && metrics.ifGainDB !== device.metrics.ifGainDB

    title: "Signal Configuration"
    enabled: !replay
    modified: powerModified || gainModified

    function antennaPanel(type) {
        if (type === RadarConstants.ZR4330)
            return antenna4330
        if (type === RadarConstants.ZR4311P)
            return antenna4311
        if (type === RadarConstants.Unknown)
            return null
        return antenna4310
    }

    ColumnLayout {
        width: parent.width
        spacing: 6

        ValueSlider {
            objectName: "txPower"
            Layout.fillWidth: true
            label: "Tx Power"
            decimals: 0
            stepSize: 1
            from: panel.limits ? panel.limits.txPowerLevelMin : 0
            to: panel.limits ? panel.limits.txPowerLevelMax : 0
            value: panel.metrics ? panel.metrics.txPowerLevel : 0
            modified: panel.powerModified
            onMoved: panel.metrics.txPowerLevel = Math.round(value)
        }
        Label {
            text: "Antenna Configuration:"
            color: Style.textMuted
        }
        Loader {
            objectName: "antennaPanelLoader"
            sourceComponent: panel.antennaPanel(panel.radarType)
        }
        Label {
            text: "Receiver IF Gain"
            color: Style.textMuted
        }
        RowLayout {
            CoreComboBox {
                objectName: "ifGain"
                model: panel.ifGains
                modified: panel.gainModified
                currentIndex: panel.metrics ? panel.ifGains.indexOf(panel.metrics.ifGainDB) : -1
                onActivated: {
                    panel.metrics.ifGainDB = panel.ifGains[index]
                    currentIndex = Qt.binding(function () {
                        return panel.metrics ? panel.ifGains.indexOf(panel.metrics.ifGainDB) : -1
                    })
                }
            }
            Label { text: "[dB]" }
        }
    }

    Component {
        id: antenna4330
        Antenna4330Configuration { view: panel.view }
    }
    Component {
        id: antenna4310
        Antenna4310Configuration { view: panel.view }
    }
    Component {
        id: antenna4311
        Antenna4311Configuration { view: panel.view }
    }
}
