import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import cpp.RadarConstants 1.0

// Antennas of the ZR4310, laid out as on the chip: Rx2, Tx1 and Rx3 in the
// first row, Rx1 below; the single Tx is always on.
AntennaPanel {
    id: panel
    objectName: "antenna4310Configuration"

    enabled: !(device && device.application === RadarConstants.Segmentation)

    GridLayout {
        columns: 3
        CoreCheckBox {
            objectName: "rx2"
            text: "Rx2"
            checked: panel.rxOn(1)
            modified: panel.rxModified(1)
            onToggled: panel.setRx(1, checked)
        }
        ColumnLayout {
            spacing: 0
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
        }
        CoreCheckBox {
            objectName: "rx3"
            text: "Rx3"
            checked: panel.rxOn(2)
            modified: panel.rxModified(2)
            onToggled: panel.setRx(2, checked)
        }
        CoreCheckBox {
            objectName: "rx1"
            text: "Rx1"
            checked: panel.rxOn(0)
            modified: panel.rxModified(0)
            onToggled: panel.setRx(0, checked)
        }
    }
}
