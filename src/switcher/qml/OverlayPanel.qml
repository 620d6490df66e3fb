import QtQuick
import Kaleidra

// The overlay panel's content: the picture of the desktop behind, dimmed, and the overlay.
Item {
    id: panel
    property string backdropSource: ""
    signal dismissed()
    signal quitRequested()
    signal closeSelectedRequested()

    Image {
        anchors.fill: parent
        source: panel.backdropSource
        visible: panel.backdropSource !== ""
        fillMode: Image.Stretch
    }
    Rectangle { anchors.fill: parent; color: Qt.rgba(0.02, 0.03, 0.06, 0.55) }

    SwitcherOverlayView {
        objectName: "overlay"
        anchors.fill: parent
        onDismissed: panel.dismissed()
        onQuitRequested: panel.quitRequested()
        onCloseSelectedRequested: panel.closeSelectedRequested()
    }
}
