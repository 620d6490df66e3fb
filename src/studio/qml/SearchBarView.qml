import QtQuick
import QtQuick.Controls.Basic
import Kaleidra

// The search field over the Studio's preview, with its clear button and match counter.
Rectangle {
    id: bar
    objectName: "searchBar"
    required property var vm
    required property int matchCount
    required property int totalCount
    readonly property bool hasText: vm.searchText !== ""

    width: 440
    height: row.implicitHeight + 18
    radius: 10
    color: Qt.rgba(0, 0, 0, 0.65)
    border.width: 1
    border.color: hasText ? StudioColors.withAlpha(StudioColors.cyan, 0.6) : StudioColors.white(0.15)

    Row {
        id: row
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Symbol {
            name: "magnifyingglass"; size: 14
            color: StudioColors.cyan
            anchors.verticalCenter: parent.verticalCenter
        }
        TextField {
            id: field
            objectName: "searchField"
            width: bar.width - 28 - x - (clear.visible ? clear.width + row.spacing : 0) - counter.width - row.spacing
            anchors.verticalCenter: parent.verticalCenter
            padding: 0
            background: null
            text: bar.vm.searchText
            onTextEdited: bar.vm.searchText = text
            placeholderText: "Type letters to filter windows & tabs..."
            placeholderTextColor: StudioColors.white(0.35)
            font.pixelSize: 14; font.weight: Font.Medium
            color: "white"
            selectByMouse: true
        }
        Symbol {
            id: clear
            objectName: "clearButton"
            visible: bar.hasText
            name: "xmark.circle.fill"; size: 13
            color: StudioColors.white(0.6)
            anchors.verticalCenter: parent.verticalCenter
            MouseArea { anchors.fill: parent; anchors.margins: -4; onClicked: bar.vm.searchText = "" }
        }
        Rectangle {
            id: counter
            objectName: "matchCounter"
            property string text: bar.matchCount + "/" + bar.totalCount
            width: counterText.implicitWidth + 12; height: counterText.implicitHeight + 4
            radius: 4
            color: StudioColors.white(0.08)
            anchors.verticalCenter: parent.verticalCenter
            PlainText {
                id: counterText
                anchors.centerIn: parent
                text: parent.text
                font.pixelSize: 11; font.weight: Font.DemiBold; font.family: "DejaVu Sans Mono"
                color: StudioColors.white(0.45)
            }
        }
    }
}
