import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0
import cpp.RadarConstants 1.0

// Low / Medium / High radio buttons of one segmentation level.
ColumnLayout {
    id: choice

    property string label
    property int value: RadarConstants.Med
    property bool modified: false
    signal chosen(int level)

    readonly property var levels: [RadarConstants.Low, RadarConstants.Med, RadarConstants.High]
    readonly property var names: ["Low", "Medium", "High"]

    spacing: 2

    Label {
        text: choice.label
        color: Style.textMuted
    }
    RowLayout {
        Repeater {
            model: 3
            CoreRadioButton {
                objectName: choice.objectName + choice.names[index]
                text: choice.names[index]
                // Exclusive through the bindings, which a click restores.
                autoExclusive: false
                checked: choice.value === choice.levels[index]
                modified: choice.modified
                onClicked: {
                    choice.chosen(choice.levels[index])
                    checked = Qt.binding(function () { return choice.value === choice.levels[index] })
                }
            }
        }
    }
}
