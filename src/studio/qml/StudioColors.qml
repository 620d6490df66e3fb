pragma Singleton
import QtQuick

// The Studio's named colours, as the dark system palette has them.
QtObject {
    readonly property color cyan: "#00ffff"
    readonly property color yellow: "#ffd60a"
    readonly property color green: "#30d158"
    readonly property color red: "#ff453a"
    readonly property color purple: "#bf5af2"

    function white(alpha) { return Qt.rgba(1, 1, 1, alpha) }
    function withAlpha(c, alpha) { return Qt.rgba(c.r, c.g, c.b, alpha) }
}
