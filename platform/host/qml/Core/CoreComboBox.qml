import QtQuick 2.12
import QtQuick.Controls 2.12

ComboBox {
    property bool modified: false
    ModifiedHighlight { anchors.fill: parent; anchors.margins: -2; z: -1; active: parent.modified }
}
