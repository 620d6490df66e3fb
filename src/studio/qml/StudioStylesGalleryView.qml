import QtQuick
import QtQuick.Controls.Basic
import Kaleidra

// Every arrangement as a card in a grid whose column count follows the width.
Column {
    id: gallery
    objectName: "stylesGallery"
    spacing: 20

    Column {
        id: heading
        leftPadding: 28; rightPadding: 28; topPadding: 24
        spacing: 4
        PlainText { text: "3D Arrangement Styles"; font.pixelSize: 22; font.bold: true; color: "white" }
        PlainText { text: "Select your preferred 3D spatial layout."; font.pixelSize: 13; color: StudioColors.white(0.6) }
    }

    Flickable {
        id: scroller
        width: gallery.width
        height: gallery.height - heading.height - gallery.spacing
        contentHeight: grid.height + 56
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Grid {
            id: grid
            objectName: "galleryGrid"
            readonly property real gridWidth: scroller.width - 56
            x: 28; y: 28
            columns: StudioLayout.galleryColumns(gridWidth)
            columnSpacing: 16
            rowSpacing: 16
            Repeater {
                model: SwitcherViewModel.allStyles
                delegate: StyleCard {
                    required property string modelData
                    style: modelData
                    width: (grid.gridWidth - (grid.columns - 1) * grid.columnSpacing) / grid.columns
                }
            }
        }
    }
}
