import QtQuick

// A tooltip in plain text: shown below its parent after the pointer rests on it a moment.
// `hovered` is the parent's hover state (a MouseArea's containsMouse).
Rectangle {
    id: tip
    property string text
    property bool hovered: false

    objectName: "hoverTip"
    readonly property real shapeRadius: radius
    visible: shown && text !== ""
    property bool shown: false
    z: 1000
    anchors.top: parent ? parent.bottom : undefined
    anchors.topMargin: 6
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: label.implicitWidth + 14; height: label.implicitHeight + 8
    radius: 5
    color: Qt.rgba(0.12, 0.13, 0.18, 0.95)
    border.color: Qt.rgba(1, 1, 1, 0.18)

    onHoveredChanged: hovered ? delay.restart() : (delay.stop(), shown = false)
    Timer { id: delay; interval: 600; onTriggered: tip.shown = true }

    PlainText {
        id: label
        anchors.centerIn: parent
        text: tip.text
        font.pixelSize: 11
        color: Qt.rgba(1, 1, 1, 0.9)
    }
}
