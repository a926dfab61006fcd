import QtQuick 2.12
import Sorvan 1.0

// Marks a value that differs from the one on the device.
Rectangle {
    property bool active: false
    visible: active
    color: Style.modified
    radius: 3
}
