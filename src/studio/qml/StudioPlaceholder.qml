import QtQuick
import Kaleidra

// The Studio window until its sections arrive: the name, what is listed, the shortcut.
Rectangle {
    color: Qt.rgba(0.05, 0.06, 0.09, 1)
    WindowListModel { id: windows; reach: 3 }
    Column {
        anchors.centerIn: parent
        spacing: 14
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Kaleidra Studio"; font.pixelSize: 28; font.bold: true; color: "white" }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: SwitcherViewModel.shortcutKey; font.pixelSize: 14; color: SwitcherViewModel.primaryColor }
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: windows.count + " windows"; font.pixelSize: 14; color: Qt.rgba(1, 1, 1, 0.6) }
    }
}
