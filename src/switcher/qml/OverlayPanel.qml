import QtQuick
import Kaleidra

// The overlay panel's content. It draws only the cards and the information bar: around them
// the live desktop shows, through a translucent window where a compositing manager runs;
// else a picture of the screen taken as it opens is drawn behind them, or, failing that,
// the desktop shows through the window's shape (the items that carry a `shapeRadius`
// make it).
Item {
    id: panel
    signal dismissed()
    signal quitRequested()
    signal closeSelectedRequested()
    /// Without a compositing manager: the picture of the screen the overlay covers, which
    /// its translucent parts blend with (set by the shell as it opens).
    property string backdrop: ""

    Image {
        objectName: "backdrop"
        anchors.fill: parent
        visible: panel.backdrop !== ""
        source: panel.backdrop
        cache: false
        smooth: false
    }

    SwitcherOverlayView {
        objectName: "overlay"
        anchors.fill: parent
        onDismissed: panel.dismissed()
        onQuitRequested: panel.quitRequested()
        onCloseSelectedRequested: panel.closeSelectedRequested()
    }
}
