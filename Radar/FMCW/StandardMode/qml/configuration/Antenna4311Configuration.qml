import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import cpp.RadarConstants 1.0

// Antennas of the ZR4311P: one Tx, one Rx, both always on.
AntennaPanel {
    id: panel
    objectName: "antenna4311Configuration"

    enabled: !(device && device.application === RadarConstants.Segmentation)

    GridLayout {
        columns: 2
        CoreCheckBox {
            objectName: "tx1"
            text: "Tx1"
            enabled: false
            checked: panel.txOn(0)
        }
        Label {
            objectName: "tx1Power"
            text: panel.powerText(0)
        }
        CoreCheckBox {
            objectName: "rx1"
            text: "Rx1"
            enabled: false
            checked: panel.rxOn(0)
        }
    }
}
