import QtQuick
import Kaleidra

// The overlay panel's content. It draws only the cards and the information bar: around them
// the live desktop shows, through a translucent window where a compositing manager runs,
// else through the window's shape (the items that carry a `shapeRadius` make it).
Item {
    id: panel
    signal dismissed()
    signal quitRequested()
    signal closeSelectedRequested()

    SwitcherOverlayView {
        objectName: "overlay"
        anchors.fill: parent
        onDismissed: panel.dismissed()
        onQuitRequested: panel.quitRequested()
        onCloseSelectedRequested: panel.closeSelectedRequested()
    }
}
