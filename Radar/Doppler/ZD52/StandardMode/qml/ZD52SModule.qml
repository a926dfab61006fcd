import QtQuick 2.12
import Core 1.0

// View of the Doppler mode.
ModuleBase {
    title: "Doppler"
}
