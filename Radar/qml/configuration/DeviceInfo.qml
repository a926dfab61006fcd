import QtQuick 2.12
import QtQuick.Layouts 1.12
import Core 1.0

// What the connected board reports about itself.
ConfigurationGroupBox {
    id: panel

    property var deviceInfo: typeof radarView !== "undefined" && radarView && radarView.deviceConfiguration
                             ? radarView.deviceConfiguration.deviceInfo : null

    title: "Device Info"

    function frequencyText(hz) {
        return (hz / gigaPrefixDecimal).toFixed(2) + " [GHz]"
    }

    // One line of the panel; a long text wraps within the panel's width
    // instead of running out of it.
    component InfoLine: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: "#545760"
        textFormat: Text.StyledText
    }

    ColumnLayout {
        width: parent.width
        spacing: 4

        InfoLine {
            objectName: "deviceInfoDeviceNameLabel"
            text: "<b>Device Name:</b> " + (panel.deviceInfo ? panel.deviceInfo.deviceName : "N/A")
        }
        InfoLine {
            objectName: "deviceInfoFirmwareName"
            text: "<b>Base Board:</b> " + (panel.deviceInfo ? panel.deviceInfo.deviceFirmwareName : "N/A")
        }
        InfoLine {
            objectName: "deviceInfoMinRfFrequencyLabel"
            text: "<b>Min RF Freq:</b> " + panel.frequencyText(panel.deviceInfo ? panel.deviceInfo.minRfFrequencyHz : 0)
        }
        InfoLine {
            objectName: "deviceInfoMaxRfFrequencyLabel"
            text: "<b>Max RF Freq:</b> " + panel.frequencyText(panel.deviceInfo ? panel.deviceInfo.maxRfFrequencyHz : 0)
        }
        InfoLine {
            objectName: "deviceInfoTxAntennasLabel"
            text: "<b># TX Antennas:</b> " + (panel.deviceInfo ? panel.deviceInfo.numTxAntennas : 0)
        }
        InfoLine {
            objectName: "deviceInfoRxAntennasLabel"
            text: "<b># RX Antennas:</b> " + (panel.deviceInfo ? panel.deviceInfo.numRxAntennas : 0)
        }
    }
}
