import QtQuick 2.12
import QtQuick.Controls 2.12
import Core.Private 1.0

// A line chart fed by an ISeriesChartData (a mode's getChartData).
Item {
    id: root
    property var chartData: null
    property var seriesNames: []
    property string seriesPrefix
    property color markerColor: "red"
    property var colors: coreView.userSettings.viewCustomization.signalColors
    property int lineWidth: coreView.userSettings.viewCustomization.lineWidth
    property bool polygon: false
    property string title
    property string xTitle
    property string yTitle
    property real xMin: 0
    property real xMax: 1
    property real yMin: 0
    property real yMax: 1
    property int xTicks: 5
    property int yTicks: 5
    property int xDecimals: 0
    property int yDecimals: 2
    // Named y values ({value, text}) shown instead of yTicks numbers.
    property var yLabels: []
    property real xZoomLimit: 0
    property real xScale: 1
    property real yZoomLimit: 0
    property string infoText
    property int infoAlignment: Text.AlignLeft
    // Top or bottom of the plot area; the legend lies at its top right.
    property int infoVerticalAlignment: Text.AlignTop
    property bool toolTips: true
    readonly property int seriesCount: plot.seriesCount
    signal rangeChanged()

    function refresh() { plot.refresh() }
    function zoomFull() { plot.zoomFull() }
    function pointCount(series) { return plot.pointCount(series) }
    function valueAt(x, y) { return plot.valueAt(x, y) }
    function yTickLabels() { return plot.yTickLabels() }

    SeriesPlot {
        id: plot
        objectName: "seriesPlot"
        anchors.fill: parent
        chartData: root.chartData
        seriesNames: root.seriesNames
        seriesPrefix: root.seriesPrefix
        markerColor: root.markerColor
        colors: root.colors
        lineWidth: root.lineWidth
        polygon: root.polygon
        title: root.title
        xTitle: root.xTitle
        yTitle: root.yTitle
        xMin: root.xMin
        xMax: root.xMax
        yMin: root.yMin
        yMax: root.yMax
        xTicks: root.xTicks
        yTicks: root.yTicks
        xDecimals: root.xDecimals
        yDecimals: root.yDecimals
        yLabels: root.yLabels
        xZoomLimit: root.xZoomLimit
        xScale: root.xScale
        yZoomLimit: root.yZoomLimit
        titleFontSize: coreView.userSettings.viewCustomization.titleFontSize
        axisTitleFontSize: coreView.userSettings.viewCustomization.axisTitleFontSize
        axisTickFontSize: coreView.userSettings.viewCustomization.axisTickFontSize
        legendFontSize: coreView.userSettings.viewCustomization.legendFontSize
        onRangeChanged: root.rangeChanged()
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: root.toolTips
        property point last
        onWheel: plot.zoom(wheel.angleDelta.y > 0 ? 0.8 : 1.25, wheel.x, wheel.y)
        onPressed: last = Qt.point(mouse.x, mouse.y)
        onPositionChanged: {
            if (pressed) {
                plot.pan(mouse.x - last.x, mouse.y - last.y)
                last = Qt.point(mouse.x, mouse.y)
            }
            tip.text = plot.valueAt(mouse.x, mouse.y)
        }
        onDoubleClicked: plot.zoomFull()
        ToolTip {
            id: tip
            visible: root.toolTips && mouse.containsMouse && text !== ""
            delay: 300
        }
    }
    // The info text would cover the data drawn under it: it lives behind a
    // mark beside the title, shown whole while the pointer rests on the mark
    // and kept open by a click.
    Rectangle {
        id: infoMark
        objectName: "chartInfo"
        readonly property string infoText: root.infoText
        readonly property bool shown: infoTip.visible
        visible: root.infoText !== ""
        x: plot.plotArea.x
        y: Math.max(0, (plot.plotArea.y - height) / 2)
        width: 18
        height: 18
        radius: 9
        color: "transparent"
        border.color: "#545760"
        Text {
            anchors.centerIn: parent
            text: "i"
            font.pixelSize: 12
            font.bold: true
            color: "#545760"
        }
        MouseArea {
            id: infoHover
            anchors.fill: parent
            anchors.margins: -4
            hoverEnabled: true
            property bool pinned: false
            onClicked: pinned = !pinned
        }
        ToolTip {
            id: infoTip
            visible: infoHover.pinned || infoHover.containsMouse
            text: root.infoText
            delay: 0
            timeout: -1
        }
    }
}
