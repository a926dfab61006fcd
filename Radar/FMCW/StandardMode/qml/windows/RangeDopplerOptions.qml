import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0

// Options of the range-Doppler map: colour threshold, and the range and
// Doppler FFTs (size, window, window gain, removal of DC or static targets).
OptionsWindow {
    id: window

    objectName: "rangeDopplerOptionsWindow"
    title: "Range Doppler Settings"

    property var mainView: null
    property var settings: null
    readonly property var parameters: mainView && mainView.deviceConfiguration ? mainView.deviceConfiguration.parameters : null
    readonly property int samplesPerChirp: parameters ? parameters.numSamplesPerChirp : 0
    readonly property int chirpsPerFrame: parameters ? parameters.numChirpsPerFrame : 0

    readonly property var windowTypes: ["Hamming", "Hanning", "Blackmann Harris", "Chebyshev", "Blackman"]
    readonly property var thresholds: {
        var values = []
        for (var v = -50; v >= -120; v -= 5)
            values.push(v)
        return values
    }
    readonly property var rangeFftSizes: sizesFrom(samplesPerChirp)
    readonly property var dopplerFftSizes: sizesFrom(chirpsPerFrame)
    readonly property int selectedRangeFftSize: rangeFftSize.currentIndex >= 0 ? rangeFftSizes[rangeFftSize.currentIndex] : 0
    readonly property int selectedDopplerFftSize: dopplerFftSize.currentIndex >= 0
                                                  ? dopplerFftSizes[dopplerFftSize.currentIndex] : 0

    // FFT sizes offered for a signal length: those not below it.
    function sizesFrom(length) {
        var sizes = []
        var all = [16, 32, 64, 128, 256, 512, 1024]
        for (var i = 0; i < all.length; ++i)
            if (all[i] >= length)
                sizes.push(all[i])
        return sizes
    }

    function gainError(text) {
        if (text.trim().length === 0)
            return "Value cannot be empty"
        var value = Number(text)
        if (isNaN(value))
            return "Text must be valid number"
        if (value < 0 || value > 120)
            return "Value must be in range [0, 120]"
        return ""
    }

    function loadFft(fft, sizes, sizeBox, windowBox, gainField, removalBox) {
        sizeBox.currentIndex = Math.max(0, sizes.indexOf(fft.size))
        windowBox.currentIndex = Math.max(0, windowTypes.indexOf(fft.window.type))
        gainField.text = Math.round(fft.window.attenuationDB).toString()
        removalBox.checked = fft.meanRemoval
    }

    function applyFft(fft, size, windowBox, gainField, removalBox) {
        fft.size = size
        fft.window.type = windowTypes[windowBox.currentIndex]
        fft.window.attenuationDB = Math.round(Number(gainField.text))
        fft.meanRemoval = removalBox.checked
    }

    function loadFromSettings() {
        if (!settings || !rangeFftSizes || !dopplerFftSizes)
            return
        threshold.currentIndex = Math.max(0, thresholds.indexOf(settings.colorThreshold))
        loadFft(settings.rangeFft, rangeFftSizes, rangeFftSize, rangeFftWindow, rangeWindowGain, dcRemoval)
        loadFft(settings.dopplerFft, dopplerFftSizes, dopplerFftSize, dopplerFftWindow, dopplerWindowGain,
                staticTargetRemoval)
    }

    function applySettings() {
        var errors = [gainError(rangeWindowGain.text), gainError(dopplerWindowGain.text)]
        for (var i = 0; i < errors.length; ++i) {
            if (errors[i] !== "") {
                showValidationError(errors[i])
                return
            }
        }
        if (!settings)
            return
        settings.colorThreshold = thresholds[threshold.currentIndex]
        applyFft(settings.rangeFft, selectedRangeFftSize, rangeFftWindow, rangeWindowGain, dcRemoval)
        applyFft(settings.dopplerFft, selectedDopplerFftSize, dopplerFftWindow, dopplerWindowGain, staticTargetRemoval)
        if (mainView)
            mainView.applyRangeDopplerMapConfigurationRuntime()
    }

    onApply: applySettings()
    onLoadDefaults: {
        if (settings)
            settings.resetToDefault()
        loadFromSettings()
        applySettings()
    }
    onVisibleChanged: if (visible) loadFromSettings()
    onSettingsChanged: loadFromSettings()
    Component.onCompleted: loadFromSettings()

    ColumnLayout {
        spacing: 8

        Label {
            objectName: "rangeDopplerNonOptimal"
            text: "Non-optimal settings"
            visible: window.settings ? !window.settings.checkOptimalSettings(window.selectedRangeFftSize,
                                                                              window.selectedDopplerFftSize) : false
            font.pixelSize: 22
            font.italic: true
            background: Rectangle { color: "yellow" }
        }

        GroupBox {
            title: "Graph Configuration"
            Layout.fillWidth: true
            GridLayout {
                columns: 2
                Label { text: "Threshold [dB]" }
                CoreComboBox {
                    id: threshold
                    objectName: "rangeDopplerThreshold"
                    model: window.thresholds
                }
            }
        }

        GroupBox {
            title: "Range FFT Settings"
            Layout.fillWidth: true
            GridLayout {
                columns: 3
                Label { text: "FFT Size" }
                CoreComboBox {
                    id: rangeFftSize
                    objectName: "rangeFftSize"
                    Layout.columnSpan: 2
                    model: window.rangeFftSizes
                }
                Label { text: "FFT Window" }
                CoreComboBox {
                    id: rangeFftWindow
                    objectName: "rangeFftWindow"
                    Layout.columnSpan: 2
                    model: window.windowTypes
                }
                Label { text: "Window Gain:" }
                CoreTextField {
                    id: rangeWindowGain
                    objectName: "rangeWindowGain"
                    enabled: rangeFftWindow.currentText === "Chebyshev"
                    validate: window.gainError
                }
                Label { text: "[dB]" }
                Label { text: "DC Removal:" }
                CoreCheckBox {
                    id: dcRemoval
                    objectName: "rangeDcRemoval"
                    Layout.columnSpan: 2
                }
            }
        }

        GroupBox {
            title: "Doppler FFT Settings"
            Layout.fillWidth: true
            GridLayout {
                columns: 3
                Label { text: "FFT Size" }
                CoreComboBox {
                    id: dopplerFftSize
                    objectName: "dopplerFftSize"
                    Layout.columnSpan: 2
                    model: window.dopplerFftSizes
                }
                Label { text: "FFT Window" }
                CoreComboBox {
                    id: dopplerFftWindow
                    objectName: "dopplerFftWindow"
                    Layout.columnSpan: 2
                    model: window.windowTypes
                }
                Label { text: "Window Gain:" }
                CoreTextField {
                    id: dopplerWindowGain
                    objectName: "dopplerWindowGain"
                    enabled: dopplerFftWindow.currentText === "Chebyshev"
                    validate: window.gainError
                }
                Label { text: "[dB]" }
                Label { text: "Static Target Removal:" }
                CoreCheckBox {
                    id: staticTargetRemoval
                    objectName: "dopplerStaticTargetRemoval"
                    Layout.columnSpan: 2
                }
            }
        }
    }
}
