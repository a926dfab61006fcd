.pragma library

// Rules of the standard mode's charts that depend only on numbers, kept
// apart from the items so that they can be checked on their own.

// Tick count of the presence chart's 30-second x axis: the largest count
// that divides 30 into whole seconds and leaves at least 50 pixels per tick.
function presenceTickCount(width) {
    var n = Math.min(30, width / 50)
    var counts = [30, 15, 10, 6, 5, 3, 2, 1]
    for (var i = 0; i < counts.length; ++i)
        if (counts[i] <= n)
            return counts[i]
    return 1
}

// Right edge of the presence chart's window after a point at time x: the
// newest point stays at the right edge; a restarted acquisition (x back
// below 30 s) returns to the first window.
function presenceWindowMax(xMax, x) {
    if (x >= xMax)
        return Math.floor(x) + 1
    if (xMax > 30 && x < 30)
        return 30
    return xMax
}

// Marks of the range-Doppler colour legend for a threshold (negative dB):
// steps of 5 dB while each step keeps 33 pixels, else five equal steps.
function legendMarks(threshold, height) {
    var step = -5
    var n = Math.floor(threshold / -5)
    if (n <= 0 || height / n < 33) {
        n = 5
        step = threshold / 5
    }
    var marks = []
    for (var i = 0; i < n - 1; ++i)
        marks.push((i + 1) * step)
    return marks
}

// Whether a range unit label (the converter's "ft", "in") is imperial; those
// units show finer steps than the metric ones.
function isImperialRangeUnit(unitLabel) {
    return unitLabel === "ft" || unitLabel === "in"
}

// Distance rings of the polar chart: the number of rings that divides the
// range (metres) into one of the unit's candidate steps, leaving enough
// pixels between rings. The metric units share the rings of metres, so a
// range reads the same in m, cm and mm. The search is bounded and compares
// with a tolerance, since ranges are floats; two rings when nothing fits.
function distanceTicks(radius, rangeM, unitLabel) {
    if (!(radius >= 40) || !(rangeM > 0) || !isFinite(rangeM))
        return 2
    var steps = [0.1, 0.2, 0.5, 1.0]
    var spacing = isImperialRangeUnit(unitLabel) ? 60 : 30
    // Beyond this offset every candidate count is below one.
    var lastOffset = Math.min(1000, Math.ceil(rangeM))
    for (var offset = 0; offset <= lastOffset; ++offset) {
        for (var i = 0; i < steps.length; ++i) {
            var t = rangeM / (offset + steps[i])
            var whole = Math.round(t)
            if (whole >= 1 && Math.abs(t - whole) < 1e-4 * Math.max(1, t) && radius / whole > spacing)
                return whole
        }
    }
    return 2
}

// Upper bound of the segmentation range slider for the edited maximum
// range: whole metres from 1 to 7.
function segmentationRangeMax(maxRangeM) {
    return Math.max(1, Math.min(7, Math.floor(maxRangeM)))
}

// Decimal number as typed into a text field: digits with at most one point.
function isDecimal(text) {
    return /^[0-9]*\.?[0-9]*$/.test(text) && /[0-9]/.test(text)
}

// Error text of a presence-sensing range field, empty when it is good.
// other is the text of the other field; isMinimum tells which one this is.
function presenceRangeError(text, low, high, interval, isMinimum, other) {
    if (text.length === 0)
        return "Value cannot be empty"
    if (!isDecimal(text))
        return "Text must be valid number"
    var value = Number(text)
    if (value < low || value > high)
        return "Value must be in range " + interval
    if (isDecimal(other)) {
        var otherValue = Number(other)
        if (isMinimum && value >= otherValue)
            return "Value must be smaller than maximum range"
        if (!isMinimum && value <= otherValue)
            return "Value must be larger than minimum range"
    }
    return ""
}
