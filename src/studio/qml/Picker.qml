import QtQuick
import QtQuick.Controls.Basic

// A pop-up picker of texts: shows `current`, reports the user's choice through `chosen`.
ComboBox {
    id: picker
    property string current
    /// The words shown for a value (the value itself by default).
    property var label: (value) => value
    signal chosen(string value)

    height: 30
    font.pixelSize: 13
    currentIndex: Math.max(0, model.indexOf(current))
    onActivated: (index) => picker.chosen(model[index])

    contentItem: PlainText {
        leftPadding: 10
        rightPadding: picker.indicator.width + 6
        text: picker.label(picker.displayText)
        font: picker.font
        color: "white"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: PlainText {
        x: picker.width - width - 10
        anchors.verticalCenter: parent.verticalCenter
        text: "⌄"
        font.pixelSize: 13
        color: StudioColors.white(0.7)
    }
    background: Rectangle {
        radius: 6
        color: picker.pressed ? StudioColors.white(0.14) : StudioColors.white(0.08)
        border.color: StudioColors.white(0.15)
        border.width: 1
    }
    delegate: ItemDelegate {
        required property int index
        required property string modelData
        width: picker.width
        height: 28
        highlighted: picker.highlightedIndex === index
        contentItem: PlainText {
            text: picker.label(modelData)
            font.pixelSize: 13
            font.bold: modelData === picker.current
            color: "white"
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: highlighted ? StudioColors.withAlpha(StudioColors.cyan, 0.25) : "transparent"
            radius: 4
        }
    }
    popup: Popup {
        y: picker.height + 2
        width: picker.width
        padding: 4
        implicitHeight: contentItem.implicitHeight + 8
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: picker.popup.visible ? picker.delegateModel : null
            currentIndex: picker.highlightedIndex
        }
        background: Rectangle {
            color: Qt.rgba(0.12, 0.13, 0.18, 1)
            radius: 6
            border.color: StudioColors.white(0.15)
        }
    }
}
