import QtQuick

// A small plain button of the information bar: an optional mark (the close mark, plain or
// circled, or the power symbol alone) and a label.
Rectangle {
    id: button
    property string label
    property color textColor: Qt.rgba(1, 1, 1, 0.9)
    property int weight: Font.Bold
    property color fill: Qt.rgba(1, 1, 1, 0.12)
    property color stroke: "transparent"
    /// "xmark", "xmark.circle.fill" or none: drawn before the label.
    property string mark
    property real markSize: 10
    property color markColor: textColor
    property real spacing: 4
    property real sidePadding: 8
    property bool round: false
    property bool power: false
    /// What the button does, shown when the pointer rests on it.
    property string tip
    signal clicked()

    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    width: round ? height : row.implicitWidth + 2 * sidePadding
    height: (power ? 11 : text.implicitHeight) + (power ? 10 : 8)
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
    Row {
        id: row
        anchors.centerIn: parent
        visible: !button.power
        spacing: button.mark !== "" ? button.spacing : 0
        XMarkGlyph {
            visible: button.mark !== ""
            width: visible ? size : 0
            size: button.markSize
            circled: button.mark === "xmark.circle.fill"
            color: button.markColor
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainText {
            id: text
            text: button.label
            font.pixelSize: 11; font.weight: button.weight
            color: button.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea { id: mouse; anchors.fill: parent; hoverEnabled: true; onClicked: button.clicked() }
    HoverTip { text: button.tip; hovered: mouse.containsMouse }
}
