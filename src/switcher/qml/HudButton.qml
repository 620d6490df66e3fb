import QtQuick

// A small plain button of the information bar.
Rectangle {
    id: button
    property string label
    property color textColor: Qt.rgba(1, 1, 1, 0.9)
    property color fill: Qt.rgba(1, 1, 1, 0.12)
    property color stroke: "transparent"
    property bool round: false
    property bool power: false
    /// What the button does, shown when the pointer rests on it.
    property string tip
    signal clicked()

    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    width: round ? height : text.implicitWidth + 18
    height: text.implicitHeight + 8
    radius: round ? height / 2 : 6
    color: fill
    border.width: stroke.a > 0 ? 1 : 0
    border.color: stroke
    PowerGlyph {
        anchors.centerIn: parent
        visible: button.power
        size: 11
        color: button.textColor
    }
    PlainText {
        id: text
        anchors.centerIn: parent
        visible: !button.power
        text: button.power ? "W" : button.label
        font.pixelSize: 11; font.bold: true
        color: button.textColor
    }
    MouseArea { id: mouse; anchors.fill: parent; hoverEnabled: true; onClicked: button.clicked() }
    HoverTip { text: button.tip; hovered: mouse.containsMouse }
}
