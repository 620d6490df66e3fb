import QtQuick
import QtQuick.Controls.Basic
import Kaleidra

// A strip of pills, one per arrangement; the chosen one is filled.
Rectangle {
    id: strip
    objectName: "stylePicker"
    required property var vm
    /// The width that shows every pill.
    readonly property real naturalWidth: pills.implicitWidth

    height: pills.implicitHeight
    radius: 12
    color: Qt.rgba(0, 0, 0, 0.65)
    border.color: StudioColors.white(0.12)
    border.width: 1
    clip: true

    /// Scrolls the strip so that the chosen arrangement's pill is wholly in view.
    function reveal() {
        for (let i = 0; i < pillRepeater.count; ++i) {
            const pill = pillRepeater.itemAt(i)
            // The model's choice itself: the pills' own bindings may not have caught up yet.
            if (!pill || pill.modelData !== strip.vm.currentStyle)
                continue
            const right = pill.x + pill.width + pills.rightPadding
            if (right > flick.contentX + flick.width)
                flick.contentX = Math.min(right - flick.width, flick.contentWidth - flick.width)
            if (pill.x - pills.leftPadding < flick.contentX)
                flick.contentX = Math.max(pill.x - pills.leftPadding, 0)
        }
    }
    Connections {
        target: strip.vm
        function onCurrentStyleChanged() { Qt.callLater(strip.reveal) }
    }
    onWidthChanged: Qt.callLater(reveal)

    Flickable {
        id: flick
        objectName: "stylePickerFlick"
        anchors.fill: parent
        contentWidth: pills.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        // The mouse wheel scrolls the strip sideways, either way it turns.
        WheelHandler {
            target: null
            onWheel: (event) => {
                const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
                flick.contentX = Math.max(0, Math.min(flick.contentX - delta,
                                                      flick.contentWidth - flick.width))
            }
        }
        Row {
            id: pills
            leftPadding: 8; rightPadding: 8; topPadding: 6; bottomPadding: 6
            spacing: 6
            Repeater {
                id: pillRepeater
                model: strip.vm.allStyles
                onItemAdded: Qt.callLater(strip.reveal)
                delegate: Rectangle {
                    id: pill
                    required property string modelData
                    readonly property bool selected: strip.vm.currentStyle === modelData
                    objectName: "stylePill"
                    // The strip lays its pills out later than the choice changes: the chosen
                    // one is brought into view again wherever it lands.
                    onXChanged: if (selected) Qt.callLater(strip.reveal)
                    onWidthChanged: if (selected) Qt.callLater(strip.reveal)
                    width: label.implicitWidth + 20
                    height: label.implicitHeight + 14
                    radius: 8
                    color: selected ? StudioColors.cyan : StudioColors.white(0.06)
                    border.width: 1
                    border.color: selected ? StudioColors.cyan : StudioColors.white(0.1)
                    Row {
                        id: label
                        anchors.centerIn: parent
                        spacing: 5
                        Symbol {
                            name: strip.vm.styleIconName(pill.modelData)
                            size: 12
                            color: pill.selected ? "black" : StudioColors.white(0.85)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        PlainText {
                            text: pill.modelData
                            font.pixelSize: 12
                            font.weight: pill.selected ? Font.Bold : Font.Medium
                            color: pill.selected ? "black" : StudioColors.white(0.85)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    MouseArea {
                        id: hover
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: strip.vm.currentStyle = pill.modelData
                    }
                    ToolTip.visible: hover.containsMouse
                    ToolTip.delay: 600
                    ToolTip.text: strip.vm.styleDescription(pill.modelData)
                }
            }
        }
    }
}
