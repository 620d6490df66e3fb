import QtQuick
import QtQuick.Window

// A named symbol ("magnifyingglass", "tornado"…): the desktop's symbolic icon of that meaning
// where its icon theme has one, else Kaleidra's own; `size` points square, in one colour.
Item {
    id: symbol
    property string name
    property real size: 13
    property color color: "white"
    /// Room above it, to sit on a line of text beside it.
    property real topPadding: 0

    implicitWidth: size
    implicitHeight: size + topPadding

    Image {
        objectName: "symbolImage"
        x: (symbol.width - width) / 2
        y: symbol.topPadding
        width: symbol.size; height: symbol.size
        sourceSize: Qt.size(Math.ceil(symbol.size * Screen.devicePixelRatio),
                            Math.ceil(symbol.size * Screen.devicePixelRatio))
        source: symbol.name !== ""
                ? "image://symbol/" + symbol.name + "/" + symbol.color.toString().substring(1) : ""
        smooth: true
    }
}
