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
        // The time runs over two rows, each field followed by its unit, so
        // that every field fits the window.
        GridLayout {
            width: parent.width
            columns: 5
            RadioButton { id: byFrames; objectName: "recordingByFrames"; text: qsTr("Frames") }
            SpinBox {
                id: frames; objectName: "recordingFrames"; from: 1; to: 100000000; editable: true
                enabled: byFrames.checked; Layout.columnSpan: 4; Layout.fillWidth: true
            }
            RadioButton { id: byTime; objectName: "recordingByTime"; text: qsTr("Time"); Layout.rowSpan: 2 }
            TimeField { id: hours; enabled: byTime.checked; objectName: "recordingHours"; to: 1000 }
            UnitLabel { text: "[h]" }
            TimeField { id: minutes; enabled: byTime.checked; objectName: "recordingMinutes"; to: 59 }
            UnitLabel { text: "[min]" }
            TimeField { id: seconds; enabled: byTime.checked; objectName: "recordingSeconds"; to: 59 }
            UnitLabel { text: "[s]" }
            TimeField { id: milliseconds; enabled: byTime.checked; objectName: "recordingMilliseconds"; to: 999 }
            UnitLabel { text: "[ms]" }
        }
    }
    Loader {
        width: parent.width
        active: root.customContent !== null
        sourceComponent: root.customContent
    }

    component TimeField: SpinBox {
        from: 0
        editable: true
        Layout.fillWidth: true
        Layout.preferredWidth: 120
    }
    component UnitLabel: Label {
        objectName: "recordingUnit"
        color: Style.textMuted
    }
}
