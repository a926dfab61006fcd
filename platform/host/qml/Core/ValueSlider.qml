import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Sorvan 1.0

// A labelled slider with a field for typed values. With `logarithmic` the
// slider moves over the logarithm of the value (from must be above 0).
// `value` belongs to the user of the slider, usually a binding to the model:
// a move only reports the new value, and the handle and the field then show
// `value` again, so they follow the model whatever it did with the move.
ColumnLayout {
    id: root
    property string label
    property real from: 0
    property real to: 100
    property real value: 0
    property real stepSize: 0
    property int decimals: 0
    property bool logarithmic: false
    property bool modified: false
    signal moved(real value)
    spacing: 2

    function toPosition(v) {
        if (!logarithmic)
            return v
        return Math.log(Math.max(v, from)) / Math.LN10
    }
    function fromPosition(p) {
        var v = logarithmic ? Math.pow(10, p) : p
        if (stepSize > 0)
            v = from + Math.round((v - from) / stepSize) * stepSize
        return Math.min(to, Math.max(from, v))
    }
    function set(v) {
        var bounded = Math.min(to, Math.max(from, v))
        if (bounded !== value)
            moved(bounded)
        show()
    }
    // A drag or a typed text leaves the handle or the field where the user
    // put it; binding them again brings back what `value` holds.
    function show() {
        slider.value = Qt.binding(function () { return root.toPosition(root.value) })
        field.text = Qt.binding(function () { return Number(root.value).toFixed(root.decimals) })
    }

    Label {
        text: root.label
        color: Style.textMuted
    }
    RowLayout {
        Layout.fillWidth: true
        Slider {
            id: slider
            objectName: "valueSliderHandle"
            Layout.fillWidth: true
            from: root.toPosition(root.from)
            to: root.toPosition(root.to)
            value: root.toPosition(root.value)
            onMoved: root.set(root.fromPosition(value))
        }
        TextField {
            id: field
            objectName: "valueSliderField"
            Layout.preferredWidth: 80
            text: Number(root.value).toFixed(root.decimals)
            validator: DoubleValidator { bottom: root.from; top: root.to; decimals: root.decimals }
            onEditingFinished: root.set(Number.fromLocaleString(Qt.locale("C"), text.replace(",", ".")))
            // The mark is the field's own background: a highlight behind
            // the field would be covered by it.
            background: Rectangle {
                implicitHeight: 32
                color: root.modified ? Style.modified : "white"
                border.color: field.activeFocus ? Style.accent : "#b0b0b0"
            }
        }
    }
}
