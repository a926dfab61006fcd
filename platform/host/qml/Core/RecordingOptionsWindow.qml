import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Sorvan 1.0

// The recording settings: folder, file name, length; a module adds its own
// part through `customContent`.
OptionsWindow {
    id: root
    title: qsTr("Recording Settings")
    property Component customContent: null
    readonly property QtObject recording: coreView.userSettings.recording
    signal applied()
    loadDefaultsVisible: false
    okVisible: true

    function loadFromSettings() {
        path.path = recording.defaultRecordingPath
        customName.checked = recording.isCustomName
        nameField.text = recording.customName
        byTime.checked = recording.timeLimitOnRecording
        byFrames.checked = !recording.timeLimitOnRecording
        frames.value = recording.numOfFrames
        hours.value = recording.hours
        minutes.value = recording.minutes
        seconds.value = recording.seconds
        milliseconds.value = recording.milliseconds
    }
    function writeToSettings() {
        recording.defaultRecordingPath = path.path
        recording.isCustomName = customName.checked
        recording.customName = nameField.text
        recording.timeLimitOnRecording = byTime.checked
        recording.numOfFrames = frames.value
        recording.hours = hours.value
        recording.minutes = minutes.value
        recording.seconds = seconds.value
        recording.milliseconds = milliseconds.value
        applied()
    }

    onVisibleChanged: if (visible) loadFromSettings()
    onApply: writeToSettings()
    onOk: {
        writeToSettings()
        close()
    }

    ConfigurationGroupBox {
        title: qsTr("Recording Folder")
        width: parent.width
        PathChooser {
            id: path
            objectName: "recordingPath"
            width: parent.width
            invalid: path.path.toString() === ""
            tooltip: qsTr("Default path for recordings")
        }
    }
    ConfigurationGroupBox {
        title: qsTr("File Name")
        width: parent.width
        RowLayout {
            width: parent.width
            CheckBox { id: customName; objectName: "recordingCustomName"; text: qsTr("Custom name") }
            TextField {
                id: nameField
                objectName: "recordingNameField"
                enabled: customName.checked
                Layout.fillWidth: true
            }
        }
    }
    ConfigurationGroupBox {
        title: qsTr("Length")
        width: parent.width
        GridLayout {
            columns: 5
            RadioButton { id: byFrames; objectName: "recordingByFrames"; text: qsTr("Frames"); Layout.columnSpan: 1 }
            SpinBox { id: frames; objectName: "recordingFrames"; from: 1; to: 100000000; editable: true; enabled: byFrames.checked; Layout.columnSpan: 4 }
            RadioButton { id: byTime; objectName: "recordingByTime"; text: qsTr("Time") }
            SpinBox { id: hours; objectName: "recordingHours"; from: 0; to: 1000; editable: true; enabled: byTime.checked }
            SpinBox { id: minutes; objectName: "recordingMinutes"; from: 0; to: 59; editable: true; enabled: byTime.checked }
            SpinBox { id: seconds; objectName: "recordingSeconds"; from: 0; to: 59; editable: true; enabled: byTime.checked }
            SpinBox { id: milliseconds; objectName: "recordingMilliseconds"; from: 0; to: 999; editable: true; enabled: byTime.checked }
        }
    }
    Loader {
        width: parent.width
        active: root.customContent !== null
        sourceComponent: root.customContent
    }
}
