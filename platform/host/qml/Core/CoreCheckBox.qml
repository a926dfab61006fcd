import QtQuick 2.12
import QtQuick.Controls 2.12

CheckBox {
    property bool modified: false
    ModifiedHighlight { anchors.fill: parent; z: -1; active: parent.modified }
}
