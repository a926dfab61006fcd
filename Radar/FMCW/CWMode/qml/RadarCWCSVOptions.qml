import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0

// Where the one-frame CSV export goes: the folder and the file-name prefix
// of the CW mode's logging configuration.
OptionsWindow {
    id: window
    objectName: "radarCWCSVOptions"

    property var loggingConfiguration: null
    // The folder and prefix as edited, written on OK.
    property string path: ""
    property string fileName: fileNameField.text
    // False when the stored folder could not be used at opening.
    property bool storedPathValid: true

    title: "Logging Settings"
    loadDefaultsVisible: false
    applyVisible: false
    okVisible: true
    okEnabled: path !== "" && fileName !== ""

    function toUrl(localPath) { return localPath === "" ? "" : "file://" + localPath }
    function toLocalPath(url) {
        var text = url.toString()
        return text.indexOf("file://") === 0 ? decodeURIComponent(text.substring(7)) : text
    }

    function loadFromSettings() {
        if (!loggingConfiguration)
            return
        loggingConfiguration.collectTimestamp()
        // Opening the window creates no folder: the export does, and says so.
        storedPathValid = loggingConfiguration.isLoggingPathUsable()
        path = loggingConfiguration.loggingPath
        fileNameField.text = loggingConfiguration.loggingFileName
    }

    // True when the settings were written.
    function applySettings() {
        if (path === "") {
            showValidationError("Logging path cannot be empty")
            return false
        }
        var nameError = loggingConfiguration.fileNameError(fileName)
        if (nameError !== "") {
            showValidationError(nameError)
            return false
        }
        loggingConfiguration.loggingPath = path
        loggingConfiguration.loggingFileName = fileName
        return true
    }

    onVisibleChanged: if (visible) loadFromSettings()
    onOk: {
        if (applySettings())
            close()
    }

    ConfigurationGroupBox {
        title: "Logging Path"
        width: parent.width
        PathChooser {
            objectName: "cwLoggingPathChooser"
            width: parent.width
            path: window.toUrl(window.path)
            tooltip: "Default path for logging"
            invalid: window.path === "" || !window.storedPathValid
            onPathChosen: {
                window.path = window.toLocalPath(path)
                window.storedPathValid = true
            }
        }
    }

    ConfigurationGroupBox {
        title: "Settings"
        width: parent.width
        RowLayout {
            width: parent.width
            Label {
                text: "File Name Prefix"
                color: Style.textMuted
                ToolTip.visible: prefixHover.hovered
                ToolTip.text: "Filename will be created with prefix and timestamp\n"
                              + "e.g. prefix_20210607-212353.csv"
                HoverHandler { id: prefixHover }
            }
            CoreTextField {
                id: fileNameField
                objectName: "cwFileNameTextField"
                Layout.fillWidth: true
                validate: function (text) {
                    return window.loggingConfiguration ? window.loggingConfiguration.fileNameError(text) : ""
                }
            }
        }
    }
}
