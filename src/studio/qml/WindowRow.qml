import QtQuick
import Kaleidra

// One window or tab in the Studio's list, with its Focus and Close buttons.
Rectangle {
    id: row
    required property int index
    required property string appName
    required property string windowTitle
    required property bool isTab
    required property string domainName
    required property int ownerPID
    required property string iconSource
    signal focusRequested()
    signal closeRequested()
    signal hideApplicationRequested()

    objectName: "windowRow"
    height: content.implicitHeight + 24
    radius: 8
    color: StudioColors.white(0.03)
    border.color: StudioColors.white(0.08)
    border.width: 1

    // The row's rarer action shows only while the pointer is on the row.
    HoverHandler { id: hover }

    Item {
        id: icon
        x: 12
        width: 28; height: 28
        anchors.verticalCenter: parent.verticalCenter
        Image {
            id: iconImage
            objectName: "rowIcon"
            anchors.fill: parent
            source: row.iconSource
            fillMode: Image.PreserveAspectFit
            visible: row.iconSource !== ""
        }
        Symbol {
            objectName: "rowSymbol"
            anchors.centerIn: parent
            visible: row.iconSource === ""
            name: row.isTab ? "globe" : "macwindow"
            size: 20
            color: StudioColors.cyan
        }
    }

    Column {
        id: content
        anchors.left: icon.right; anchors.leftMargin: 12
        anchors.right: actions.left; anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Row {
            spacing: 6
            PlainText {
                text: row.appName
                font.pixelSize: 13; font.bold: true; color: "white"
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                objectName: "tabBadge"
                visible: row.isTab
                width: tab.implicitWidth + 8; height: tab.implicitHeight + 2
                radius: 3
                color: StudioColors.withAlpha(StudioColors.cyan, 0.18)
                anchors.verticalCenter: parent.verticalCenter
                PlainText { id: tab; anchors.centerIn: parent; text: "TAB"; font.pixelSize: 8; font.bold: true; color: StudioColors.cyan }
            }
            PlainText {
                objectName: "rowDomain"
                visible: row.isTab && row.domainName !== ""
                text: "• " + row.domainName
                font.pixelSize: 10; font.weight: Font.DemiBold; font.family: "DejaVu Sans Mono"
                color: StudioColors.cyan
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        PlainText {
            objectName: "rowTitle"
            width: parent.width
            text: row.windowTitle
            font.pixelSize: 12
            color: StudioColors.white(0.6)
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }

    Row {
        id: actions
        anchors.right: parent.right; anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Pill {
            objectName: "hideApplicationButton"
            // First in the row, so that the buttons after it stay where they are.
            visible: hover.hovered
            caption: "Never show this application"
            fontSize: 11; fontWeight: Font.Normal
            sidePadding: 8; verticalPadding: 3
            radius: 5
            fill: StudioColors.white(0.06)
            stroke: StudioColors.white(0.12); strokeWidth: 1
            textColor: StudioColors.white(0.7)
            anchors.verticalCenter: parent.verticalCenter
            onClicked: row.hideApplicationRequested()
        }
        PlainText {
            objectName: "rowPID"
            text: "PID " + row.ownerPID
            font.pixelSize: 11; font.family: "DejaVu Sans Mono"
            color: StudioColors.white(0.4)
            anchors.verticalCenter: parent.verticalCenter
        }
        Pill {
            objectName: "focusButton"
            caption: "Focus"
            fontSize: 11; fontWeight: Font.Normal
            sidePadding: 8; verticalPadding: 3
            radius: 5
            fill: StudioColors.white(0.1)
            stroke: StudioColors.white(0.15); strokeWidth: 1
            anchors.verticalCenter: parent.verticalCenter
            onClicked: row.focusRequested()
        }
        Pill {
            objectName: "closeButton"
            caption: "Close"
            fontSize: 11; fontWeight: Font.Normal
            sidePadding: 8; verticalPadding: 3
            radius: 5
            fill: StudioColors.withAlpha(StudioColors.red, 0.18)
            stroke: StudioColors.withAlpha(StudioColors.red, 0.35); strokeWidth: 1
            textColor: StudioColors.red
            anchors.verticalCenter: parent.verticalCenter
            onClicked: row.closeRequested()
        }
    }
}
