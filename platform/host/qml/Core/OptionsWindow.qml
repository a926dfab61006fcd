import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import QtQuick.Window 2.12
import Sorvan 1.0

// A settings window with "Load Defaults", "Apply", optional "OK" and
// "Cancel". Cancel closes it; the module closes it after a good OK.
Window {
    id: root
    property bool loadDefaultsVisible: true
    property bool applyVisible: true
    property bool okVisible: false
    property bool okEnabled: true
    property alias validationErrorDialog: validation
    default property alias content: body.data
    signal loadDefaults()
    signal apply()
    signal ok()
    signal cancel()

    width: 480
    // Opens tall enough for its content, within the screen; beyond that
    // the content scrolls.
    height: Math.max(minimumHeight, Math.min(Screen.desktopAvailableHeight * 0.9,
                                             body.implicitHeight + buttons.implicitHeight + frame.spacing
                                             + 2 * frame.anchors.margins + 8))
    minimumWidth: 320
    minimumHeight: 200
    modality: Qt.ApplicationModal
    color: Style.background

    function open() {
        show()
        raise()
        requestActivate()
    }
    function showValidationError(text) {
        validation.text = text
        validation.open()
    }

    ColumnLayout {
        id: frame
        anchors.fill: parent
        anchors.margins: 10
        ScrollView {
            objectName: "optionsScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            Column {
                id: body
                width: parent.width
                spacing: 8
            }
        }
        RowLayout {
            id: buttons
            Layout.fillWidth: true
            Button {
                objectName: "optionsLoadDefaults"
                text: qsTr("Load Defaults")
                visible: root.loadDefaultsVisible
                onClicked: root.loadDefaults()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "optionsApply"
                text: qsTr("Apply")
                visible: root.applyVisible
                onClicked: root.apply()
            }
            Button {
                objectName: "optionsOk"
                text: qsTr("OK")
                visible: root.okVisible
                enabled: root.okEnabled
                onClicked: root.ok()
            }
            Button {
                objectName: "optionsCancel"
                text: qsTr("Cancel")
                onClicked: {
                    root.cancel()
                    root.close()
                }
            }
        }
    }
    ValidationErrorDialog { id: validation }
}
