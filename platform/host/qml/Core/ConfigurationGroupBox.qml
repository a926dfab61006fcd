import QtQuick 2.12
import QtQuick.Controls 2.12
import Sorvan 1.0

// A framed group of settings; `modified` marks its title.
GroupBox {
    id: root
    property bool modified: false
    label: Label {
        x: root.leftPadding
        width: root.availableWidth
        text: root.title + (root.modified ? " *" : "")
        font.bold: true
        color: Style.text
        elide: Text.ElideRight
    }
}
