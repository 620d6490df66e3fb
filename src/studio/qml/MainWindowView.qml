import QtQuick
import Kaleidra

// The Studio window: the sections in a sidebar on the left; on the right a top bar naming
// the section, the permission banner while the global shortcut cannot work, and the
// section's view.
Item {
    id: frame
    // The Studio is laid out for 1020 x 680 at least: in a smaller window (a small screen,
    // or a large scale factor) it shows whole, made smaller.
    readonly property real fit: Math.max(0.25, Math.min(1, width / 1020, height / 680))

    Rectangle {
        id: root
        objectName: "mainWindowView"
        color: Qt.rgba(0.05, 0.06, 0.09, 1)
        transformOrigin: Item.TopLeft
        scale: frame.fit
        width: frame.width / frame.fit; height: frame.height / frame.fit

        readonly property string section: SwitcherViewModel.selectedSection
        // Granted, and no other program holds the trigger keys.
        readonly property bool triggerHeld: HotkeyManager.isAccessibilityGranted && !HotkeyManager.isTriggerHeldElsewhere
        readonly property bool bannerShown: !(triggerHeld && HotkeyManager.isEventTapActive)

        // ---- sidebar ----
        Rectangle {
            id: sidebar
            objectName: "sidebar"
            width: 270
            height: parent.height
            color: Qt.rgba(0.08, 0.09, 0.13, 1)

            Column {
                id: sidebarColumn
                width: parent.width
                spacing: 6

                Row {
                    leftPadding: 14; rightPadding: 14; topPadding: 16; bottomPadding: 12
                    spacing: 10
                    AppIconView {
                        size: 34
                        anchors.verticalCenter: parent.verticalCenter
                        fallback: Canvas {
                            objectName: "iconFallback"
                            width: 32; height: 32
                            onPaint: {
                                const ctx = getContext("2d")
                                const g = ctx.createLinearGradient(0, 0, width, height)
                                g.addColorStop(0, StudioColors.cyan)
                                g.addColorStop(1, "#0a84ff")
                                ctx.fillStyle = g
                                ctx.beginPath()
                                ctx.roundedRect(0, 0, width, height, 8, 8)
                                ctx.fill()
                            }
                            PlainText { anchors.centerIn: parent; text: "🪐"; font.pixelSize: 18 }
                        }
                    }
                    Column {
                        spacing: 1
                        anchors.verticalCenter: parent.verticalCenter
                        PlainText { text: "Kaleidra"; font.pixelSize: 15; font.bold: true; color: "white" }
                        PlainText { text: Words.text.studioSubtitle; font.pixelSize: 10; color: StudioColors.white(0.5) }
                    }
                }

                Rectangle { x: 10; width: parent.width - 20; height: 1; color: StudioColors.white(0.1) }

                Flickable {
                    width: parent.width
                    height: sidebar.height - y
                    contentHeight: rows.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: rows
                        x: 8; y: 8
                        width: parent.width - 16
                        spacing: 3
                        Repeater {
                            model: SwitcherViewModel.allSections
                            delegate: Rectangle {
                                id: sectionRow
                                required property string modelData
                                readonly property bool selected: root.section === modelData
                                objectName: "sidebarRow"
                                property string section: modelData
                                width: rows.width
                                height: rowContent.implicitHeight + 16
                                radius: 8
                                color: selected ? StudioColors.white(0.12) : "transparent"

                                Row {
                                    id: rowContent
                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 10
                                    Symbol {
                                        width: 20
                                        name: SwitcherViewModel.sectionIconName(sectionRow.modelData)
                                        size: 14
                                        color: sectionRow.selected ? StudioColors.cyan : StudioColors.white(0.6)
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    PlainText {
                                        text: sectionRow.modelData
                                        font.pixelSize: 13
                                        font.weight: sectionRow.selected ? Font.DemiBold : Font.Normal
                                        color: sectionRow.selected ? "white" : StudioColors.white(0.8)
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                                Rectangle {
                                    objectName: "windowsBadge"
                                    visible: sectionRow.modelData === "Open Windows & Tabs"
                                    property string text: String(WindowManager.count)
                                    anchors.right: parent.right; anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: badgeText.implicitWidth + 12; height: badgeText.implicitHeight + 2
                                    radius: 4
                                    color: StudioColors.white(0.08)
                                    PlainText {
                                        id: badgeText
                                        anchors.centerIn: parent
                                        text: parent.text
                                        font.pixelSize: 10; font.family: "DejaVu Sans Mono"
                                        color: StudioColors.white(0.5)
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: SwitcherViewModel.selectedSection = sectionRow.modelData
                                }
                            }
                        }
                    }
                }
            }
        }

        // ---- detail column ----
        Item {
            id: detail
            x: sidebar.width
            width: parent.width - sidebar.width
            height: parent.height

            Rectangle {
                id: topBar
                width: parent.width; height: 48
                color: Qt.rgba(0.07, 0.08, 0.12, 1)
                Row {
                    x: 24
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    PlainText { text: "Kaleidra"; font.pixelSize: 14; font.bold: true; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    PlainText { text: "›"; font.pixelSize: 13; font.bold: true; color: StudioColors.white(0.3); anchors.verticalCenter: parent.verticalCenter }
                    PlainText {
                        objectName: "sectionTitle"
                        text: root.section
                        font.pixelSize: 13; font.weight: Font.DemiBold; color: StudioColors.cyan
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: StudioColors.white(0.08) }
            }

            Rectangle {
                id: banner
                objectName: "permissionBanner"
                visible: root.bannerShown
                y: topBar.height
                width: parent.width
                height: visible ? bannerColumn.implicitHeight + 24 : 0
                color: StudioColors.withAlpha(StudioColors.yellow, 0.12)
                border.color: StudioColors.withAlpha(StudioColors.yellow, 0.3)
                border.width: 1

                Column {
                    id: bannerColumn
                    x: 12; y: 12
                    width: parent.width - 24
                    spacing: 8

                    Item {
                        id: bannerTop
                        // The buttons go under the texts where the window leaves no room
                        // beside them.
                        readonly property bool stacked:
                            bannerTextsRow.implicitWidth + 16 + pills.implicitWidth > width
                        width: parent.width
                        height: stacked ? bannerTextsRow.implicitHeight + 8 + pills.implicitHeight
                                        : Math.max(bannerTextsRow.implicitHeight, pills.implicitHeight)
                        Row {
                            id: bannerTextsRow
                            objectName: "bannerTexts"
                            spacing: 12
                            y: bannerTop.stacked ? 0 : (parent.height - height) / 2
                            Symbol { name: "exclamationmark.triangle.fill"; size: 16; color: StudioColors.yellow; anchors.verticalCenter: parent.verticalCenter }
                            Column {
                                id: bannerTexts
                                spacing: 2
                                anchors.verticalCenter: parent.verticalCenter
                                PlainText {
                                    text: Words.text.bannerTitle
                                    font.pixelSize: 13; font.bold: true; color: "white"
                                }
                                Row {
                                    spacing: 8
                                    PlainText {
                                        objectName: "accessibilityStatus"
                                        text: root.triggerHeld ? Words.text.bannerGranted
                                                               : Words.text.bannerPending.replace("%1", HotkeyManager.triggerHolder)
                                        font.pixelSize: 11; font.weight: Font.DemiBold
                                        color: root.triggerHeld ? StudioColors.green : StudioColors.yellow
                                    }
                                    PlainText { text: "•"; font.pixelSize: 11; color: StudioColors.white(0.3) }
                                    PlainText {
                                        objectName: "keystrokesStatus"
                                        text: HotkeyManager.isEventTapActive ? "Global Keystrokes: Active ✓" : "Global Keystrokes: Waiting ✕"
                                        font.pixelSize: 11; font.weight: Font.DemiBold
                                        color: HotkeyManager.isEventTapActive ? StudioColors.green : StudioColors.yellow
                                    }
                                }
                            }
                        }
                        Row {
                            id: pills
                            objectName: "bannerPills"
                            x: bannerTop.stacked ? 28 : parent.width - width
                            y: bannerTop.stacked ? bannerTextsRow.implicitHeight + 8
                                                 : (parent.height - height) / 2
                            spacing: 8
                            Pill {
                                objectName: "takePill"
                                visible: HotkeyManager.canTakeAltTab
                                symbol: "checkmark.shield.fill"; caption: "Use Alt+Tab for Kaleidra"
                                spacing: 5; sidePadding: 10
                                fill: StudioColors.green; textColor: "black"
                                onClicked: HotkeyManager.takeAltTab()
                            }
                            Pill {
                                objectName: "movePill"
                                visible: !HotkeyManager.isInstalled
                                symbol: "arrow.down.app"; caption: Words.text.installAction
                                spacing: 4; sidePadding: 9
                                fill: StudioColors.cyan; textColor: "black"
                                onClicked: HotkeyManager.moveToApplicationsAndRelaunch()
                            }
                            Pill {
                                objectName: "retryPill"
                                visible: HotkeyManager.isTriggerHeldElsewhere
                                symbol: "arrow.clockwise"; caption: Words.text.permissionAction
                                spacing: 4; sidePadding: 9
                                fill: StudioColors.cyan; textColor: "black"
                                onClicked: HotkeyManager.requestAccessibilityPermission()
                            }
                            Pill {
                                objectName: "settingsPill"
                                visible: HotkeyManager.canOpenTriggerSettings
                                symbol: "gearshape.fill"; caption: Words.text.openSettingsAction
                                spacing: 5; sidePadding: 10
                                fill: StudioColors.yellow; textColor: "black"
                                onClicked: {
                                    HotkeyManager.requestAccessibilityPermission()
                                    HotkeyManager.openAccessibilityPreferences()
                                }
                            }
                            Pill {
                                objectName: "restartPill"
                                symbol: "arrow.clockwise"; caption: "Restart App"
                                spacing: 4; sidePadding: 9
                                fill: StudioColors.white(0.15); textColor: "white"
                                onClicked: HotkeyManager.relaunchApp()
                            }
                        }
                    }

                    Row {
                        topPadding: 2
                        spacing: 6
                        width: parent.width
                        Symbol { name: "info.circle"; size: 11; color: StudioColors.cyan; topPadding: 1 }
                        PlainText {
                            objectName: "bannerHelp"
                            width: parent.width - 30
                            text: HotkeyManager.canTakeAltTab
                                  ? "“Use Alt+Tab for Kaleidra” turns off " + HotkeyManager.altTabDesktop
                                    + "'s own Alt+Tab in its settings, and Kaleidra takes the keys. "
                                    + "“Give Alt+Tab Back” in Preferences puts the settings back as they were."
                                  : HotkeyManager.triggerHelp.length > 0
                                  ? Words.text.bannerHelp + "\n" + HotkeyManager.triggerHelp
                                  : Words.text.bannerHelp
                            font.pixelSize: 10; color: StudioColors.white(0.75)
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }

            // What could not be saved, and where: the choice stays in use for this run.
            Rectangle {
                id: saveNotice
                readonly property string problem: SwitcherViewModel.saveProblem !== ""
                                                  ? SwitcherViewModel.saveProblem
                                                  : LaunchAtLoginManager.problem
                visible: problem !== ""
                y: banner.y + banner.height
                width: parent.width
                height: visible ? 28 : 0
                color: StudioColors.withAlpha(StudioColors.yellow, 0.12)
                Row {
                    x: 12; spacing: 6
                    anchors.verticalCenter: parent.verticalCenter
                    Symbol { name: "exclamationmark.triangle.fill"; size: 12; color: StudioColors.yellow }
                    PlainText {
                        objectName: "saveProblem"
                        width: saveNotice.width - 42
                        text: saveNotice.problem
                        font.pixelSize: 11; color: StudioColors.yellow
                        elide: Text.ElideMiddle
                    }
                }
            }

            Item {
                id: content
                objectName: "sectionContent"
                y: saveNotice.y + saveNotice.height
                width: parent.width
                height: parent.height - y
                clip: true

                Rectangle { anchors.fill: parent; color: Qt.rgba(0.05, 0.06, 0.09, 1) }
                Loader {
                    id: sectionView
                    objectName: "sectionView"
                    anchors.fill: parent
                    // A hidden Studio keeps no view: its preview would hold a slot for every window.
                    active: root.Window.visibility !== Window.Hidden
                    sourceComponent: {
                        switch (root.section) {
                        case "3D Arrangements": return gallery
                        case "Open Windows & Tabs": return windowsList
                        case "Preferences": return settings
                        default: return canvas
                        }
                    }
                }
                Component { id: canvas; StudioSwitcherCanvasView {} }
                Component { id: gallery; StudioStylesGalleryView {} }
                Component { id: windowsList; StudioWindowsListView {} }
                Component { id: settings; SettingsView {} }
            }
        }
    }
}
