import QtQuick 2.12
import QtQuick.Controls 2.12
import Core 1.0
import cpp.CoreConstants 1.0
import PolarChart 1.0
import "ChartRules.js" as ChartRules

// The segmentation result: the angular segments (filled while occupied) and
// the tracked targets on a polar chart.
DockingItem {
    id: segmentation
    objectName: "segmentationView"

    property var mainView: typeof radarView !== "undefined" ? radarView : null
    readonly property var deviceConfiguration: mainView ? mainView.deviceConfiguration : null
    readonly property bool optimal: deviceConfiguration ? deviceConfiguration.optimalAppConfig : true
    readonly property real rangeM: deviceConfiguration ? deviceConfiguration.segmentation.maxDetectionRangeM : 1
    readonly property var rangeUnit: coreView.userSettings.unitsConverter.rangeUnit
    readonly property var customization: coreView.userSettings.viewCustomization
    readonly property bool imperial: ChartRules.isImperialRangeUnit(rangeUnit.label)
    property int pixelRadius: 0

    title: "Segmentation"
    settingsVisible: false

    function init() {
        if (mainView)
            mainView.setDataForPolarChart(CoreConstants.Chart.Segmentation, chart)
        configureChart()
    }

    // The chart's properties have no change signals, so they are written
    // whenever one of their sources changes.
    function configureChart() {
        chart.distanceMax = rangeM
        chart.distanceTicks = ChartRules.distanceTicks(pixelRadius, rangeM, rangeUnit.label)
        chart.axisLabel = "Range [" + rangeUnit.label + "]"
        chart.axisLabelFont = Qt.font({ "pixelSize": customization.axisTitleFontSize })
        chart.axisTickFont = Qt.font({ "pixelSize": customization.axisTickFontSize })
        chart.legendFont = Qt.font({ "pixelSize": customization.legendFontSize })
        chart.unitFactor = rangeUnit.factor
        chart.unitPrecision = imperial ? 3 : Math.max(0, rangeUnit.precision - 2)
        chart.update()
    }

    function toggleTargets() {
        chart.targetsVisible = !chart.targetsVisible
        chart.update()
    }

    onRangeMChanged: configureChart()
    onRangeUnitChanged: configureChart()
    onPixelRadiusChanged: configureChart()

    Label {
        id: heading
        objectName: "segmentationTitle"
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter; topMargin: 4 }
        textFormat: Text.StyledText
        font.bold: true
        font.pixelSize: segmentation.customization.titleFontSize
        text: "Segmentation " + (segmentation.optimal ? "" : "<font color=\"red\"> (non-optimal config)</font>")
    }

    PolarChart {
        id: chart
        objectName: "segmentationChart"
        anchors { top: heading.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 8 }
        antialiasing: true
        onPixelRadiusChanged: segmentation.pixelRadius = pixelRadius
    }

    Shortcut {
        sequence: "Shift+T"
        onActivated: segmentation.toggleTargets()
    }

    Connections {
        target: segmentation.rangeUnit
        function onUnitLabelChanged() { segmentation.configureChart() }
        function onUnitFactorChanged() { segmentation.configureChart() }
        function onUnitPrecisionChanged() { segmentation.configureChart() }
    }
    Connections {
        target: segmentation.customization
        function onAxisTitleFontSizeChanged() { segmentation.configureChart() }
        function onAxisTickFontSizeChanged() { segmentation.configureChart() }
        function onLegendFontSizeChanged() { segmentation.configureChart() }
    }
}
