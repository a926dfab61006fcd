import QtQuick 2.12
import Core 1.0
import cpp.CoreConstants 1.0
import "../windows"

// Time-domain chart: the raw samples of the selected chirps, one series per
// antenna signal, with chirp markers when the mode's chart data has them.
DockingItem {
    id: timeDomain

    // The mode's view; the standard view unless a mode sets its own.
    property var mainView: typeof radarView !== "undefined" ? radarView : null
    property var userSettings: mainView ? mainView.userSettings : null
    property var timeDomainSettings: userSettings ? userSettings.timeDomain : null
    property int precision: 2
    property var deviceConfiguration: mainView ? mainView.deviceConfiguration : null
    property int samplesPerChirp: deviceConfiguration && deviceConfiguration.parameters
                                  ? deviceConfiguration.parameters.numSamplesPerChirp : 0
    property int timeDomainChirpsDisplayedNum: userSettings ? userSettings.timeDomainChirpsDisplayedNum : 1
    property int chirpsPerFrame: deviceConfiguration && deviceConfiguration.parameters
                                 ? deviceConfiguration.parameters.numChirpsPerFrame : 0
    property var rxAntennas: deviceConfiguration && deviceConfiguration.metrics ? deviceConfiguration.metrics.rx : null
    property var txAntennas: deviceConfiguration && deviceConfiguration.metrics ? deviceConfiguration.metrics.tx : null
    property bool chirpsViewVisible: true
    property string axisYMinLimit: "0.0"
    property string axisYMaxLimit: "1.0"
    property string infoText: "ADC data is normalized to interval [0,1]"
    // The legend fills the top of the plot, and normalised samples sit in
    // its middle, so the info text goes to the bottom.
    property int infoVerticalAlignment: Text.AlignBottom
    property var model: null

    title: "Time Domain (chirps: " + (userSettings ? userSettings.timeDomainCurrentChirps : "1") + ")"

    property bool namedByModel: false

    function defaultAntennaLabels() {
        var names = []
        var tx = txAntennas ? txAntennas.getEnabled() : []
        var rx = rxAntennas ? rxAntennas.getEnabled() : []
        for (var t = 0; t < tx.length; ++t)
            for (var r = 0; r < rx.length; ++r)
                names.push("Tx" + tx[t] + "Rx" + rx[r])
        return names
    }

    function init(model) {
        timeDomain.model = model
        chart.chartData = mainView ? mainView.getChartData(CoreConstants.Chart.TimeDomain) : null
        namedByModel = model !== null && model !== undefined && typeof model.createAntennaLabels === "function"
        chart.seriesNames = namedByModel ? model.createAntennaLabels(txAntennas, rxAntennas) : defaultAntennaLabels()
        chart.refresh()
        chart.zoomFull()
    }

    onSettingsRequested: options.open()

    SeriesChart {
        id: chart
        anchors.fill: parent
        title: ""
        // A module that names the series gives their whole names.
        seriesPrefix: namedByModel ? "" : "Antenna "
        markerColor: "red"
        xTitle: "Samples"
        yTitle: "Normalized ADC Signal"
        xMin: 1
        xMax: Math.max(2, timeDomain.samplesPerChirp * timeDomain.timeDomainChirpsDisplayedNum)
        yMin: timeDomain.timeDomainSettings ? timeDomain.timeDomainSettings.axisYMin : 0.0
        yMax: timeDomain.timeDomainSettings ? timeDomain.timeDomainSettings.axisYMax : 1.0
        xTicks: 4
        yTicks: 4
        xDecimals: 0
        yDecimals: timeDomain.precision
        xZoomLimit: 4
        yZoomLimit: 0.00001
        infoText: timeDomain.infoText
        infoVerticalAlignment: timeDomain.infoVerticalAlignment
        toolTips: true
        onXMaxChanged: zoomFull()
    }

    TimeDomainOptions {
        id: options
        timeDomainSettings: timeDomain.timeDomainSettings
        userSettings: timeDomain.userSettings
        chirpsPerFrame: timeDomain.chirpsPerFrame
        chirpsViewVisible: timeDomain.chirpsViewVisible
        axisMinLimit: timeDomain.axisYMinLimit
        axisMaxLimit: timeDomain.axisYMaxLimit
        onTickSettingsChanged: chart.zoomFull()
    }

    Connections {
        target: timeDomain.mainView
        ignoreUnknownSignals: true
        function onChartsDataUpdated() { chart.refresh() }
        function onRadarConfigurationUpdated() { timeDomain.init(timeDomain.model) }
    }
}
