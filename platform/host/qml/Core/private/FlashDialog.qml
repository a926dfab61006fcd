import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Qt.labs.platform 1.1 as Platform
import cpp.CoreConstants 1.0
import Sorvan 1.0

// Writes a firmware image to a board through one of the registered flashers.
Dialog {
    id: root
    objectName: "flashDialog"
    title: qsTr("Flash Firmware")
    modal: true
    standardButtons: Dialog.Close
    anchors.centerIn: Overlay.overlay
    // Wide enough for a port, its board and the connected mark.
    width: 720

    readonly property var names: hostFlashers.names
    // Each port named as the device list names its board, with the board
    // as the Simulation menu names it, so the user can tell which entry is
    // which; a port without a listed board (one in its bootloader) by its
    // board alone, a bare port by its name.
    property var labels: []
    // The flasher the user chose: a new list (a board gone into its
    // bootloader, one come back) keeps it chosen, so a run is followed to
    // its end.
    property string chosenName: ""
    property bool refreshing: false
    function portOf(name) { return hostFlashers.portOfFlasher(name) }
    function refreshLabels() {
        var list = []
        for (var i = 0; i < names.length; ++i) {
            var port = portOf(names[i])
            var board = hostSimulation.portBoardLabel(port)
            var device = hostDevices.nameOfBoard(hostSimulation.portBoardUuid(port))
            var label = board === "" ? port : device !== "" ? device + " \u2014 " + board : board
            if (hostSimulation.isPortBoardOpen(port))
                label += qsTr(" (connected)")
            list.push(label)
        }
        refreshing = true
        labels = list
        var chosen = names.indexOf(chosenName)
        if (chosen >= 0)
            chooser.currentIndex = chosen
        refreshing = false
    }
    onNamesChanged: refreshLabels()
    onOpened: refreshLabels()
    // A board connected, disconnected or unplugged while the dialog is open
    // (a flash of the connected board does all of these) changes its label.
    Connections {
        target: hostDevices
        function onModelReset() { if (root.visible) root.refreshLabels() }
    }
    Connections {
        target: hostSimulation
        function onBoardsChanged() { if (root.visible) root.refreshLabels() }
    }
    function startFlash() {
        if (hostSimulation.isPortBoardOpen(portOf(names[chooser.currentIndex])))
            connectedWarning.open()
        else
            imageDialog.open()
    }
    readonly property QtObject flasher: chooser.currentIndex >= 0 ? hostFlashers.flashers[chooser.currentIndex] : null

    function statusText(status) {
        switch (status) {
        case FlasherStatus.NOT_STARTED: return qsTr("Not started")
        case FlasherStatus.NO_DEVICE: return qsTr("No device")
        case FlasherStatus.STARTED: return qsTr("Started")
        case FlasherStatus.BOOTLOADER: return qsTr("Switching to bootloader")
        case FlasherStatus.BOOTLOADER_FAILURE: return qsTr("Bootloader failure")
        case FlasherStatus.FLASHING: return qsTr("Flashing")
        case FlasherStatus.FLASHING_FAILURE: return qsTr("Flashing failure")
        case FlasherStatus.FINISHED_SUCCESS: return qsTr("Finished")
        case FlasherStatus.FINISHED_FAILURE: return qsTr("Failed")
        case FlasherStatus.TIMEOUT: return qsTr("Time-out")
        }
        return ""
    }
    // The run's last error: the run's closing "EXIT: failure" replaces it as
    // the message, yet it is the reason the user needs to read.
    property string runError: ""
    onFlasherChanged: runError = ""
    Connections {
        target: root.flasher
        function onMessageChanged() {
            if (root.flasher.message.startsWith("ERROR:"))
                root.runError = root.flasher.message
        }
        function onStatusChanged() {
            if (root.flasher.status === FlasherStatus.STARTED)
                root.runError = ""
        }
    }
    readonly property bool running: flasher !== null && (flasher.status === FlasherStatus.STARTED
                                                          || flasher.status === FlasherStatus.BOOTLOADER
                                                          || flasher.status === FlasherStatus.FLASHING)

    ColumnLayout {
        anchors.fill: parent
        Label {
            visible: root.names.length === 0
            text: qsTr("No board that can be flashed was found.")
        }
        ComboBox {
            id: chooser
            objectName: "flasherChooser"
            Layout.fillWidth: true
            visible: root.names.length > 0
            model: root.labels
            enabled: !root.running
            onCurrentIndexChanged: {
                if (!root.refreshing && currentIndex >= 0)
                    root.chosenName = root.names[currentIndex]
            }
        }
        ProgressBar {
            objectName: "flashProgress"
            Layout.fillWidth: true
            from: 0
            to: 100
            value: root.flasher ? root.flasher.progress : 0
        }
        Label {
            objectName: "flashStatus"
            text: root.flasher ? root.statusText(root.flasher.status) : ""
        }
        Label {
            objectName: "flashMessage"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: root.flasher ? root.flasher.message : ""
            color: Style.textMuted
        }
        Label {
            objectName: "flashError"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: text !== ""
            text: root.flasher && root.runError !== root.flasher.message ? root.runError : ""
            color: Style.error
        }
        RowLayout {
            Button {
                objectName: "flashChoose"
                text: qsTr("Choose Image and Flash...")
                enabled: root.flasher !== null && !root.running
                onClicked: root.startFlash()
            }
            Button {
                objectName: "flashClear"
                text: qsTr("Clear")
                enabled: root.flasher !== null && !root.running
                onClicked: hostFlashers.clear(root.names[chooser.currentIndex])
            }
        }
    }

    Dialog {
        id: connectedWarning
        objectName: "flashConnectedWarning"
        title: qsTr("Flash the Connected Board?")
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 460
        standardButtons: Dialog.Ok | Dialog.Cancel
        Label {
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTr("This board is connected. While its firmware is written it is disconnected; after a successful flash it is connected again and shows its new firmware version.")
        }
        onAccepted: imageDialog.open()
    }

    Platform.FileDialog {
        id: imageDialog
        title: qsTr("Firmware Image")
        fileMode: Platform.FileDialog.OpenFile
        folder: root.flasher ? root.flasher.firmwareDir : ""
        nameFilters: root.flasher && root.flasher.filenamePattern !== ""
                     ? [qsTr("Firmware images (%1)").arg(root.flasher.filenamePattern)]
                     : [qsTr("Firmware images (*.bin)"), qsTr("All files (*)")]
        onAccepted: {
            root.chosenName = root.names[chooser.currentIndex]
            hostFlashers.flash(root.chosenName, file)
        }
    }
}
