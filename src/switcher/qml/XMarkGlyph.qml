import QtQuick
import QtQuick.Shapes

// The close mark, drawn: a bold ✕, or cut out of a filled disc (`circled`).
Shape {
    id: glyph
    property color color: "white"
    property real size: 10
    property bool circled: false
    width: size; height: size

    // The ✕ as one outline: a plus of arms `t` half thick and `a` long, turned 45°.
    function cross(t, a) {
        const plus = [[t, a], [t, t], [a, t], [a, -t], [t, -t], [t, -a],
                      [-t, -a], [-t, -t], [-a, -t], [-a, t], [-t, t], [-t, a], [t, a]]
        const c = size / 2, k = Math.SQRT1_2
        return plus.map(p => Qt.point(c + (p[0] - p[1]) * k, c + (p[0] + p[1]) * k))
    }

    ShapePath {
        strokeWidth: -1
        fillColor: glyph.color
        fillRule: ShapePath.OddEvenFill
        // The disc, when circled: the cross inside it is a hole.
        PathAngleArc {
            centerX: glyph.size / 2; centerY: glyph.size / 2
            radiusX: glyph.circled ? glyph.size / 2 : 0; radiusY: radiusX
            startAngle: 0; sweepAngle: 360
        }
        PathMove { x: glyph.size / 2; y: glyph.size / 2 }
        PathPolyline {
            path: glyph.circled ? glyph.cross(glyph.size * 0.07, glyph.size * 0.27)
                                : glyph.cross(glyph.size * 0.09, glyph.size * 0.5)
        }
    }
}
