import QtQuick
import QtQuick.Controls.Basic

// A choice that is on or off: its box, its title and a note under it.
CheckBox {
    id: box
    property string title
    property string note

    padding: 0
    width: parent ? parent.width : implicitWidth
    indicator: Rectangle {
        width: 16; height: 16; radius: 4
        y: (box.height - height) / 2
        color: box.checked ? StudioColors.cyan : StudioColors.white(0.08)
        border.color: box.checked ? StudioColors.cyan : StudioColors.white(0.3)
        PlainText { anchors.centerIn: parent; visible: box.checked; text: "✓"; font.pixelSize: 12; font.bold: true; color: "black" }
    }
    contentItem: Column {
        leftPadding: 24
        spacing: 2
        PlainText { text: box.title; font.pixelSize: 13; font.weight: Font.Medium; color: "white" }
        PlainText {
            visible: box.note !== ""
            width: box.width - 24
            text: box.note
            font.pixelSize: 11; color: StudioColors.white(0.55)
            wrapMode: Text.WordWrap
        }
    }
}
