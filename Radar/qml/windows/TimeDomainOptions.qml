import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0

// Options of the time-domain chart: y range and the chirps shown.
OptionsWindow {
    id: window

    objectName: "timeDomainOptionsWindow"
    title: "Time Domain Settings"

    property var timeDomainSettings: null
    property var userSettings: null
    property int chirpsPerFrame: 0
    property bool chirpsViewVisible: true
    property string axisMinLimit: "0.0"
    property string axisMaxLimit: "1.0"

    signal tickSettingsChanged()

    readonly property real lowerLimit: parseInt(axisMinLimit)
    readonly property real upperLimit: parseInt(axisMaxLimit)
    readonly property string rangeText: "[" + lowerLimit + ", " + upperLimit + "]"

    function numberError(text) {
        if (text.trim().length === 0)
            return "Value cannot be empty"
        if (isNaN(Number(text)))
            return "Text must be valid number"
        var value = Number(text)
        if (value < lowerLimit || value > upperLimit)
            return "Value must be in range " + rangeText
        return ""
    }

    function minError(text) {
        var error = numberError(text)
        if (error === "" && numberError(axisMaxField.text) === "" && Number(text) >= Number(axisMaxField.text))
            return "Value must be smaller than Max Value"
        return error
    }

    function maxError(text) {
        var error = numberError(text)
        if (error === "" && numberError(axisMinField.text) === "" && Number(text) <= Number(axisMinField.text))
            return "Value must be larger than Min Value"
        return error
    }

    // A comma list of chirps (from 1) and ranges a-b with a < b.
    function chirpsError(text) {
        var compact = text.replace(/\s/g, "")
        if (compact.length === 0)
            return "Value cannot be empty"
        var items = compact.split(",")
        for (var i = 0; i < items.length; ++i) {
            var item = items[i]
            var single = /^(\d+)$/.exec(item)
            var range = /^(\d+)-(\d+)$/.exec(item)
            var numbers = single ? [Number(single[1])] : range ? [Number(range[1]), Number(range[2])] : null
            if (!numbers)
                return "Invalid chirp format: " + item + ". See tooltip for more information"
            for (var n = 0; n < numbers.length; ++n) {
                if (numbers[n] < 1 || numbers[n] > chirpsPerFrame)
                    return "Chirp " + numbers[n] + " must be in range [1-" + chirpsPerFrame + "]"
            }
            if (range && numbers[0] >= numbers[1])
                return "Invalid range: " + item + ". First chirp must be smaller than second"
        }
        return ""
    }

    // Drops what lies beyond a new chirp count and lowers range ends to it.
    function repairChirps(text, count) {
        var kept = []
        var items = text.replace(/\s/g, "").split(",")
        for (var i = 0; i < items.length; ++i) {
            var item = items[i]
            var range = /^(\d+)-(\d+)$/.exec(item)
            if (range) {
                var first = Number(range[1])
                var last = Number(range[2])
                if (first >= count)
                    continue
                kept.push(first + "-" + Math.min(last, count))
            } else if (/^\d+$/.test(item)) {
                if (Number(item) <= count)
                    kept.push(item)
            }
        }
        return kept.length > 0 ? kept.join(",") : "1"
    }

    function loadFromSettings() {
        axisMinField.text = timeDomainSettings ? timeDomainSettings.axisYMin.toFixed(3) : "0.000"
        axisMaxField.text = timeDomainSettings ? timeDomainSettings.axisYMax.toFixed(3) : "1.000"
        chirpsField.text = userSettings ? userSettings.timeDomainCurrentChirps : "1"
    }

    function applySettings() {
        var errors = [minError(axisMinField.text), maxError(axisMaxField.text)]
        if (chirpsView.visible)
            errors.push(chirpsError(chirpsField.text))
        for (var i = 0; i < errors.length; ++i) {
            if (errors[i] !== "") {
                showValidationError(errors[i])
                return
            }
        }
        if (timeDomainSettings) {
            timeDomainSettings.axisYMin = Number(axisMinField.text)
            timeDomainSettings.axisYMax = Number(axisMaxField.text)
        }
        if (userSettings && chirpsView.visible)
            userSettings.setTimeDomainCurrentChirps(chirpsField.text.replace(/\s/g, ""))
        tickSettingsChanged()
    }

    onChirpsPerFrameChanged: {
        if (chirpsPerFrame !== 0 && userSettings) {
            var repaired = repairChirps(userSettings.timeDomainCurrentChirps, chirpsPerFrame)
            if (repaired !== userSettings.timeDomainCurrentChirps)
                userSettings.setTimeDomainCurrentChirps(repaired)
            chirpsField.text = repaired
        }
    }
    onApply: applySettings()
    onLoadDefaults: {
        axisMinField.text = "0.0"
        axisMaxField.text = "1.0"
        chirpsField.text = "1"
        applySettings()
    }
    Component.onCompleted: loadFromSettings()

    ColumnLayout {
        spacing: 8

        GridLayout {
            columns: 2
            Label { text: "Min Value:" }
            CoreTextField {
                id: axisMinField
                objectName: "popupAxisMin"
                validate: window.minError
            }
            Label { text: "Max Value:" }
            CoreTextField {
                id: axisMaxField
                objectName: "popupAxisMax"
                validate: window.maxError
            }
        }

        GroupBox {
            id: chirpsView
            objectName: "chirpsView"
            title: "Chirps View"
            visible: window.chirpsViewVisible
            RowLayout {
                Label { text: "Chirps:" }
                CoreTextField {
                    id: chirpsField
                    objectName: "popupChirpsConfig"
                    validate: window.chirpsError
                    ToolTip.visible: hovered
                    ToolTip.text: "Examples:\n  single chirp: 3\n  multiple chirps: 3,5,8\n  range: 1-64\n"
                                  + "  mix: 1,3,5,8-12,43\nChirps per frame: " + window.chirpsPerFrame
                }
            }
        }
    }
}
