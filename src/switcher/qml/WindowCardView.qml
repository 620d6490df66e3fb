import QtQuick
import QtQuick.Shapes
import Kaleidra

// One window or tab as a card: a miniature dark window with a title bar and the thumbnail
// (or a composed placeholder), a reflection strip below, a theme border when selected.
Item {
    id: card
    required property string appName
    required property string windowTitle
    required property bool isTab
    required property string tabBrowser
    required property string tabURL
    required property string domainName
    required property int ownerPID
    required property string iconSource
    required property string screenshotSource
    property bool selected: false
    signal select()
    signal close()

    readonly property color primary: SwitcherViewModel.primaryColor
    readonly property bool cosmic: SwitcherViewModel.neonTheme === "Cosmic Pulse (Animated)"
    readonly property var ring: ["#00e6ff", "#a359ff", "#ff0080", "#00ff87", "#00e6ff"]
    readonly property var placeholderColors: cardBackground(appName, isTab)
    // A selection made while the card is hidden shows at once when it opens.
    readonly property bool fades: Window.visibility !== Window.Hidden

    /// A soft halo image around the face, made once for its size and colours.
    function halo(colors, conic, alpha, blur) {
        return SwitcherViewModel.haloSource(colors, conic, alpha, 580, 416, 12, blur)
    }

    function cardBackground(name, tab) {
        if (name.indexOf("Firefox") >= 0 || name.indexOf("Chrom") >= 0 || tab)
            return [Qt.rgba(0.08, 0.15, 0.25, 1), Qt.rgba(0.04, 0.08, 0.15, 1)]
        if (name.indexOf("Editor") >= 0) return [Qt.rgba(0.08, 0.13, 0.28, 1), Qt.rgba(0.05, 0.07, 0.18, 1)]
        if (name.indexOf("GIMP") >= 0) return [Qt.rgba(0.20, 0.08, 0.16, 1), Qt.rgba(0.09, 0.04, 0.10, 1)]
        if (name.indexOf("Terminal") >= 0) return [Qt.rgba(0.04, 0.06, 0.09, 1), Qt.rgba(0.02, 0.03, 0.05, 1)]
        return [Qt.rgba(0.11, 0.12, 0.17, 1), Qt.rgba(0.05, 0.06, 0.09, 1)]
    }

    width: 580
    height: face.height + reflection.height

    MouseArea { anchors.fill: parent; onClicked: card.select() }

    // Shadow: black and close under a card; for the selected one a glow in the theme's
    // colour (the conic ring's colours for Cosmic Pulse). Both fade into each other.
    HaloImage {
        objectName: "cardShadow"
        x: (face.width - width) / 2; y: (face.height - height) / 2 + 2
        opacity: card.selected ? 0 : 1
        Behavior on opacity { enabled: card.fades; NumberAnimation { duration: 200 } }
        source: card.halo([Qt.rgba(0, 0, 0, 1)], false, 0.35, 3)
    }
    HaloImage {
        objectName: "cardGlow"
        x: (face.width - width) / 2; y: (face.height - height) / 2 + 4
        opacity: card.selected ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { enabled: card.fades; NumberAnimation { duration: 200 } }
        source: card.halo([card.primary], false, 0.45, 12)
    }

    Rectangle {
        id: face
        objectName: "cardFace"
        readonly property real shapeRadius: radius
        width: 580; height: 416
        radius: 12
        color: Qt.rgba(0.08, 0.10, 0.14, 1)
        // No clip: what it holds fits in it, and clipping a card turned in perspective costs
        // a stencil pass a frame.

        // Title bar.
        Rectangle {
            id: titleBar
            width: parent.width; height: 32
            color: Qt.rgba(0.10, 0.12, 0.18, 1)
            radius: 12
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 12; color: parent.color }

            Row {
                id: left
                anchors.verticalCenter: parent.verticalCenter
                x: card.isTab ? 10 : 12
                spacing: 6
                // Traffic lights of a window.
                Rectangle {
                    objectName: "trafficClose"
                    visible: !card.isTab
                    width: 12; height: 12; radius: 6; color: Qt.rgba(1, 0.37, 0.34, 1)
                    XMarkGlyph { anchors.centerIn: parent; size: 6; color: Qt.rgba(0, 0, 0, 0.85) }
                    MouseArea { id: trafficMouse; anchors.fill: parent; hoverEnabled: true; onClicked: card.close() }
                    HoverTip { text: "Close window (W)"; hovered: trafficMouse.containsMouse }
                }
                Rectangle { visible: !card.isTab; width: 10; height: 10; radius: 5; color: Qt.rgba(1, 0.74, 0.18, 1); anchors.verticalCenter: parent.verticalCenter }
                Rectangle { visible: !card.isTab; width: 10; height: 10; radius: 5; color: Qt.rgba(0.16, 0.78, 0.25, 1); anchors.verticalCenter: parent.verticalCenter }
                // Domain pill of a tab.
                Rectangle {
                    objectName: "domainPill"
                    visible: card.isTab
                    width: domainRow.width + 14; height: domainRow.height + 6; radius: 5
                    color: Qt.rgba(0, 1, 1, 0.18)
                    Row {
                        id: domainRow
                        anchors.centerIn: parent
                        spacing: 4
                        Symbol { name: "globe"; size: 9; color: "cyan"; anchors.verticalCenter: parent.verticalCenter }
                        PlainText {
                            objectName: "domainText"
                            text: card.domainName !== "" ? card.domainName : (card.tabBrowser !== "" ? card.tabBrowser : "Web Tab")
                            font.pixelSize: 10; font.bold: true; font.family: "monospace"; color: "cyan"
                        }
                    }
                }
            }

            Row {
                anchors.centerIn: parent
                spacing: 6
                width: Math.min(implicitWidth, parent.width - 240)
                Image {
                    width: 16; height: 16
                    visible: card.iconSource !== ""
                    source: card.iconSource
                    fillMode: Image.PreserveAspectFit
                    sourceSize: Qt.size(32, 32)
                }
                Symbol { visible: card.iconSource === ""; name: card.isTab ? "globe" : "macwindow"; size: 14; color: "cyan"; anchors.verticalCenter: parent.verticalCenter }
                PlainText {
                    objectName: "cardTitle"
                    width: Math.min(implicitWidth, 300)
                    text: card.windowTitle
                    font.pixelSize: 12
                    font.weight: card.selected ? Font.Bold : Font.Medium
                    color: "white"
                    elide: Text.ElideMiddle
                }
            }

            // Right side: the close pill when selected, the TAB pill for an unselected tab.
            Rectangle {
                objectName: "closePill"
                visible: card.selected
                anchors.right: parent.right; anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: closeRow.width + 16; height: closeRow.height + 6; radius: 5
                color: Qt.rgba(1, 0, 0, 0.85)
                Row {
                    id: closeRow
                    anchors.centerIn: parent
                    spacing: 4
                    XMarkGlyph { size: 7; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    PlainText { text: "Close (W)"; font.pixelSize: 10; font.bold: true; color: "white" }
                }
                MouseArea { id: pillMouse; anchors.fill: parent; hoverEnabled: true; onClicked: card.close() }
                HoverTip {
                    text: card.isTab ? "Close this tab (W)" : "Close this window (W)"
                    hovered: pillMouse.containsMouse
                }
            }
            Rectangle {
                objectName: "tabPill"
                visible: !card.selected && card.isTab
                anchors.right: parent.right; anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: tabRow.width + 12; height: tabRow.height + 4; radius: 4
                color: Qt.rgba(0, 1, 1, 0.18)
                Row {
                    id: tabRow
                    anchors.centerIn: parent
                    spacing: 3
                    Symbol { name: "globe"; size: 9; color: "cyan"; anchors.verticalCenter: parent.verticalCenter }
                    PlainText { text: "TAB"; font.pixelSize: 8; font.weight: Font.Black; color: "cyan" }
                }
            }
        }

        // Content: the thumbnail, or a composed placeholder.
        // Its bottom corners are the card's: both the framed thumbnail and the placeholder
        // leave the rounded corners to the face.
        Item {
            id: content
            y: 32
            width: parent.width; height: 380
            Image {
                objectName: "thumbnail"
                anchors.fill: parent
                visible: card.screenshotSource !== ""
                source: card.screenshotSource.replace("image://kaleidra/screenshot/",
                                                      "image://kaleidra/framed/")
                sourceSize: Qt.size(580, 380)
                asynchronous: false
            }
            Shape {
                objectName: "placeholder"
                anchors.fill: parent
                visible: card.screenshotSource === ""
                ShapePath {
                    strokeWidth: -1
                    // Top left to bottom right, as the placeholder's gradient runs.
                    fillGradient: LinearGradient {
                        x1: 0; y1: 0; x2: content.width; y2: content.height
                        GradientStop { position: 0; color: card.placeholderColors[0] }
                        GradientStop { position: 1; color: card.placeholderColors[1] }
                    }
                    startX: 0; startY: 0
                    PathLine { x: content.width; y: 0 }
                    PathLine { x: content.width; y: content.height - 12 }
                    PathArc { x: content.width - 12; y: content.height; radiusX: 12; radiusY: 12 }
                    PathLine { x: 12; y: content.height }
                    PathArc { x: 0; y: content.height - 12; radiusX: 12; radiusY: 12 }
                    PathLine { x: 0; y: 0 }
                }
                Column {
                    anchors.fill: parent; anchors.margins: 16
                    spacing: 12
                    Row {
                        visible: card.isTab
                        spacing: 8
                        Symbol { name: "globe"; size: 26; color: Qt.rgba(0, 1, 1, 0.9) }
                        PlainText { text: "Browser Tab"; font.pixelSize: 14; font.weight: Font.DemiBold; color: Qt.rgba(1, 1, 1, 0.95); anchors.verticalCenter: parent.verticalCenter }
                    }
                    PlainText {
                        objectName: "placeholderURL"
                        visible: card.isTab && card.tabURL !== ""
                        width: parent.width
                        text: card.tabURL; font.pixelSize: 11; font.family: "monospace"
                        color: Qt.rgba(0, 1, 1, 0.75); elide: Text.ElideRight
                    }
                    Item {
                        visible: !card.isTab
                        width: parent.width; height: Math.max(appColumn.height, 44)
                        Column {
                            id: appColumn
                            width: parent.width - 60
                            spacing: 4
                            PlainText { text: card.appName; font.pixelSize: 16; font.bold: true; color: "white" }
                            PlainText {
                                width: parent.width
                                text: card.windowTitle; font.pixelSize: 12; color: Qt.rgba(1, 1, 1, 0.65)
                                wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight
                            }
                        }
                        // Its shadow: black at .5, radius 8, 4 down.
                        Image {
                            objectName: "placeholderIconShadow"
                            visible: card.iconSource !== ""
                            x: parent.width - 44 - (width - 44) / 2; y: (44 - height) / 2 + 4
                            source: card.iconSource !== ""
                                    ? card.iconSource.replace("/icon/", "/iconshadow/") : ""
                        }
                        Image {
                            objectName: "placeholderIcon"
                            anchors.right: parent.right
                            width: 44; height: 44
                            visible: card.iconSource !== ""
                            source: card.iconSource
                            fillMode: Image.PreserveAspectFit
                        }
                    }
                }
                // The footer: the kind on the left, the process on the right.
                Item {
                    anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                    anchors.margins: 16
                    height: kind.height
                    PlainText {
                        id: kind
                        objectName: "placeholderKind"
                        text: card.isTab ? "🧭 Browser Tab" : "▣ " + Words.text.placeholderWindowKind
                        font.pixelSize: 10; font.weight: Font.Medium; color: Qt.rgba(1, 1, 1, 0.55)
                    }
                    PlainText {
                        objectName: "pidText"
                        anchors.right: parent.right
                        text: "PID " + card.ownerPID
                        font.pixelSize: 10; font.family: "monospace"; color: Qt.rgba(1, 1, 1, 0.45)
                    }
                }
            }
        }

        // Border.
        Rectangle {
            objectName: "plainBorder"
            anchors.fill: parent
            // Selection cross-fades the two borders, as it does the shadow and the glow.
            opacity: card.selected ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { enabled: card.fades; NumberAnimation { duration: 200 } }
            radius: 12
            color: "transparent"
            border.width: card.isTab ? 1.2 : 1.0
            border.color: card.isTab ? Qt.rgba(0, 1, 1, 0.35) : Qt.rgba(1, 1, 1, 0.12)
        }
        GradientBorder {
            objectName: "selectedBorder"
            anchors.fill: parent
            opacity: card.selected ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { enabled: card.fades; NumberAnimation { duration: 200 } }
            radius: 12
            conic: card.cosmic
            lineWidth: card.cosmic ? 2.8 : 2.2
            startAngle: SwitcherViewModel.cosmicAngle
            colors: card.cosmic ? card.ring : SwitcherViewModel.gradientColors
        }
    }

    // Reflection strip.
    Rectangle {
        id: reflection
        anchors.top: face.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: 260; height: 10; radius: 6
        gradient: Gradient {
            GradientStop { position: 0; color: card.selected ? Qt.rgba(card.primary.r, card.primary.g, card.primary.b, 0.3) : "transparent" }
            GradientStop { position: 1; color: "transparent" }
        }
    }
}
