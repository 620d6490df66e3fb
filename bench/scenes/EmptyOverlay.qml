import QtQuick
import Kaleidra

// The floor of the scene benchmark: the overlay's full-screen window with nothing in it but a
// small mark that springs to each new selection as the cards do. What a frame costs here is
// what the window, the render loop and the buffer swap cost before anything is drawn.
// Loaded in place of the overlay's panel through KALEIDRA_OVERLAY_SCENE.
Item {
    id: floor
    signal dismissed()
    signal quitRequested()
    signal closeSelectedRequested()

    readonly property real spring: Math.pow(2 * Math.PI / 0.3, 2) * 0.016
    readonly property real damping: 2 * 0.86 * (2 * Math.PI / 0.3) * 0.016

    Rectangle {
        width: 8
        height: 8
        color: "white"
        y: floor.height / 2
        x: floor.width / 2 + 40 * (WindowManager.selectedIndex % 9 - 4)
        Behavior on x { SpringAnimation { spring: floor.spring; damping: floor.damping; epsilon: 0.25 } }
    }
}
