import QtQuick 2.12
import QtQuick.Controls 2.12

// Base of the antenna panels: the edited and the applied antenna sets, and
// the measured Tx powers. The check boxes read the sets through `revision`,
// which every change of a set bumps.
Item {
    id: panel

    property var view: typeof radarView !== "undefined" ? radarView : null
    readonly property var gui: view ? view.guiConfiguration : null
    readonly property var device: view ? view.deviceConfiguration : null
    readonly property var rx: gui ? gui.metrics.rx : null
    readonly property var tx: gui ? gui.metrics.tx : null
    readonly property var powers: gui ? gui.deviceInfo.deviceTxPower : []
    property int revision: 0

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height

    function rxOn(index) { return revision >= 0 && rx !== null && rx.get(index) }
    function txOn(index) { return revision >= 0 && tx !== null && tx.get(index) }
    function rxModified(index) { return rxOn(index) !== (device !== null && device.metrics.rx.get(index)) }
    function txModified(index) { return txOn(index) !== (device !== null && device.metrics.tx.get(index)) }

    // The user's Rx choice; the set keeps at least one antenna.
    function setRx(index, value) {
        if (rx)
            rx.set(index, value)
        ++revision
    }

    function powerText(position) {
        if (!powers || position < 0 || position >= powers.length)
            return "P: N/A"
        return "P: " + Number(powers[position]).toFixed(3) + " [dBm]"
    }

    Connections {
        target: panel.rx
        function onAntennasChanged() { ++panel.revision }
    }
    Connections {
        target: panel.tx
        function onAntennasChanged() { ++panel.revision }
    }
    Connections {
        target: panel.device ? panel.device.metrics.rx : null
        function onAntennasChanged() { ++panel.revision }
    }
    Connections {
        target: panel.device ? panel.device.metrics.tx : null
        function onAntennasChanged() { ++panel.revision }
    }
}
