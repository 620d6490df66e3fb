import QtQuick

// A Preferences card: the heading in capitals above its content, on a faint rounded plate.
Rectangle {
    id: card
    property string title
    property alias spacing: content.spacing
    default property alias contentData: content.data

    implicitHeight: content.implicitHeight + 32
    color: StudioColors.white(0.04)
    radius: 10
    border.color: StudioColors.white(0.08)
    border.width: 1

    Column {
        id: content
        x: 16; y: 16
        width: card.width - 32
        PlainText {
            objectName: "cardHeading"
            text: card.title.toUpperCase()
            font.pixelSize: 13; font.weight: Font.DemiBold
            color: StudioColors.white(0.5)
        }
    }
}
