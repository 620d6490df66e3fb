import QtQuick

// A named symbol drawn as a glyph of the system's fonts, tinted like text.
PlainText {
    id: symbol
    property string name
    property real size: 13

    readonly property var glyphs: ({
        "circle.hexagongrid.fill": "⬢",
        "circle.hexagongrid": "⬡",
        "sparkles.rectangle.stack.fill": "✦",
        "macwindow.on.rectangle": "❐",
        "macwindow": "▣",
        "gearshape.fill": "⚙",
        "exclamationmark.triangle.fill": "⚠",
        "info.circle": "ℹ",
        "arrow.down.app": "⬇",
        "arrow.clockwise": "↻",
        "magnifyingglass": "⌕",
        "xmark.circle.fill": "⊗",
        "checkmark.circle.fill": "✔",
        "lock.shield.fill": "⬟",
        "checkmark.shield.fill": "✔",
        "globe": "⊕",
        "tornado": "❂",
        "arc": "◠",
        "circle": "○",
        "square.stack.3d.forward.dottedline": "❏",
        "pano": "◡",
        "square.grid.3x3": "▦",
        "rectangle.split.3x1": "▥",
        "waveform.path.ecg": "∿",
        "fanblades": "✇",
        "scope": "◎",
        "circle.dashed": "◌"
    })

    text: glyphs[name] !== undefined ? glyphs[name] : "•"
    font.pixelSize: size
    color: "white"
}
