import QtQuick 2.12
import Core 1.0

// Base of the standard mode's configuration panels: the edited and the
// applied configuration, the user's units, and the comparison behind the
// modified highlight.
ConfigurationGroupBox {
    id: panel

    property var view: typeof radarView !== "undefined" ? radarView : null
    readonly property var gui: view ? view.guiConfiguration : null
    readonly property var device: view ? view.deviceConfiguration : null
    readonly property bool replay: view ? view.isPlaybackActive : false
    readonly property var rangeUnit: coreView.userSettings.unitsConverter.rangeUnit
    readonly property var speedUnit: coreView.userSettings.unitsConverter.speedUnit

    // Floats that went through the board's rounding compare with a tolerance.
    function differs(a, b) {
        return Math.abs(a - b) > 1e-4 * Math.max(1, Math.abs(b))
    }

    function toRange(metres) { return rangeUnit.convertFromBase(metres) }
    function fromRange(value) { return rangeUnit.convertToBase(value) }
    function toSpeed(metresPerSecond) { return speedUnit.convertFromBase(metresPerSecond) }
    function fromSpeed(value) { return speedUnit.convertToBase(value) }
}
