import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import cpp.RadarConstants 1.0

// The plug-in's part of the host's recording options window: what a
// recording writes besides the raw data. load() shows the recording user
// settings, save() writes the choices back.
GridLayout {
    id: output

    objectName: "recordingOutput"

    readonly property var view: typeof radarView !== "undefined" && radarView ? radarView : null
    // The standard mode's recording user settings (applicationOutput, txtFile).
    property var recording: view && view.userSettings ? view.userSettings.recording : null
    // The application of the applied device configuration.
    property int application: view && view.deviceConfiguration && view.deviceConfiguration.application !== undefined
                              ? view.deviceConfiguration.application : RadarConstants.None
    readonly property bool applicationOutputAvailable: application === RadarConstants.PresenceSensing

    columns: 2
    rowSpacing: 10

    function load() {
        if (!recording)
            return
        applicationOutputBox.checked = recording.applicationOutput
        txtFileBox.checked = recording.txtFile
    }

    function save() {
        if (!recording)
            return
        recording.applicationOutput = applicationOutputBox.checked
        recording.txtFile = txtFileBox.checked
    }

    Component.onCompleted: load()

    Label {
        text: "Application Output:"
        visible: output.applicationOutputAvailable
    }
    CheckBox {
        id: applicationOutputBox
        objectName: "recordingApplicationOutput"
        visible: output.applicationOutputAvailable
        Layout.minimumWidth: 150
        Layout.fillWidth: true
    }
    Label {
        text: "Raw Data (.txt) Format:"
    }
    CheckBox {
        id: txtFileBox
        objectName: "recordingTxtFile"
        Layout.minimumWidth: 150
        Layout.fillWidth: true
    }
}
