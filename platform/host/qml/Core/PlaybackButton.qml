import QtQuick 2.12
import QtQuick.Controls 2.12

// Starts a replay (file chooser of the host), pauses, resumes and stops it.
Row {
    id: root
    spacing: 2
    readonly property var startAction: actions.get("startPlayback")
    // A start obeys the action "startPlayback", which a module may disable.
    // Held disabled by the bar's setEnabled; the rule above holds as well.
    property bool barEnabled: true
    enabled: barEnabled && (viewManager.isPlaybackActive
                            || (viewManager.replayAvailable && startAction !== null && startAction.enabled))

    // Pause is drawn as two bars: the pause sign itself is missing from the
    // common desktop fonts and showed as an empty box.
    ToolButton {
        objectName: "playbackStart"
        text: viewManager.isPlaybackActive && !viewManager.isPlaybackPaused ? "\u275a\u275a" : "\u25b6"
        height: root.height > 0 ? root.height : implicitHeight
        ToolTip.visible: hovered
        ToolTip.text: !viewManager.isPlaybackActive ? qsTr("Start Playback")
                     : viewManager.isPlaybackPaused ? qsTr("Resume Playback") : qsTr("Pause Playback")
        onClicked: {
            if (!viewManager.isPlaybackActive)
                actions.trigger("startPlayback")
            else if (viewManager.isPlaybackPaused)
                viewManager.resumePlayback()
            else
                viewManager.pausePlayback()
        }
    }
    ToolButton {
        objectName: "playbackStop"
        text: "\u25a0"
        height: root.height > 0 ? root.height : implicitHeight
        visible: viewManager.isPlaybackActive
        ToolTip.visible: hovered
        ToolTip.text: qsTr("Stop Playback")
        onClicked: viewManager.stopPlayback()
    }
}
