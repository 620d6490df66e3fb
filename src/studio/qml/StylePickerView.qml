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

    Flickable {
        anchors.fill: parent
        contentWidth: pills.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        Row {
            id: pills
            leftPadding: 8; rightPadding: 8; topPadding: 6; bottomPadding: 6
            spacing: 6
            Repeater {
                model: strip.vm.allStyles
                delegate: Rectangle {
                    id: pill
                    required property string modelData
                    readonly property bool selected: strip.vm.currentStyle === modelData
                    objectName: "stylePill"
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
                            size: 11; font.weight: Font.DemiBold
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
