import QtQuick 2.12
import QtQuick.Controls 2.12
import Core 1.0
import cpp.CoreConstants 1.0
import "ChartRules.js" as ChartRules

// Presence over the last 30 seconds: 1 while a person is inside the
// detection range, 0 otherwise; the newest point stays at the right edge.
DockingItem {
    id: presenceSensing
    objectName: "presenceSensingView"

    property var mainView: typeof radarView !== "undefined" ? radarView : null
    readonly property var deviceConfiguration: mainView ? mainView.deviceConfiguration : null
    readonly property bool optimal: deviceConfiguration ? deviceConfiguration.optimalAppConfig : true
    // The chart data as an object, for its lastPoint.
    property var chartDataObject: null
    property bool present: false
    property real xMax: 30

    title: "Presence Sensing"
    settingsVisible: false

    function init() {
        chart.chartData = mainView ? mainView.getChartData(CoreConstants.Chart.PresenceSensing) : null
        chartDataObject = mainView ? mainView.chartDataObject(CoreConstants.Chart.PresenceSensing) : null
        chart.seriesNames = ["Presence"]
        xMax = 30
        chart.refresh()
        chart.zoomFull()
    }

    // Reads the newest point; moves the window when the point has left it
    // or when a new acquisition started again at 0 s.
    function refresh() {
        if (!chartDataObject)
            return
        var point = chartDataObject.lastPoint
        present = point.y > 0
        xMax = ChartRules.presenceWindowMax(xMax, point.x)
        chart.refresh()
    }

    Label {
        id: heading
        objectName: "presenceTitle"
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter; topMargin: 4 }
        textFormat: Text.StyledText
        font.bold: true
        font.pixelSize: coreView.userSettings.viewCustomization.titleFontSize
        text: (presenceSensing.present ? "<font color=\"green\">Present</font>" : "<font color=\"red\">Absent</font>")
              + (presenceSensing.optimal ? "" : "<font color=\"red\"> (non-optimal config)</font>")
    }

    SeriesChart {
        id: chart
        objectName: "presenceChart"
        anchors { top: heading.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        title: ""
        xTitle: "Time [s]"
        yTitle: "Presence"
        xMin: presenceSensing.xMax - 30
        xMax: presenceSensing.xMax
        yMin: -0.25
        yMax: 1.25
        // The host counts labels, one more than the intervals.
        xTicks: ChartRules.presenceTickCount(width) + 1
        // Presence is binary: the axis names its two values.
        yLabels: [{ value: 0, text: "Absent" }, { value: 1, text: "Present" }]
        xDecimals: 0
        // The window is fixed: zooming would be undone at the next point.
        xZoomLimit: 30
        yZoomLimit: 1.5
        toolTips: false
        onXMaxChanged: zoomFull()
    }

    Connections {
        target: presenceSensing.mainView
        ignoreUnknownSignals: true
        function onChartsDataUpdated() { presenceSensing.refresh() }
    }
}
