import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Layouts 1.12
import Sorvan 1.0

// The workspace's stacks side by side, each a tab bar over its views. Each
// open view is made once and kept while it is open, so switching tabs or
// splitting keeps its state. A view closed and opened again before the layout
// runs (a mode that replaces another's view types) is made anew: the item is
// kept per opening, not per view type id.
Item {
    id: root
    objectName: "workspaceView"
    property var created: ({})
    property var instances: ({})

    Item { id: pool; visible: false }

    function layoutViews() {
        var stacks = workspace.stacks
        var open = {}
        for (var s = 0; s < stacks.length; ++s) {
            var holder = stackRepeater.itemAt(s)
            if (!holder)
                continue
            var views = stacks[s].views
            for (var v = 0; v < views.length; ++v) {
                var id = views[v]
                open[id] = true
                var item = created[id]
                var instance = workspace.viewInstance(id)
                if (item && instances[id] !== instance) {
                    item.destroy()
                    delete created[id]
                    item = null
                }
                if (!item) {
                    var component = workspace.viewComponent(id)
                    if (!component)
                        continue
                    item = component.createObject(pool, workspace.viewProperties(id))
                    if (!item) {
                        console.warn("Cannot create view " + id + ": " + component.errorString())
                        continue
                    }
                    created[id] = item
                    instances[id] = instance
                    workspace.registerView(id, item)
                }
                item.parent = holder.content
                item.anchors.fill = holder.content
                item.visible = v === stacks[s].current
            }
        }
        for (var key in created) {
            if (!open[key]) {
                created[key].destroy()
                delete created[key]
                delete instances[key]
            }
        }
    }

    Connections {
        target: workspace
        function onStacksChanged() { Qt.callLater(root.layoutViews) }
    }

    Column {
        anchors.centerIn: parent
        visible: workspace.stacks.length === 0
        spacing: 8
        Label {
            objectName: "emptyWorkspace"
            anchors.horizontalCenter: parent.horizontalCenter
            text: viewManager.isConnectedToDevice ? qsTr("No view open") : qsTr("Connect a board to start")
            color: Style.textMuted
            font.pixelSize: 18
        }
        Label {
            objectName: "forumLink"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: viewManager.showForum && viewManager.currentForum !== ""
            text: qsTr("Questions? Visit the <a href=\"%1\">support forum</a>.").arg(viewManager.currentForum)
            // Styled text draws the link's underline below the letters.
            textFormat: Text.StyledText
            onLinkActivated: Qt.openUrlExternally(link)
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 4
        Repeater {
            id: stackRepeater
            model: workspace.stacks
            onItemAdded: Qt.callLater(root.layoutViews)
            delegate: ColumnLayout {
                id: stack
                readonly property int stackIndex: index
                property alias content: content
                objectName: "workspaceStack" + index
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                TabBar {
                    Layout.fillWidth: true
                    currentIndex: modelData.current
                    Repeater {
                        model: modelData.views
                        TabButton {
                            objectName: "tab_" + modelData
                            text: workspace.viewName(modelData)
                            // The title is laid out left of the close button.
                            rightPadding: leftPadding + 24
                            width: implicitWidth
                            onClicked: workspace.setCurrent(stack.stackIndex, index)
                            ToolButton {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 24
                                height: 24
                                text: "\u00d7"
                                onClicked: workspace.requestClose(modelData)
                            }
                        }
                    }
                }
                Rectangle {
                    id: content
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    color: Style.panel
                }
            }
        }
    }
}
