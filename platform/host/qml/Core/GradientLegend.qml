import QtQuick 2.12

// A colour scale: the gradient of `stops` (position 0 at the bottom) with
// marks between minimum and maximum.
Item {
    id: root
    property string title
    property var stops: []
    property real minimum: -100
    property real maximum: 0
    property var marks: []
    property int decimals: 0
    implicitWidth: 90

    onStopsChanged: bar.requestPaint()

    Text {
        id: caption
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.title
        font.pixelSize: 12
    }
    Canvas {
        id: bar
        objectName: "legendBar"
        anchors { top: caption.bottom; bottom: parent.bottom; left: parent.left; topMargin: 4; bottomMargin: 8 }
        width: 20
        onHeightChanged: requestPaint()
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            var gradient = ctx.createLinearGradient(0, height, 0, 0)
            for (var i = 0; i < root.stops.length; ++i)
                gradient.addColorStop(root.stops[i].position, root.stops[i].color)
            ctx.fillStyle = root.stops.length > 0 ? gradient : "#cccccc"
            ctx.fillRect(0, 0, width, height)
        }
    }
    Repeater {
        model: root.marks
        Text {
            x: bar.width + 4
            y: bar.y + bar.height * (root.maximum - modelData) / Math.max(1e-9, root.maximum - root.minimum) - height / 2
            text: Number(modelData).toFixed(root.decimals)
            font.pixelSize: 11
        }
    }
}
