import QtQuick

// A row of the Preferences: title and description on the left, a control on the right.
Item {
    id: row
    property string title
    property string description
    property color descriptionColor: StudioColors.white(0.55)
    default property alias control: side.data

    implicitHeight: Math.max(texts.implicitHeight, side.childrenRect.height)
    width: parent ? parent.width : 0

    Column {
        id: texts
        spacing: 2
        width: row.width - side.childrenRect.width - 16
        anchors.verticalCenter: parent.verticalCenter
        PlainText {
            text: row.title
            font.pixelSize: 13; font.weight: Font.Medium
            color: "white"
        }
        PlainText {
            objectName: "rowDescription"
            width: parent.width
            text: row.description
            font.pixelSize: 11
            color: row.descriptionColor
            wrapMode: Text.WordWrap
        }
    }
    Item {
        id: side
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width; height: childrenRect.height
    }
}
