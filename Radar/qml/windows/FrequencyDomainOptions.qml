import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0

// Options of the frequency-domain chart: y axis, plot style and FFT.
OptionsWindow {
    id: window

    objectName: "frequencyDomainOptionsWindow"
    title: "Frequency Domain Settings"

    property var mainView: null
    property var rangeSpectrum: null
    property int samplesPerChirp: 0

    signal settingsApplied()

    readonly property var windowTypes: ["Hamming", "Hanning", "Blackmann Harris", "Chebyshev", "Blackman"]
    readonly property var fftSizes: {
        var sizes = []
        var all = [16, 32, 64, 128, 256, 512, 1024, 2048, 4096]
        for (var i = 0; i < all.length; ++i)
            if (all[i] >= samplesPerChirp)
                sizes.push(all[i])
        return sizes
    }
    readonly property bool linearSelected: fftMagnitudeScaleLinear.checked
    readonly property int selectedFftSize: fftSize.currentIndex >= 0 ? fftSizes[fftSize.currentIndex] : 0

    function rangeError(text, min, max) {
        if (text.trim().length === 0)
            return "Value cannot be empty"
        if (isNaN(Number(text)))
            return "Text must be valid number"
        var value = Number(text)
        if (value < min || value > max)
            return "Value must be in range [" + min + ", " + max + "]"
        return ""
    }

    function yAxisMaxError(text) {
        return linearSelected ? rangeError(text, 0, 10000) : rangeError(text, -150, 150)
    }
    function windowGainError(text) { return rangeError(text, 0, 120) }
    function scalingError(text) { return rangeError(text, 1.0, 1000.0) }

    function loadFromSettings() {
        // Bindings set while the window is created can call this before
        // fftSizes is evaluated; Component.onCompleted loads then.
        if (!rangeSpectrum || !fftSizes)
            return
        yAxisMax.text = rangeSpectrum.axisYMax.toFixed(2)
        fftMagnitudeScaleLinear.checked = rangeSpectrum.isLinearFftMagnitude
        fftMagnitudeScaleLog.checked = !rangeSpectrum.isLinearFftMagnitude
        plotPolygon.checked = rangeSpectrum.isPolygonLineType
        plotLines.checked = !rangeSpectrum.isPolygonLineType
        var fft = rangeSpectrum.fftConfig
        fftSize.currentIndex = Math.max(0, fftSizes.indexOf(fft.size))
        fftWindow.currentIndex = Math.max(0, windowTypes.indexOf(fft.window.type))
        fftWindowGain.text = fft.window.attenuationDB.toString()
        meanRemoval.checked = fft.meanRemoval
        scaling.text = fft.window.scale.toString()
    }

    function applySettings() {
        var errors = [yAxisMaxError(yAxisMax.text), windowGainError(fftWindowGain.text), scalingError(scaling.text)]
        for (var i = 0; i < errors.length; ++i) {
            if (errors[i] !== "") {
                showValidationError(errors[i])
                return
            }
        }
        if (!rangeSpectrum)
            return
        rangeSpectrum.axisYMax = Number(yAxisMax.text)
        rangeSpectrum.isPolygonLineType = plotPolygon.checked
        rangeSpectrum.isLinearFftMagnitude = fftMagnitudeScaleLinear.checked
        var fft = rangeSpectrum.fftConfig
        fft.size = selectedFftSize
        fft.window.type = windowTypes[fftWindow.currentIndex]
        fft.window.attenuationDB = Math.round(Number(fftWindowGain.text))
        fft.meanRemoval = meanRemoval.checked
        fft.window.scale = Number(scaling.text)
        if (mainView && typeof mainView.applyRangeSpectrumConfigurationRuntime === "function")
            mainView.applyRangeSpectrumConfigurationRuntime()
        settingsApplied()
    }

    onApply: applySettings()
    onLoadDefaults: {
        if (rangeSpectrum)
            rangeSpectrum.resetToDefault()
        loadFromSettings()
        applySettings()
    }
    onSamplesPerChirpChanged: loadFromSettings()
    onRangeSpectrumChanged: loadFromSettings()
    Component.onCompleted: loadFromSettings()

    ColumnLayout {
        spacing: 8

        Label {
            text: "Non-optimal settings"
            visible: window.rangeSpectrum ? !window.rangeSpectrum.checkOptimalSettings(window.selectedFftSize) : false
            font.pixelSize: 22
            font.italic: true
            background: Rectangle { color: "yellow" }
        }

        GroupBox {
            objectName: "configureYAxis"
            title: "Configure Y Axis"
            GridLayout {
                columns: 3
                Label { text: "Max Value:" }
                CoreTextField {
                    id: yAxisMax
                    objectName: "yAxisMax"
                    validate: window.yAxisMaxError
                }
                Label { text: window.linearSelected ? "" : "[dB]" }
                Label { text: "FFT Magnitude:" }
                RowLayout {
                    Layout.columnSpan: 2
                    CoreRadioButton {
                        id: fftMagnitudeScaleLinear
                        objectName: "fftMagnitudeScaleLinear"
                        text: "Linear"
                        onClicked: yAxisMax.text = "0.5"
                    }
                    CoreRadioButton {
                        id: fftMagnitudeScaleLog
                        objectName: "fftMagnitudeScaleLog"
                        text: "Log [dB]"
                        onClicked: yAxisMax.text = "0"
                    }
                }
            }
        }

        GroupBox {
            objectName: "generalPlotSettings"
            title: "General Plot Settings"
            RowLayout {
                CoreRadioButton {
                    id: plotLines
                    objectName: "plotLines"
                    text: "Lines"
                }
                CoreRadioButton {
                    id: plotPolygon
                    objectName: "plotPolygon"
                    text: "Polygon"
                }
            }
        }

        GroupBox {
            objectName: "FFTConfiguration"
            title: "FFT Configuration"
            GridLayout {
                columns: 2
                Label { text: "FFT Size" }
                CoreComboBox {
                    id: fftSize
                    objectName: "fftSize"
                    model: window.fftSizes
                }
                Label { text: "FFT Window" }
                CoreComboBox {
                    id: fftWindow
                    objectName: "fftWindow"
                    model: window.windowTypes
                }
                Label { text: "Window Gain:" }
                RowLayout {
                    CoreTextField {
                        id: fftWindowGain
                        objectName: "fftWindowGain"
                        enabled: fftWindow.currentText === "Chebyshev"
                        validate: window.windowGainError
                    }
                    Label { text: "[dB]" }
                }
                Label { text: "DC Removal:" }
                CoreCheckBox {
                    id: meanRemoval
                    objectName: "meanRemoval"
                }
                Label { text: "Scaling:" }
                CoreTextField {
                    id: scaling
                    objectName: "scaling"
                    validate: window.scalingError
                }
            }
        }
    }
}
