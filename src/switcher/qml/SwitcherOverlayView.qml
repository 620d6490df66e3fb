import QtQuick
import Kaleidra

// The overlay: the information bar at the top, the card stage in the middle, and behind
// both a layer that dismisses the overlay when clicked.
Item {
    id: overlay
    signal dismissed()
    signal quitRequested()
    /// The HUD's close button: the shell closes the selection, and hides once none is left.
    signal closeSelectedRequested()

    readonly property var selected: windows.selectedItem
    readonly property bool hasSelection: windows.count > 0
    readonly property bool cosmic: SwitcherViewModel.neonTheme === "Cosmic Pulse (Animated)"

    WindowListModel { id: windows; reach: 4 }


    MouseArea {
        objectName: "dismissLayer"
        anchors.fill: parent
        onClicked: overlay.dismissed()
    }
    // The wheel steps the selection, over the cards as beside them.
    WheelHandler {
        objectName: "wheelSteps"
        onWheel: (event) => WindowManager.scrollSelection(event.angleDelta.y !== 0 ? event.angleDelta.y
                                                                                   : event.angleDelta.x)
    }

    Column {
        anchors.fill: parent
        anchors.leftMargin: 40; anchors.rightMargin: 40
        spacing: 20

        // The HUD: the selected window or tab.
        Item {
            id: hudSlot
            z: 2 // over the card stage: no card ever covers it
            width: parent.width
            height: 42 + Math.max(hud.height, emptyBar.height)

            // The HUD's shadow in the theme's colour, made once for its size.
            Image {
                objectName: "hudShadow"
                visible: hud.visible
                opacity: hud.opacity
                x: hud.x + (hud.width - width) / 2; y: hud.y + (hud.height - height) / 2 + 6
                source: SwitcherViewModel.haloSource([SwitcherViewModel.primaryColor], false, 0.35,
                                                     hud.width, hud.height, hud.height / 2, 16)
            }
            Rectangle {
                id: hud
                objectName: "hud"
                readonly property real shapeRadius: radius
                visible: overlay.hasSelection
                y: 42
                anchors.horizontalCenter: parent.horizontalCenter
                width: hudRow.width + 40; height: hudRow.height + 20
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.8)
                opacity: visible ? 1 : 0
                scale: visible ? 1 : 0.95
                // It comes and goes with the windows while the overlay shows; it opens as it is.
                Behavior on opacity { enabled: Window.visibility !== Window.Hidden; NumberAnimation { duration: 180 } }
                Behavior on scale { enabled: Window.visibility !== Window.Hidden; NumberAnimation { duration: 180 } }

                GradientBorder {
                    anchors.fill: parent
                    radius: parent.radius
                    visible: overlay.cosmic
                    conic: true
                    lineWidth: 1.8
                    startAngle: SwitcherViewModel.cosmicAngle
                    colors: ["#00e6ff", "#a359ff", "#ff0080", "#00ff87", "#00e6ff"]
                }
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    visible: !overlay.cosmic
                    color: "transparent"
                    border.width: 1.2
                    border.color: Qt.rgba(SwitcherViewModel.primaryColor.r, SwitcherViewModel.primaryColor.g,
                                          SwitcherViewModel.primaryColor.b, 0.45)
                }

                Row {
                    id: hudRow
                    anchors.centerIn: parent
                    spacing: 12
                    readonly property bool tab: overlay.selected.isTab === true
                    function widthBesideTitle() {
                        let sum = 0
                        for (let i = 0; i < children.length; ++i)
                            if (children[i].visible && children[i].objectName !== "hudTitle")
                                sum += children[i].width + spacing
                        return sum
                    }
                    Image {
                        visible: (overlay.selected.iconSource || "") !== ""
                        source: overlay.selected.iconSource || ""
                        width: hudRow.tab ? 22 : 24; height: width
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Symbol {
                        objectName: "hudSymbol"
                        visible: (overlay.selected.iconSource || "") === ""
                        name: hudRow.tab ? "globe" : "macwindow"; size: 20; color: "cyan"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    // A window: its application, then its title when that says more.
                    PlainText {
                        objectName: "hudAppName"
                        visible: !hudRow.tab
                        text: overlay.selected.appName || ""
                        font.pixelSize: 16; font.bold: true; color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    readonly property bool showsTitle: !tab && (overlay.selected.windowTitle || "") !== ""
                                                       && overlay.selected.windowTitle !== overlay.selected.appName
                    // A tab: browser, TAB badge, domain.
                    PlainText {
                        objectName: "hudBrowser"
                        visible: hudRow.tab
                        text: (overlay.selected.tabBrowser || "") !== "" ? overlay.selected.tabBrowser : "Browser"
                        font.pixelSize: 15; font.bold: true; color: "white"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Rectangle {
                        visible: hudRow.tab
                        width: tabBadge.width + 10; height: tabBadge.height + 4; radius: 4; color: "cyan"
                        anchors.verticalCenter: parent.verticalCenter
                        PlainText { id: tabBadge; anchors.centerIn: parent; text: "TAB"; font.pixelSize: 9; font.weight: Font.Black; color: "black" }
                    }
                    PlainText {
                        visible: hudRow.tab && (overlay.selected.domainName || "") !== ""
                        text: "•"; color: Qt.rgba(1, 1, 1, 0.3); anchors.verticalCenter: parent.verticalCenter
                    }
                    PlainText {
                        objectName: "hudDomain"
                        visible: hudRow.tab && (overlay.selected.domainName || "") !== ""
                        text: overlay.selected.domainName || ""
                        font.pixelSize: 13; font.weight: Font.DemiBold; color: "cyan"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    // The dash leads the title: after the name for a window, after the domain
                    // for a tab.
                    PlainText {
                        objectName: "hudDash"
                        visible: hudRow.showsTitle || hudRow.tab
                        text: "—"; color: Qt.rgba(1, 1, 1, 0.4); anchors.verticalCenter: parent.verticalCenter
                    }
                    PlainText {
                        objectName: "hudTitle"
                        visible: hudRow.showsTitle || hudRow.tab
                        // Shortened, in the middle, to what the screen leaves it.
                        width: Math.max(0, Math.min(implicitWidth, 520,
                                                    hudSlot.width - 40 - hudRow.widthBesideTitle()))
                        text: overlay.selected.windowTitle || ""
                        font.pixelSize: hudRow.tab ? 14 : 15; color: Qt.rgba(1, 1, 1, 0.9)
                        elide: Text.ElideMiddle
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    // Close, dismiss, quit.
                    HudButton {
                        objectName: "hudClose"
                        mark: "xmark.circle.fill"; markSize: 13; markColor: Qt.rgba(1, 0.35, 0.35, 1)
                        spacing: 5; sidePadding: 9
                        label: hudRow.tab ? "Close Tab (W)" : "Close Window (W)"
                        fill: Qt.rgba(1, 0, 0, 0.22); stroke: Qt.rgba(1, 0, 0, 0.45)
                        tip: hudRow.tab ? "Close this tab (or press W)"
                                        : "Close this window (or press W / Delete)"
                        onClicked: overlay.closeSelectedRequested()
                    }
                    HudButton {
                        objectName: "hudDismiss"
                        mark: "xmark"; markSize: 10
                        label: "Dismiss"; weight: Font.Medium
                        textColor: Qt.rgba(1, 1, 1, 0.75)
                        tip: "Dismiss overlay (or click outside / press Esc)"
                        onClicked: overlay.dismissed()
                    }
                    HudButton {
                        objectName: "hudQuit"
                        label: "Quit"; power: true; round: true
                        fill: Qt.rgba(1, 1, 1, 0.08); textColor: Qt.rgba(1, 1, 1, 0.6)
                        tip: "Quit Kaleidra completely"
                        onClicked: overlay.quitRequested()
                    }
                }
            }

            // The bar shown when there is nothing to switch to.
            Rectangle {
                id: emptyBar
                objectName: "emptyBar"
                readonly property real shapeRadius: radius
                visible: !overlay.hasSelection
                y: 42
                anchors.horizontalCenter: parent.horizontalCenter
                width: emptyRow.width + 32; height: emptyRow.height + 16
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.75)
                Row {
                    id: emptyRow
                    anchors.centerIn: parent
                    spacing: 12
                    PlainText { text: "Kaleidra"; font.pixelSize: 14; font.bold: true; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    HudButton { label: "Dismiss (Esc)"; weight: Font.Medium; textColor: Qt.rgba(1, 1, 1, 0.8); onClicked: overlay.dismissed() }
                    HudButton { label: "Quit"; power: true; round: true; fill: Qt.rgba(1, 1, 1, 0.08); textColor: Qt.rgba(1, 1, 1, 0.6); tip: "Quit Kaleidra completely"; onClicked: overlay.quitRequested() }
                }
            }
        }

        // The card stage.
        Item {
            id: stage
            objectName: "cardStage"
            z: 1
            width: parent.width
            height: parent.height - hudSlot.height - 50 - 2 * parent.spacing

            // Nothing to show: a rounded panel, as the bar above is, that says so.
            Rectangle {
                objectName: "emptyStage"
                readonly property real shapeRadius: radius
                anchors.centerIn: parent
                visible: windows.count === 0
                width: emptyColumn.width + 64; height: emptyColumn.height + 40
                radius: 24
                color: Qt.rgba(0, 0, 0, 0.75)
                Column {
                    id: emptyColumn
                    anchors.centerIn: parent
                    spacing: 12
                    Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: "macwindow.on.rectangle"; size: 64; color: Qt.rgba(1, 1, 1, 0.3) }
                    PlainText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: WindowManager.typedText === "" ? "No open windows" : "No window matches"
                        font.pixelSize: 18; font.weight: Font.Medium; color: Qt.rgba(1, 1, 1, 0.6)
                    }
                }
            }

            // What the user typed, which the cards match.
            Rectangle {
                objectName: "typedFilter"
                readonly property real shapeRadius: radius
                visible: WindowManager.typedText !== ""
                z: 3
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                width: Math.min(typed.implicitWidth + 32, parent.width)
                height: typed.implicitHeight + 14
                radius: height / 2
                color: Qt.rgba(0, 0, 0, 0.8)
                border.width: 1.2
                border.color: Qt.rgba(SwitcherViewModel.primaryColor.r, SwitcherViewModel.primaryColor.g,
                                      SwitcherViewModel.primaryColor.b, 0.45)
                PlainText {
                    id: typed
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.parent.width - 32)
                    elide: Text.ElideLeft
                    text: "Filter: " + WindowManager.typedText
                    font.pixelSize: 15; font.weight: Font.Medium; color: "white"
                }
            }

            // The arrangement at its own size where the screen has room for it, else made
            // smaller until it does: clear of the HUD above, within the screen below.
            Item {
                id: cards
                objectName: "cardScale"
                width: stage.width; height: stage.height
                scale: SwitcherViewModel.stageFit(SwitcherViewModel.currentStyle, windows.count,
                                                  windows.reach, stage.width, stage.height,
                                                  overlay.height - stage.y - stage.height - 12)

                Repeater {
                    model: windows
                    delegate: CardSlot {
                        count: windows.count
                        onSelect: { windows.focusItem(index); overlay.dismissed() }
                        onClose: windows.closeItem(index)
                    }
                }
            }
        }
    }
}
