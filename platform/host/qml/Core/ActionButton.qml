import QtQuick 2.12
import QtQuick.Controls 2.12

// A button showing one action of `actions`: its text, state and trigger.
ToolButton {
    id: root
    property string actionId
    property QtObject hostAction: null

    function lookUp() { hostAction = actionId !== "" ? actions.get(actionId) : null }
    onActionIdChanged: lookUp()
    Component.onCompleted: lookUp()

    text: hostAction ? hostAction.text.replace("&&", "\u0001").replace("&", "").replace("\u0001", "&") : ""
    // Held disabled by the bar's setEnabled; the action's state holds as well.
    property bool barEnabled: true
    enabled: barEnabled && hostAction !== null && hostAction.enabled
    visible: hostAction !== null && hostAction.visible
    checkable: hostAction !== null && hostAction.checkable
    checked: hostAction !== null && hostAction.checked
    onClicked: {
        if (hostAction)
            hostAction.trigger()
        checked = Qt.binding(function() { return hostAction !== null && hostAction.checked })
    }

    Connections {
        target: actions
        function onAdded(id) { if (id === root.actionId) root.lookUp() }
        function onRemoved(id) { if (id === root.actionId) root.hostAction = null }
    }
}
