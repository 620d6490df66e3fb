import QtQuick
import QtQuick.Shapes

// The power symbol, drawn: an open ring with a bar through its gap.
Shape {
    id: glyph
    property color color: "white"
    property real size: 11
    width: size; height: size
    ShapePath {
        strokeColor: glyph.color
        strokeWidth: glyph.size * 0.16
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        startX: glyph.size * 0.28; startY: glyph.size * 0.25
        PathArc {
            x: glyph.size * 0.72; y: glyph.size * 0.25
            radiusX: glyph.size * 0.40; radiusY: glyph.size * 0.40
            useLargeArc: true
            direction: PathArc.Counterclockwise
        }
    }
    ShapePath {
        strokeColor: glyph.color
        strokeWidth: glyph.size * 0.16
        capStyle: ShapePath.RoundCap
        startX: glyph.size * 0.5; startY: glyph.size * 0.05
        PathLine { x: glyph.size * 0.5; y: glyph.size * 0.5 }
    }
}
