import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Core 1.0
import Sorvan 1.0
import cpp.RadarConstants 1.0

// The application of the edited configuration and, below it, the settings
// of the applied application.
FmcwPanel {
    id: panel
    objectName: "radarApplicationSettings"

    readonly property int radarType: view ? view.radarType : RadarConstants.Unknown
    readonly property var choices: radarType === RadarConstants.ZR4311P
                                   ? ["Raw Data Only", "Presence Sensing"]
                                   : ["Raw Data Only", "Presence Sensing", "Segmentation"]
    readonly property int guiApplication: gui ? gui.application : RadarConstants.None
    readonly property int deviceApplication: device ? device.application : RadarConstants.None

    title: "Application Settings"
    enabled: !replay
    modified: guiApplication !== deviceApplication

    function indexOf(application) {
        if (application === RadarConstants.PresenceSensing)
            return 1
        if (application === RadarConstants.Segmentation)
            return 2
        return 0
    }

    function applicationOf(index) {
        if (index === 1)
            return RadarConstants.PresenceSensing
        if (index === 2)
            return RadarConstants.Segmentation
        return RadarConstants.None
    }

    ColumnLayout {
        width: parent.width
        spacing: 6

        Label {
            text: "Application"
            color: Style.textMuted
        }
        CoreComboBox {
            objectName: "application"
            Layout.fillWidth: true
            model: panel.choices
            modified: panel.modified
            currentIndex: Math.min(panel.indexOf(panel.guiApplication), panel.choices.length - 1)
            onActivated: {
                panel.gui.application = panel.applicationOf(index)
                currentIndex = Qt.binding(function () {
                    return Math.min(panel.indexOf(panel.guiApplication), panel.choices.length - 1)
                })
            }
            HoverHandler { id: applicationHover }
            // Not over the open list of choices, which it would hide.
            ToolTip.visible: applicationHover.hovered && !popup.visible
            ToolTip.text: "Apply and Default buttons work depending on the selected Application.\n"
                          + "If the Application is changed the Apply button overwrites the ZRX settings, "
                          + "regardless of the configuration set by user.\n"
                          + "Default button loads the default configuration for the selected application "
                          + "along with its ZRX settings."
        }
        Loader {
            objectName: "applicationSettingsLoader"
            Layout.fillWidth: true
            sourceComponent: panel.deviceApplication === RadarConstants.PresenceSensing ? presenceSettings
                             : panel.deviceApplication === RadarConstants.Segmentation ? segmentationSettings : null
        }
    }

    Component {
        id: presenceSettings
        PresenceSensingSettings { view: panel.view }
    }
    Component {
        id: segmentationSettings
        SegmentationSettings { view: panel.view }
    }
}
