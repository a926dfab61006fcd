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

    ColumnLayout {
        spacing: 4

        Text {
            objectName: "deviceInfoDeviceNameLabel"
            font.pixelSize: 12
            color: "#545760"
            textFormat: Text.StyledText
            text: "<b>Device Name:</b> " + (panel.deviceInfo ? panel.deviceInfo.deviceName : "N/A")
        }
        Text {
            objectName: "deviceInfoFirmwareName"
            font.pixelSize: 12
            color: "#545760"
            textFormat: Text.StyledText
            text: "<b>Base Board:</b> " + (panel.deviceInfo ? panel.deviceInfo.deviceFirmwareName : "N/A")
        }
        Text {
            objectName: "deviceInfoMinRfFrequencyLabel"
            font.pixelSize: 12
            color: "#545760"
            textFormat: Text.StyledText
            text: "<b>Min RF Freq:</b> " + panel.frequencyText(panel.deviceInfo ? panel.deviceInfo.minRfFrequencyHz : 0)
        }
        Text {
            objectName: "deviceInfoMaxRfFrequencyLabel"
            font.pixelSize: 12
            color: "#545760"
            textFormat: Text.StyledText
            text: "<b>Max RF Freq:</b> " + panel.frequencyText(panel.deviceInfo ? panel.deviceInfo.maxRfFrequencyHz : 0)
        }
        Text {
            objectName: "deviceInfoTxAntennasLabel"
            font.pixelSize: 12
            color: "#545760"
            textFormat: Text.StyledText
            text: "<b># TX Antennas:</b> " + (panel.deviceInfo ? panel.deviceInfo.numTxAntennas : 0)
        }
        Text {
            objectName: "deviceInfoRxAntennasLabel"
            font.pixelSize: 12
            color: "#545760"
            textFormat: Text.StyledText
            text: "<b># RX Antennas:</b> " + (panel.deviceInfo ? panel.deviceInfo.numRxAntennas : 0)
        }
    }
}
