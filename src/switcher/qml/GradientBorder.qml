import QtQuick
import QtQuick.Shapes

// A rounded-rectangle ring painted with a gradient: the conic "cosmic" border or a linear
// one through the theme's colours.
Shape {
    id: border
    property real radius: 12
    property real lineWidth: 2
    property bool conic: true
    property real startAngle: 45
    property var colors: []

    function ringPath(w, h, r, t) {
        function rounded(x, y, w2, h2, r2) {
            r2 = Math.max(0, Math.min(r2, w2 / 2, h2 / 2))
            return "M" + (x + r2) + "," + y + " H" + (x + w2 - r2)
                 + " A" + r2 + "," + r2 + " 0 0 1 " + (x + w2) + "," + (y + r2)
                 + " V" + (y + h2 - r2)
                 + " A" + r2 + "," + r2 + " 0 0 1 " + (x + w2 - r2) + "," + (y + h2)
                 + " H" + (x + r2)
                 + " A" + r2 + "," + r2 + " 0 0 1 " + x + "," + (y + h2 - r2)
                 + " V" + (y + r2)
                 + " A" + r2 + "," + r2 + " 0 0 1 " + (x + r2) + "," + y + " Z "
        }
        return rounded(0, 0, w, h, r) + rounded(t, t, w - 2 * t, h - 2 * t, r - t)
    }

    ShapePath {
        strokeWidth: -1
        fillRule: ShapePath.OddEvenFill
        fillGradient: border.conic ? conicGradient : linearGradient
        PathSvg { path: border.ringPath(border.width, border.height, border.radius, border.lineWidth) }
    }
    // Clockwise from the start angle: Qt's conical gradient runs counter-clockwise, so it is
    // mirrored, its angle and its stops.
    ConicalGradient {
        id: conicGradient
        centerX: border.width / 2
        centerY: border.height / 2
        angle: (360 - border.startAngle % 360) % 360
        stops: border.stopsFor(border.colors, true)
    }
    LinearGradient {
        id: linearGradient
        x1: 0; y1: 0
        x2: border.width; y2: border.height
        stops: border.stopsFor(border.colors, false)
    }

    function stopsFor(list, reversed) {
        var stops = []
        for (var i = 0; i < list.length; ++i) {
            const at = list.length > 1 ? i / (list.length - 1) : 0
            stops.push(gradientStop.createObject(border, {
                position: reversed ? 1 - at : at, color: list[i] }))
        }
        return stops
    }
    Component { id: gradientStop; GradientStop {} }
}
