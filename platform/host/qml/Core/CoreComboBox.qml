import QtQuick 2.12
import QtQuick.Controls 2.12

// A combo box wide enough for its longest choice and for the text it shows
// (a displayText may say more than the choice): the style alone keeps a
// fixed width and cuts longer texts.
ComboBox {
    id: root
    property bool modified: false
    readonly property real widestText: {
        var widest = metrics.advanceWidth(displayText)
        if (model === undefined || model === null)
            return Math.ceil(widest)
        for (var i = 0; i < count; ++i)
            widest = Math.max(widest, metrics.advanceWidth(textAt(i)))
        return Math.ceil(widest)
    }
    // The shown text has paddings of its own inside the box's.
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            widestText + leftPadding + rightPadding
                            + (contentItem ? contentItem.leftPadding + contentItem.rightPadding : 0) + 2)

    FontMetrics { id: metrics; font: root.font }
    ModifiedHighlight { anchors.fill: parent; anchors.margins: -2; z: -1; active: parent.modified }
}
