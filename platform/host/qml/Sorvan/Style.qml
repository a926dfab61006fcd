pragma Singleton
import QtQuick 2.12

// Colours and sizes of the host's look, shared with the modules' views.
QtObject {
    readonly property color background: "#f4f5f7"
    readonly property color panel: "#ffffff"
    readonly property color accent: "#005da9"
    readonly property color text: "#202124"
    readonly property color textMuted: "#545760"
    readonly property color invalid: "#ff7f7f"
    readonly property color modified: "#fff2a8"
    readonly property color warning: "#f5c631"
    readonly property color error: "#e30034"
    readonly property int fontSize: 13
}
