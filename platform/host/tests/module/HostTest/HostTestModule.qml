import QtQuick 2.12
import QtQuick.Controls 2.12
import Core 1.0
import cpp.CoreConstants 1.0

// The view of the host's test module: one entry in each place a module
// extends.
ModuleBase {
    id: root
    objectName: "hostTestModule"
    title: "Host Test"

    function onClosing() { return hostTestModule.onClosingAnswer() }

    Component {
        id: panel
        ConfigurationGroupBox {
            objectName: "hostTestPanel"
            title: "Test Panel"
            UnitsPanel { width: parent.width }
        }
    }
    Component {
        id: view
        DockingItem {
            objectName: "hostTestView"
            title: "Test View"
            SeriesChart { anchors.fill: parent; title: "Test Chart" }
        }
    }
    PlaybackButton { id: playback; objectName: "hostTestPlayback"; height: 30 }

    Component.onCompleted: {
        var action = actions.add("hostTestHello", { text: "Say &Hello" })
        action.triggered.connect(function() {
            coreView.enqueueUserMessage(CoreConstants.UserMessageType.Info, "Hello from the test module", "details")
        })
        mainMenu.addMenu("", "hostTestMenu", "&Test", 3)
        mainMenu.addAction("hostTestMenu", "hostTestHello")
        mainMenu.addSeparator("device", "hostTestSeparator", -1)
        mainToolbar.addItem(2, playback)
        sideToolbar.addPanel("hostTestPanel", "Test Panel", panel)
        sideToolbar.addActionTool("hostTestHello")
        workspace.addViewType("hostTestView", "Test View", view, {}, false)
        workspace.addArrangement("hostTest", function() {
            sideToolbar.closeAllPanels()
            sideToolbar.openPanel("hostTestPanel")
            workspace.open("hostTestView")
        })
        workspace.runArrangement("hostTest")
        viewManager.setForumNoDevice("https://forum.example.invalid/radar", true)
    }
}
