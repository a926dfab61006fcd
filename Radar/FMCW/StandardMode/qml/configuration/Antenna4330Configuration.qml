import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0

// Antennas of the ZR4330: two Tx and four Rx. Both Tx selected switch the
// edited configuration to time-division MIMO.
AntennaPanel {
    id: panel
    objectName: "antenna4330Configuration"

    readonly property var parameters: gui ? gui.parameters : null
    readonly property bool mimo: parameters !== null && parameters.mimoMode === "tdm"
    readonly property bool deviceTx1: revision >= 0 && device !== null && device.metrics.tx.get(0)
    readonly property bool deviceTx2: revision >= 0 && device !== null && device.metrics.tx.get(1)

    // The user's Tx choice; the last Tx antenna stays on. Both on switch
    // the edited configuration to time-division MIMO.
    function setTx(index, value) {
        if (!tx || !parameters)
            return
        if (value || tx.getNumberOfEnabled() > 1)
            tx.set(index, value)
        parameters.mimoMode = tx.getNumberOfEnabled() > 1 ? "tdm" : "off"
        ++revision
    }

    GridLayout {
        columns: 2
        CoreCheckBox {
            objectName: "tx1"
            text: "Tx1"
            checked: panel.txOn(0)
            modified: panel.txModified(0)
            onToggled: panel.setTx(0, checked)
        }
        Label {
            objectName: "tx1Power"
            text: panel.deviceTx1 ? panel.powerText(0) : "P: N/A"
        }
        CoreCheckBox {
            objectName: "tx2"
            text: "Tx2"
            checked: panel.txOn(1)
            modified: panel.txModified(1)
            onToggled: panel.setTx(1, checked)
        }
        Label {
            objectName: "tx2Power"
            text: panel.deviceTx2 ? panel.powerText(panel.deviceTx1 ? 1 : 0) : "P: N/A"
        }
        Label {
            objectName: "mimoMode"
            Layout.columnSpan: 2
            visible: panel.mimo
            text: "MIMO Mode: ON"
        }
        Repeater {
            model: 4
            CoreCheckBox {
                objectName: "rx" + (index + 1)
                text: "Rx" + (index + 1)
                checked: panel.rxOn(index)
                modified: panel.rxModified(index)
                onToggled: panel.setRx(index, checked)
            }
        }
    }
}
