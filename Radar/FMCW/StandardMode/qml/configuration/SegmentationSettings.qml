import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0
import cpp.RadarConstants 1.0
import "../charts/ChartRules.js" as ChartRules

// Segmentation of the edited configuration: detection range in whole
// metres, the angular segments, and the tracker's levels.
FmcwPanel {
    id: panel
    objectName: "segmentationSettings"

    readonly property var segmentation: gui ? gui.segmentation : null
    readonly property var applied: device ? device.segmentation : null
    readonly property int rangeMaxM: ChartRules.segmentationRangeMax(gui ? gui.metrics.maxRangeM : 1)
    readonly property bool imperial: ChartRules.isImperialRangeUnit(rangeUnit.label)
    readonly property var segments: segmentation ? segmentation.segmentsDegrees : []
    readonly property var appliedSegments: applied ? applied.segmentsDegrees : []
    readonly property bool rangeModified: segmentation !== null && applied !== null
                                          && differs(segmentation.maxDetectionRangeM, applied.maxDetectionRangeM)
    readonly property bool segmentsModified: {
        if (segments.length !== appliedSegments.length)
            return true
        for (var i = 0; i < segments.length; ++i)
            if (differs(segments[i], appliedSegments[i]))
                return true
        return false
    }
    readonly property bool levelsModified: segmentation !== null && applied !== null
                                           && (segmentation.detectionSensitivity !== applied.detectionSensitivity
                                               || segmentation.staticTargetRemoval !== applied.staticTargetRemoval
                                               || segmentation.enableHysteresis !== applied.enableHysteresis)

    title: "Segmentation Settings"
    enabled: !replay
    modified: rangeModified || segmentsModified || levelsModified

    // A smaller maximum range pulls the detection range down with it.
    function clampRange() {
        if (segmentation && segmentation.maxDetectionRangeM > rangeMaxM)
            segmentation.maxDetectionRangeM = rangeMaxM
    }

    onRangeMaxMChanged: clampRange()
    Component.onCompleted: clampRange()

    ColumnLayout {
        width: parent.width
        spacing: 6

        // Moves in whole metres, shown in the user's unit.
        ValueSlider {
            objectName: "segmentationMaxRange"
            Layout.fillWidth: true
            label: "Max Range [" + panel.rangeUnit.label + "]"
            decimals: panel.imperial ? 3 : 0
            stepSize: panel.toRange(1)
            from: panel.toRange(1)
            to: panel.toRange(panel.rangeMaxM)
            value: panel.segmentation ? panel.toRange(panel.segmentation.maxDetectionRangeM) : panel.toRange(1)
            modified: panel.rangeModified
            onMoved: panel.segmentation.maxDetectionRangeM = Math.round(panel.fromRange(value))
        }
        Label {
            text: "Number of Segments"
            color: Style.textMuted
        }
        CoreComboBox {
            objectName: "segmentCount"
            model: [1, 2, 3]
            modified: panel.segments.length !== panel.appliedSegments.length
            currentIndex: Math.max(0, panel.segments.length - 1)
            onActivated: {
                panel.segmentation.setSegmentListSize(index + 1)
                currentIndex = Qt.binding(function () { return Math.max(0, panel.segments.length - 1) })
            }
        }
        Repeater {
            model: panel.segments.length
            ValueSlider {
                objectName: "segment" + (index + 1)
                Layout.fillWidth: true
                label: "Field of View S" + (index + 1) + " [°]"
                decimals: 0
                stepSize: 5
                from: 15
                to: 120 / panel.segments.length
                value: panel.segments[index]
                modified: index >= panel.appliedSegments.length
                          || panel.differs(panel.segments[index], panel.appliedSegments[index])
                onMoved: panel.segmentation.setSegment(index, value)
            }
        }
        LevelChoice {
            objectName: "detectionSensitivity"
            label: "Sensitivity:"
            value: panel.segmentation ? panel.segmentation.detectionSensitivity : RadarConstants.Med
            modified: panel.segmentation !== null && panel.applied !== null
                      && panel.segmentation.detectionSensitivity !== panel.applied.detectionSensitivity
            onChosen: panel.segmentation.detectionSensitivity = level
        }
        LevelChoice {
            objectName: "staticTargetRemoval"
            label: "Static Target Removal:"
            value: panel.segmentation ? panel.segmentation.staticTargetRemoval : RadarConstants.Med
            modified: panel.segmentation !== null && panel.applied !== null
                      && panel.segmentation.staticTargetRemoval !== panel.applied.staticTargetRemoval
            onChosen: panel.segmentation.staticTargetRemoval = level
        }
        Label {
            text: "Segment Hysteresis:"
            color: Style.textMuted
        }
        RowLayout {
            readonly property bool hysteresis: panel.segmentation ? panel.segmentation.enableHysteresis : false
            readonly property bool hysteresisModified: panel.segmentation !== null && panel.applied !== null
                                                       && panel.segmentation.enableHysteresis !== panel.applied.enableHysteresis
            CoreRadioButton {
                objectName: "hysteresisDisabled"
                text: "Disabled"
                autoExclusive: false
                checked: !parent.hysteresis
                modified: parent.hysteresisModified
                onClicked: {
                    panel.segmentation.enableHysteresis = false
                    checked = Qt.binding(function () { return !parent.hysteresis })
                }
            }
            CoreRadioButton {
                objectName: "hysteresisEnabled"
                text: "Enabled"
                autoExclusive: false
                checked: parent.hysteresis
                modified: parent.hysteresisModified
                onClicked: {
                    panel.segmentation.enableHysteresis = true
                    checked = Qt.binding(function () { return parent.hysteresis })
                }
            }
        }
    }
}
