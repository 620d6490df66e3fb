import QtQuick
import QtQuick.Shapes
import Kaleidra

// The Studio's live preview of the switcher: search, re-scan, the cards of the matching
// windows in the current arrangement, the arrangement pills and the key hints.
Item {
    id: canvas
    objectName: "switcherCanvas"

    WindowListModel {
        id: windows
        reach: 3
        filterText: SwitcherViewModel.searchText
    }

    component HintBadge: Row {
        property string key
        property string label
        spacing: 5
        Rectangle {
            width: keyText.implicitWidth + 10; height: keyText.implicitHeight + 4
            radius: 4
            color: StudioColors.white(0.1)
            anchors.verticalCenter: parent.verticalCenter
            PlainText {
                id: keyText
                anchors.centerIn: parent
                text: parent.parent.key
                font.pixelSize: 10; font.bold: true; font.family: "DejaVu Sans Mono"
                color: StudioColors.cyan
            }
        }
        PlainText {
            text: parent.label
            font.pixelSize: 11
            color: StudioColors.white(0.55)
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Column {
        anchors.fill: parent
        spacing: 16

        Item {
            id: topRow
            width: parent.width
            height: 20 + Math.max(search.height, scan.height)
            SearchBarView {
                id: search
                x: 24; y: 20
                vm: SwitcherViewModel
                matchCount: windows.count
                totalCount: WindowManager.count
            }
            Pill {
                id: scan
                objectName: "scanButton"
                anchors.right: parent.right; anchors.rightMargin: 24
                y: 20 + (search.height - height) / 2
                symbol: "arrow.clockwise"; symbolSize: 12
                caption: "Scan Windows"
                fontSize: 12; fontWeight: Font.Medium
                spacing: 6; sidePadding: 12; verticalPadding: 7
                radius: 8
                fill: StudioColors.white(0.08)
                onClicked: WindowManager.refreshWindows(false)
            }
        }

        Item {
            id: stage
            objectName: "cardStage"
            width: parent.width
            height: parent.height - topRow.height - pickerSlot.height - hintSlot.height - 3 * parent.spacing
            clip: true

            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeWidth: -1
                    fillGradient: RadialGradient {
                        centerX: stage.width / 2; centerY: stage.height / 2
                        focalX: centerX; focalY: centerY
                        centerRadius: 450; focalRadius: 40
                        GradientStop { position: 0; color: StudioColors.withAlpha(StudioColors.cyan, 0.12) }
                        GradientStop { position: 0.5; color: StudioColors.withAlpha(StudioColors.purple, 0.06) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                    PathLine { x: stage.width; y: 0 }
                    PathLine { x: stage.width; y: stage.height }
                    PathLine { x: 0; y: stage.height }
                    PathLine { x: 0; y: 0 }
                }
            }

            Column {
                objectName: "emptyState"
                anchors.centerIn: parent
                visible: windows.count === 0
                spacing: 10
                Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: "magnifyingglass"; size: 40; color: StudioColors.white(0.3) }
                PlainText { text: "No matching windows"; font.pixelSize: 15; color: StudioColors.white(0.6) }
            }

            // The cards keep their own size; a stage smaller than a card shrinks them all.
            Item {
                id: cards
                anchors.centerIn: parent
                width: stage.width; height: stage.height
                scale: Math.min(1, stage.width / 1000, stage.height / 560)

                Repeater {
                    model: windows
                    delegate: CardSlot {
                        count: windows.count
                        // A first click selects; a click on the selection brings it forward.
                        onSelect: isSelected ? windows.focusItem(index) : windows.selectItem(index)
                        onClose: windows.closeItem(index)
                    }
                }
            }
        }

        Item {
            id: pickerSlot
            width: parent.width
            height: picker.height + 6
            StylePickerView {
                id: picker
                vm: SwitcherViewModel
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(naturalWidth, parent.width - 48)
            }
        }

        Item {
            id: hintSlot
            width: parent.width
            height: hints.height + 16
            Row {
                id: hints
                objectName: "hintRow"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16
                HintBadge { key: "← / →"; label: "Orbit Cards" }
                HintBadge { key: "Return"; label: "Focus Window" }
                HintBadge { key: "Pills"; label: "Switch 12 Styles" }
                HintBadge { key: "Click Card"; label: "Bring to Front" }
            }
        }
    }
}
