import QtQuick 2.12
import Core 1.0
import cpp.CoreConstants 1.0
import "../windows"

// Frequency-domain chart: the magnitude spectrum of every antenna signal.
DockingItem {
    id: frequencyDomain

    property var mainView: typeof radarView !== "undefined" ? radarView : null
    property var rangeSpectrum: mainView && mainView.userSettings ? mainView.userSettings.rangeSpectrum : null
    property var xAxis: mainView && mainView.guiConfiguration ? mainView.guiConfiguration.frequencyDomainAxis : null
    // The spectra's x values are metres; the axis shows them in the user's
    // range unit. Modes whose x axis is no range set `unit` to null and
    // their own `xTitle`.
    property var unit: coreView.userSettings.unitsConverter.rangeUnit
    property string unitLabel: unit ? unit.label : "m"
    property int unitPrecision: unit ? unit.precision : 2
    readonly property real unitFactor: unit ? unit.factor : 1
    property string xTitle: "Range [" + unitLabel + "]"
    property int samplesPerChirp: 0
    // The inner chart's title and its smallest zoomed x span, for modes
    // whose x axis is not a range.
    property string chartTitle: "Range Spectrum"
    // What the spectrum is computed from; modes with other input data say so.
    property string infoText: "Real input data (I channel only) based FFT. Only the first chirp is used for FFT "
                              + "calculation.\n"
                              + "Absolute amplitude FFT Spectrum (only positive frequencies half) is the output "
                              + "shown in the plot.\n"
                              + "User can configure FFT calculation parameter from context menu, e.g.\n"
                              + "a. FFT Size (with / without Zero Padding)\n"
                              + "b. FFT windowing type\n"
                              + "c. Signal mean removal\n"
                              + "d. Linear scaling"
    property real xZoomLimit: 0.005
    property var rxAntennas: mainView && mainView.deviceConfiguration && mainView.deviceConfiguration.metrics
                             ? mainView.deviceConfiguration.metrics.rx : null
    property var txAntennas: mainView && mainView.deviceConfiguration && mainView.deviceConfiguration.metrics
                             ? mainView.deviceConfiguration.metrics.tx : null
    property var model: null
    readonly property bool linear: rangeSpectrum ? rangeSpectrum.isLinearFftMagnitude : false

    title: "Frequency Domain"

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
        frequencyDomain.model = model
        chart.chartData = mainView ? mainView.getChartData(CoreConstants.Chart.FrequencyDomain) : null
        namedByModel = model !== null && model !== undefined && typeof model.createAntennaLabels === "function"
        chart.seriesNames = namedByModel ? model.createAntennaLabels(txAntennas, rxAntennas) : defaultAntennaLabels()
        chart.refresh()
        chart.zoomFull()
    }

    function yTitle() {
        if (linear)
            return "Magnitude"
        var scale = rangeSpectrum && rangeSpectrum.fftConfig ? rangeSpectrum.fftConfig.window.scale : 0
        return scale === 1 ? "Magnitude [dBFS]" : "Magnitude [dB]"
    }

    onSettingsRequested: options.open()

    SeriesChart {
        id: chart
        objectName: "rangeSpectrumChart"
        anchors.fill: parent
        title: frequencyDomain.chartTitle
        // A module that names the series gives their whole names.
        seriesPrefix: namedByModel ? "" : "Antenna "
        polygon: frequencyDomain.rangeSpectrum ? frequencyDomain.rangeSpectrum.isPolygonLineType : false
        xTitle: frequencyDomain.xTitle
        yTitle: frequencyDomain.yTitle()
        xMin: frequencyDomain.xAxis ? frequencyDomain.xAxis.min : 0
        xMax: frequencyDomain.xAxis && frequencyDomain.xAxis.max > frequencyDomain.xAxis.min
              ? frequencyDomain.xAxis.max : 1
        yMin: frequencyDomain.linear ? 0.0 : -150.0
        yMax: frequencyDomain.rangeSpectrum ? frequencyDomain.rangeSpectrum.axisYMax : 0
        xTicks: 4
        yTicks: 4
        xDecimals: frequencyDomain.unitPrecision
        xScale: frequencyDomain.unitFactor
        xZoomLimit: frequencyDomain.xZoomLimit
        yZoomLimit: frequencyDomain.linear ? 0.000001 : 0.01
        infoAlignment: Text.AlignLeft
        infoText: frequencyDomain.infoText
        toolTips: true
    }

    FrequencyDomainOptions {
        id: options
        mainView: frequencyDomain.mainView
        rangeSpectrum: frequencyDomain.rangeSpectrum
        samplesPerChirp: frequencyDomain.samplesPerChirp
        onSettingsApplied: {
            chart.zoomFull()
            chart.refresh()
        }
    }

    Connections {
        target: frequencyDomain.mainView
        ignoreUnknownSignals: true
        function onChartsDataUpdated() { chart.refresh() }
        function onRadarConfigurationUpdated() { frequencyDomain.init(frequencyDomain.model) }
    }
}
