import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12

// Choosers of the display units for range, speed and temperature.
ConfigurationGroupBox {
    id: root
    title: qsTr("Units")
    readonly property QtObject converter: coreView.userSettings.unitsConverter

    GridLayout {
        columns: 2
        width: parent.width
        Label { text: qsTr("Range") }
        UnitChooser {
            objectName: "rangeUnitChooser"
            units: [root.converter.rangeMeters, root.converter.rangeCentimeters, root.converter.rangeMillimeters,
                    root.converter.rangeInch, root.converter.rangeFoot]
            current: root.converter.rangeUnit
            onChosen: root.converter.rangeUnit = unit
        }
        Label { text: qsTr("Speed") }
        UnitChooser {
            objectName: "speedUnitChooser"
            units: [root.converter.speedMetersPerSecond, root.converter.speedKilometersPerHour,
                    root.converter.speedMilesPerHour]
            current: root.converter.speedUnit
            onChosen: root.converter.speedUnit = unit
        }
        Label { text: qsTr("Temperature") }
        UnitChooser {
            objectName: "tempUnitChooser"
            units: [root.converter.tempCelsius, root.converter.tempKelvin, root.converter.tempFahrenheit]
            current: root.converter.tempUnit
            onChosen: root.converter.tempUnit = unit
        }
    }

    component UnitChooser: ComboBox {
        id: chooser
        property var units: []
        property QtObject current: null
        signal chosen(QtObject unit)
        Layout.fillWidth: true
        model: units.map(function(u) { return u.label })
        currentIndex: {
            for (var i = 0; i < units.length; ++i) {
                if (current && units[i].label === current.label)
                    return i
            }
            return -1
        }
        onActivated: chosen(units[index])
    }
}
