import QtQuick
import QtQuick.Controls.Basic
import Kaleidra

// Every window and tab the switcher knows, in its order, with Focus and Close per row.
Column {
    id: list
    objectName: "windowsList"
    spacing: 16

    WindowListModel { id: windows }

    Item {
        id: header
        width: list.width
        height: 24 + Math.max(titles.implicitHeight, refresh.height)
        Column {
            id: titles
            x: 28; y: 24
            spacing: 4
            PlainText { text: "Discovered Windows & Tabs"; font.pixelSize: 22; font.bold: true; color: "white" }
            PlainText {
                objectName: "countLine"
                text: WindowManager.count + Words.text.windowCountSuffix
                font.pixelSize: 13; color: StudioColors.white(0.6)
            }
        }
        Pill {
            id: refresh
            objectName: "refreshButton"
            anchors.right: parent.right; anchors.rightMargin: 28
            y: 24 + (titles.implicitHeight - height) / 2
            caption: "Refresh Scan"
            fontSize: 13; fontWeight: Font.Medium
            sidePadding: 12; verticalPadding: 6
            fill: StudioColors.cyan; textColor: "black"
            onClicked: WindowManager.refreshWindows(false)
        }
    }

    // Rows are built as they scroll into view.
    ListView {
        id: rows
        width: list.width
        height: list.height - header.height - list.spacing
        leftMargin: 28; rightMargin: 28; bottomMargin: 28
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        model: windows
        delegate: WindowRow {
            width: rows.width - 56
            onFocusRequested: windows.focusItem(index)
            onCloseRequested: windows.closeItem(index)
            onHideApplicationRequested: WindowManager.hideApplication(appName)
        }
    }
}
