import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0

// One setting chosen from a list: `values` are what the configuration
// stores, `texts` what the list shows. `current` is the GUI configuration's
// value, `applied` the board's; they differ while the choice is not applied.
ColumnLayout {
    id: root
    property string label
    property var values: []
    property var texts: values
    property var current
    property var applied
    readonly property bool modified: current !== applied
    readonly property alias comboBox: combo
    signal chosen(var value)
    spacing: 2

    Label {
        Layout.fillWidth: true
        text: root.label
        color: Style.textMuted
        wrapMode: Text.WordWrap
    }
    CoreComboBox {
        id: combo
        objectName: root.objectName !== "" ? root.objectName + "Combo" : ""
        Layout.fillWidth: true
        model: root.texts
        currentIndex: root.values.indexOf(root.current)
        modified: root.modified
        onActivated: {
            root.chosen(root.values[index])
            // A value the configuration refused must not stay shown.
            currentIndex = Qt.binding(function () { return root.values.indexOf(root.current) })
        }
    }
}
