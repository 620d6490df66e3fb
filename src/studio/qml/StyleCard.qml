import QtQuick
import Kaleidra

// One arrangement in the gallery: symbol, name, description, and the button that makes it
// the current one.
Rectangle {
    id: card
    required property string style
    readonly property bool isCurrent: SwitcherViewModel.currentStyle === style

    objectName: "styleCard"
    height: column.implicitHeight + 36
    radius: 12
    color: StudioColors.white(0.04)
    border.width: isCurrent ? 2 : 1
    border.color: isCurrent ? StudioColors.cyan : StudioColors.white(0.1)

    Column {
        id: column
        x: 18; y: 18
        width: card.width - 36
        spacing: 12

        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, icon.implicitHeight)
            Row {
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                Symbol {
                    id: icon
                    name: SwitcherViewModel.styleIconName(card.style)
                    size: 20
                    color: card.isCurrent ? StudioColors.cyan : "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
                PlainText {
                    id: title
                    text: card.style
                    font.pixelSize: 16; font.bold: true; color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Rectangle {
                objectName: "activeBadge"
                visible: card.isCurrent
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: badge.implicitWidth + 12; height: badge.implicitHeight + 4
                radius: 4
                color: StudioColors.cyan
                PlainText { id: badge; anchors.centerIn: parent; text: "ACTIVE"; font.pixelSize: 9; font.bold: true; color: "black" }
            }
        }

        PlainText {
            objectName: "styleDescription"
            width: parent.width
            text: SwitcherViewModel.styleDescription(card.style)
            font.pixelSize: 12
            color: StudioColors.white(0.65)
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Rectangle {
            objectName: "activateButton"
            property string text: card.isCurrent ? "Currently Active" : "Activate Style"
            width: parent.width
            height: caption.implicitHeight + 14
            radius: 6
            color: card.isCurrent ? StudioColors.white(0.1) : StudioColors.cyan
            PlainText {
                id: caption
                anchors.centerIn: parent
                text: parent.text
                font.pixelSize: 12; font.weight: Font.DemiBold
                color: card.isCurrent ? StudioColors.white(0.7) : "black"
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: SwitcherViewModel.currentStyle = card.style
            }
        }
    }
}
