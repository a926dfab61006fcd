import QtQuick 2.12
import QtQuick.Controls 2.12
import Core 1.0
import Radar 1.0
import "ChartRules.js" as ChartRules
import "../windows"

// The range-Doppler map of one Tx/Rx pair: range over radial speed, with
// the colour legend and a context menu for the threshold and the source.
DockingItem {
    id: rangeDoppler
    objectName: "rangeDopplerView"

    property var mainView: typeof radarView !== "undefined" ? radarView : null
    readonly property var deviceConfiguration: mainView ? mainView.deviceConfiguration : null
    readonly property var settings: mainView && mainView.userSettings ? mainView.userSettings.rangeDoppler : null
    readonly property int threshold: settings ? settings.colorThreshold : -90
    readonly property var rangeUnit: coreView.userSettings.unitsConverter.rangeUnit
    readonly property var speedUnit: coreView.userSettings.unitsConverter.speedUnit
    // The axes of the map shown: those of the applied configuration, which
    // the frames and the map were made with, also while edits are pending.
    readonly property var rangeAxis: deviceConfiguration ? deviceConfiguration.dopplerRangeAxis : null
    readonly property var speedAxis: deviceConfiguration ? deviceConfiguration.dopplerSpeedAxis : null
    readonly property var txAntennas: deviceConfiguration ? deviceConfiguration.metrics.tx : null
    readonly property var rxAntennas: deviceConfiguration ? deviceConfiguration.metrics.rx : null
    readonly property var thresholds: {
        var values = []
        for (var v = -50; v >= -120; v -= 5)
            values.push(v)
        return values
    }
    // (tx, rx) antenna numbers of the source menu, tx-major.
    property var sources: []
    property var legendMarks: []

    title: "Range Doppler"

    function init() {
        image.data = mainView ? mainView.getRangeDopplerChartData() : null
        rebuildLegend()
        rebuildSources()
        image.update()
    }

    function rebuildLegend() {
        legendMarks = ChartRules.legendMarks(threshold, legend.height)
    }

    function rebuildSources() {
        var pairs = []
        var tx = txAntennas ? txAntennas.getEnabled() : []
        var rx = rxAntennas ? rxAntennas.getEnabled() : []
        for (var t = 0; t < tx.length; ++t)
            for (var r = 0; r < rx.length; ++r)
                pairs.push({ "tx": tx[t], "rx": rx[r] })
        sources = pairs
    }

    function isCurrentSource(tx, rx) {
        return settings !== null && settings.currentTxIndex === tx - 1 && settings.currentRxIndex === rx - 1
    }

    function chooseSource(tx, rx) {
        if (!settings)
            return
        if (isCurrentSource(tx, rx)) {
            settings.switchToAnotherAntenna()
            return
        }
        settings.currentRxIndex = rx - 1
        settings.currentTxIndex = tx - 1
    }

    function chooseThreshold(value) {
        if (!settings || value === settings.colorThreshold)
            return
        settings.colorThreshold = value
        if (mainView)
            mainView.applyRangeDopplerMapConfigurationRuntime()
    }

    function rangeLabel(fraction) {
        if (!rangeAxis)
            return ""
        var value = rangeAxis.max - fraction * (rangeAxis.max - rangeAxis.min)
        return rangeUnit.convertFromBase(value).toFixed(rangeUnit.precision)
    }

    function speedLabel(fraction) {
        if (!speedAxis)
            return ""
        return speedUnit.convertFromBase(fraction * speedAxis.max).toFixed(speedUnit.precision)
    }

    onThresholdChanged: rebuildLegend()
    onSettingsRequested: options.open()

    Label {
        id: heading
        objectName: "rangeDopplerTitle"
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter; topMargin: 4 }
        font.bold: true
        font.pixelSize: coreView.userSettings.viewCustomization.titleFontSize
        text: "Range Doppler (Tx" + (rangeDoppler.settings ? rangeDoppler.settings.currentTxIndex + 1 : 1)
              + "Rx" + (rangeDoppler.settings ? rangeDoppler.settings.currentRxIndex + 1 : 1) + ")"
    }

    Label {
        id: yTitle
        anchors { left: parent.left; verticalCenter: plotArea.verticalCenter }
        width: 20
        rotation: -90
        horizontalAlignment: Text.AlignHCenter
        text: "Range [" + rangeDoppler.rangeUnit.label + "]"
        font.pixelSize: coreView.userSettings.viewCustomization.axisTitleFontSize
    }

    Item {
        id: plotArea
        anchors {
            top: heading.bottom; bottom: xTitle.top; left: parent.left; right: legend.left
            topMargin: 12; bottomMargin: 24; leftMargin: 78; rightMargin: 16
        }

        PixmapImage {
            id: image
            objectName: "rangeDopplerImage"
            anchors.fill: parent
            // Gaussian blur of radius 8 display pixels at every map and item size.
            blurRadius: 8
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.color: "#808080"
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: contextMenu.popup()
        }

        Repeater {
            model: 11
            Label {
                x: -width - 6
                y: plotArea.height * index / 10 - height / 2
                text: rangeDoppler.rangeLabel(index / 10)
                font.pixelSize: coreView.userSettings.viewCustomization.axisTickFontSize
            }
        }
        Repeater {
            model: 9
            Label {
                x: plotArea.width * index / 8 - width / 2
                y: plotArea.height + 4
                text: rangeDoppler.speedLabel(index / 4 - 1)
                font.pixelSize: coreView.userSettings.viewCustomization.axisTickFontSize
            }
        }
    }

    Label {
        id: xTitle
        anchors { bottom: parent.bottom; horizontalCenter: plotArea.horizontalCenter; bottomMargin: 4 }
        text: "Target Radial Velocity [" + rangeDoppler.speedUnit.label + "]"
        font.pixelSize: coreView.userSettings.viewCustomization.axisTitleFontSize
    }

    GradientLegend {
        id: legend
        objectName: "rangeDopplerLegend"
        anchors { top: plotArea.top; bottom: plotArea.bottom; right: parent.right; rightMargin: 4 }
        width: 90
        title: "[dBFS]"
        minimum: rangeDoppler.threshold
        maximum: 0
        marks: rangeDoppler.legendMarks
        // The image's strongest colour (#800000) belongs at 0 dB, the top
        // of the host's legend, whose positions count from the bottom.
        stops: {
            var colours = ["#800000", "#a90000", "#d20000", "#fb0000", "#ff2400", "#ff4c00", "#ff7500", "#ff9e00",
                           "#ffc700", "#ffef00", "#070707"]
            var list = []
            for (var i = 0; i < colours.length; ++i)
                list.push({ "position": 1.0 - i / 10, "color": colours[i] })
            return list
        }
        onHeightChanged: rangeDoppler.rebuildLegend()
    }

    Menu {
        id: contextMenu
        objectName: "rangeDopplerMenu"
        MenuItem {
            text: "Settings"
            onTriggered: options.open()
        }
        Menu {
            id: thresholdMenu
            objectName: "rangeDopplerThresholdMenu"
            title: "Threshold"
            Instantiator {
                model: rangeDoppler.thresholds
                delegate: MenuItem {
                    text: modelData + "dB"
                    checkable: true
                    checked: modelData === rangeDoppler.threshold
                    onTriggered: {
                        rangeDoppler.chooseThreshold(modelData)
                        checked = Qt.binding(function () { return modelData === rangeDoppler.threshold })
                    }
                }
                onObjectAdded: thresholdMenu.insertItem(index, object)
                onObjectRemoved: thresholdMenu.removeItem(object)
            }
        }
        Menu {
            id: sourceMenu
            objectName: "rangeDopplerSourceMenu"
            title: "Source"
            Instantiator {
                model: rangeDoppler.sources
                delegate: MenuItem {
                    readonly property bool current: rangeDoppler.isCurrentSource(modelData.tx, modelData.rx)
                    text: "Antenna Tx" + modelData.tx + "Rx" + modelData.rx
                    checkable: true
                    checked: current
                    font.bold: current
                    onTriggered: {
                        rangeDoppler.chooseSource(modelData.tx, modelData.rx)
                        checked = Qt.binding(function () { return current })
                    }
                }
                onObjectAdded: sourceMenu.insertItem(index, object)
                onObjectRemoved: sourceMenu.removeItem(object)
            }
        }
    }

    RangeDopplerOptions {
        id: options
        mainView: rangeDoppler.mainView
        settings: rangeDoppler.settings
    }

    Connections {
        target: rangeDoppler.mainView
        ignoreUnknownSignals: true
        function onChartsDataUpdated() {
            if (rangeDoppler.visible)
                image.update()
        }
        function onPlaybackActiveChanged() { rangeDoppler.rebuildSources() }
    }
    Connections {
        target: rangeDoppler.txAntennas
        function onAntennasChanged() { rangeDoppler.rebuildSources() }
    }
    Connections {
        target: rangeDoppler.rxAntennas
        function onAntennasChanged() { rangeDoppler.rebuildSources() }
    }
}
