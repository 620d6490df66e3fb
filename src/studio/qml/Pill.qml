import QtQuick

// A small clickable pill: an optional symbol and a caption on a rounded fill.
Rectangle {
    id: pill
    property string symbol
    property real symbolSize: 10
    property string caption
    property real fontSize: 11
    property int fontWeight: Font.Bold
    property bool monospaced: false
    property real spacing: 4
    property real sidePadding: 9
    property real verticalPadding: 5
    property color textColor: "white"
    property color fill: StudioColors.white(0.15)
    property color stroke: "transparent"
    property real strokeWidth: 0
    property bool clickable: true
    signal clicked()

    implicitWidth: row.implicitWidth + 2 * sidePadding
    implicitHeight: row.implicitHeight + 2 * verticalPadding
    width: implicitWidth; height: implicitHeight
    radius: 6
    color: fill
    border.color: stroke
    border.width: strokeWidth
    opacity: area.pressed ? 0.75 : 1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: pill.symbol !== "" ? pill.spacing : 0
        Symbol {
            visible: pill.symbol !== ""
            name: pill.symbol
            size: pill.symbolSize
            color: pill.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
        PlainText {
            objectName: "pillCaption"
            text: pill.caption
            font.pixelSize: pill.fontSize
            font.weight: pill.fontWeight
            font.family: pill.monospaced ? "DejaVu Sans Mono" : Qt.application.font.family
            color: pill.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: pill.clickable
        cursorShape: Qt.PointingHandCursor
        onClicked: pill.clicked()
    }
}
