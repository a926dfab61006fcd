import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import "../charts/ChartRules.js" as ChartRules

// Detection range of presence sensing, typed in the user's range unit and
// stored in metres.
FmcwPanel {
    id: panel
    objectName: "presenceSensingSettings"

    readonly property var presence: gui ? gui.presencesensing : null
    readonly property int decimals: Math.max(0, rangeUnit.precision)
    readonly property real low: Number(toRange(0.2).toFixed(decimals))
    readonly property real high: Number(toRange(gui ? gui.metrics.maxRangeM : 0).toFixed(decimals))
    readonly property string interval: "[" + low.toFixed(decimals) + " - " + high.toFixed(decimals) + "]"

    title: "Presence Sensing Settings"
    modified: minField.modified || maxField.modified

    function shown(metres) { return toRange(metres).toFixed(decimals) }

    function minError(text) {
        return ChartRules.presenceRangeError(text, low, high, interval, true, maxField.text)
    }
    function maxError(text) {
        return ChartRules.presenceRangeError(text, low, high, interval, false, minField.text)
    }

    // Stores an accepted field and shows the stored value in the unit.
    function store(field, isMinimum) {
        if (!field.valid || !presence)
            return
        var metres = fromRange(Number(field.text))
        if (isMinimum)
            presence.minDetectionRange = metres
        else
            presence.maxDetectionRange = metres
        field.text = shown(isMinimum ? presence.minDetectionRange : presence.maxDetectionRange)
    }

    function load() {
        if (!presence)
            return
        minField.text = shown(presence.minDetectionRange)
        maxField.text = shown(presence.maxDetectionRange)
    }

    onPresenceChanged: load()
    onRangeUnitChanged: load()
    Component.onCompleted: load()

    Connections {
        target: panel.presence
        function onMinDetectionRangeChanged() { minField.text = panel.shown(panel.presence.minDetectionRange) }
        function onMaxDetectionRangeChanged() { maxField.text = panel.shown(panel.presence.maxDetectionRange) }
    }

    GridLayout {
        width: parent.width
        columns: 3
        enabled: !panel.replay

        Label { text: "Min Detection Range:" }
        CoreTextField {
            id: minField
            objectName: "minDetectionRange"
            Layout.fillWidth: true
            // Reads the other field, so that changing one re-validates both.
            validate: panel.minError
            modified: panel.presence !== null && panel.device !== null
                      && panel.differs(panel.presence.minDetectionRange, panel.device.presencesensing.minDetectionRange)
            ToolTip.visible: hovered
            ToolTip.text: valid ? panel.interval : errorText
            onEditingFinished: panel.store(minField, true)
        }
        Label { text: panel.rangeUnit.label }

        Label { text: "Max Detection Range:" }
        CoreTextField {
            id: maxField
            objectName: "maxDetectionRange"
            Layout.fillWidth: true
            validate: panel.maxError
            modified: panel.presence !== null && panel.device !== null
                      && panel.differs(panel.presence.maxDetectionRange, panel.device.presencesensing.maxDetectionRange)
            ToolTip.visible: hovered
            ToolTip.text: valid ? panel.interval : errorText
            onEditingFinished: panel.store(maxField, false)
        }
        Label { text: panel.rangeUnit.label }
    }
}
