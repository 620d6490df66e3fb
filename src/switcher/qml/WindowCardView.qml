import QtQuick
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

    function cardBackground(name, tab) {
        if (name.indexOf("Safari") >= 0 || name.indexOf("Chrome") >= 0 || tab)
            return [Qt.rgba(0.08, 0.15, 0.25, 1), Qt.rgba(0.04, 0.08, 0.15, 1)]
        if (name.indexOf("Xcode") >= 0) return [Qt.rgba(0.08, 0.13, 0.28, 1), Qt.rgba(0.05, 0.07, 0.18, 1)]
        if (name.indexOf("Figma") >= 0) return [Qt.rgba(0.20, 0.08, 0.16, 1), Qt.rgba(0.09, 0.04, 0.10, 1)]
        if (name.indexOf("Terminal") >= 0) return [Qt.rgba(0.04, 0.06, 0.09, 1), Qt.rgba(0.02, 0.03, 0.05, 1)]
        return [Qt.rgba(0.11, 0.12, 0.17, 1), Qt.rgba(0.05, 0.06, 0.09, 1)]
    }

    width: 580
    height: face.height + reflection.height

    MouseArea { anchors.fill: parent; onClicked: card.select() }

    // Shadow: a soft rounded plate behind the face.
    Rectangle {
        x: face.x; y: face.y + (card.selected ? 4 : 2)
        width: face.width; height: face.height; radius: 12
        color: card.selected ? card.primary : "black"
        opacity: card.selected ? 0.45 : 0.35
        scale: card.selected ? 1.02 : 1.0
    }

    Rectangle {
        id: face
        objectName: "cardFace"
        width: 580; height: 416
        radius: 12
        color: Qt.rgba(0.08, 0.10, 0.14, 1)
        clip: true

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
                    PlainText { anchors.centerIn: parent; text: "✕"; font.pixelSize: 7; font.weight: Font.Black; color: Qt.rgba(0, 0, 0, 0.85) }
                    MouseArea { anchors.fill: parent; onClicked: card.close() }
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
                        PlainText { text: "◍"; font.pixelSize: 8; color: "cyan" }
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
                PlainText { visible: card.iconSource === ""; text: card.isTab ? "◍" : "▣"; font.pixelSize: 13; color: "cyan" }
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
                    PlainText { text: "✕"; font.pixelSize: 8; font.weight: Font.Black; color: "white" }
                    PlainText { text: "Close (W)"; font.pixelSize: 10; font.bold: true; color: "white" }
                }
                MouseArea { anchors.fill: parent; onClicked: card.close() }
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
                    PlainText { text: "◈"; font.pixelSize: 8; color: "cyan" }
                    PlainText { text: "TAB"; font.pixelSize: 8; font.weight: Font.Black; color: "cyan" }
                }
            }
        }

        // Content: the thumbnail, or a composed placeholder.
        Rectangle {
            id: content
            y: 32
            width: parent.width; height: 380
            color: Qt.rgba(0.06, 0.07, 0.10, 1)
            Image {
                objectName: "thumbnail"
                anchors.fill: parent
                visible: card.screenshotSource !== ""
                source: card.screenshotSource
                fillMode: Image.PreserveAspectFit
                asynchronous: false
            }
            Rectangle {
                objectName: "placeholder"
                anchors.fill: parent
                visible: card.screenshotSource === ""
                gradient: Gradient {
                    orientation: Gradient.Vertical
                    GradientStop { position: 0; color: card.placeholderColors[0] }
                    GradientStop { position: 1; color: card.placeholderColors[1] }
                }
                Column {
                    anchors.fill: parent; anchors.margins: 16
                    spacing: 12
                    Row {
                        visible: card.isTab
                        spacing: 8
                        PlainText { text: "◍"; font.pixelSize: 26; color: Qt.rgba(0, 1, 1, 0.9) }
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
                Row {
                    anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                    anchors.margins: 16
                    spacing: 8
                    PlainText {
                        text: card.isTab ? "🧭 Browser Tab" : "▣ " + Words.text.placeholderWindowKind
                        font.pixelSize: 10; font.weight: Font.Medium; color: Qt.rgba(1, 1, 1, 0.55)
                    }
                    Item { width: parent.width - 200; height: 1 }
                    PlainText {
                        objectName: "pidText"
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
            visible: !card.selected
            radius: 12
            color: "transparent"
            border.width: card.isTab ? 1.2 : 1.0
            border.color: card.isTab ? Qt.rgba(0, 1, 1, 0.35) : Qt.rgba(1, 1, 1, 0.12)
        }
        GradientBorder {
            objectName: "selectedBorder"
            anchors.fill: parent
            visible: card.selected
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
