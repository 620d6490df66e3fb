import QtQuick
import QtQuick.Controls.Basic
import Kaleidra

// Preferences: every choice of the system on one page, each control writing straight
// through to the object that owns the choice.
Flickable {
    id: page
    objectName: "settingsView"
    // Granted, and no other program holds the trigger keys.
    readonly property bool triggerHeld: HotkeyManager.isAccessibilityGranted && !HotkeyManager.isTriggerHeldElsewhere

    contentWidth: width
    contentHeight: column.implicitHeight + 56
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    component Divider: Rectangle {
        property real alpha: 0.08
        width: parent ? parent.width : 0
        height: 1
        color: StudioColors.white(alpha)
    }

    Column {
        id: column
        x: 28; y: 28
        width: page.width - 56
        spacing: 24

        // Header.
        Row {
            spacing: 16
            AppIconView {
                size: 52
                anchors.verticalCenter: parent.verticalCenter
                fallback: Symbol { name: "circle.hexagongrid.fill"; size: 34; color: SwitcherViewModel.primaryColor }
            }
            Column {
                spacing: 3
                anchors.verticalCenter: parent.verticalCenter
                PlainText { text: "Kaleidra Preferences"; font.pixelSize: 20; font.bold: true; color: "white" }
                PlainText { text: Words.text.preferencesSubtitle; font.pixelSize: 13; color: StudioColors.white(0.6) }
            }
        }

        Divider { alpha: 0.12 }

        Card {
            objectName: "generalCard"
            title: "General & Interaction"
            width: parent.width
            spacing: 18

            Column {
                width: parent.width
                spacing: 6
                PlainText { text: "Default Arrangement"; font.pixelSize: 13; font.weight: Font.Medium; color: "white" }
                Picker {
                    objectName: "defaultStylePicker"
                    width: parent.width
                    model: SwitcherViewModel.allStyles
                    current: SwitcherViewModel.defaultStyle
                    onChosen: (value) => SwitcherViewModel.defaultStyle = value
                }
            }

            Column {
                width: parent.width
                spacing: 6
                Item {
                    width: parent.width
                    height: soundTitle.implicitHeight
                    PlainText { id: soundTitle; text: "Switching Sound Effect"; font.pixelSize: 13; font.weight: Font.Medium; color: "white" }
                    PlainText {
                        objectName: "testSound"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Test Sound"
                        font.pixelSize: 11; font.weight: Font.Medium
                        color: StudioColors.cyan
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: SwitcherViewModel.playSwitchSound()
                        }
                    }
                }
                Picker {
                    objectName: "soundPicker"
                    width: parent.width
                    model: SwitcherViewModel.allSoundEffects
                    current: SwitcherViewModel.soundEffect
                    label: (value) => SwitcherViewModel.soundDisplayName(value)
                    onChosen: (value) => SwitcherViewModel.soundEffect = value
                }
                PlainText {
                    text: Words.text.soundNote
                    font.pixelSize: 11; color: StudioColors.white(0.55)
                }
            }

            CheckRow {
                objectName: "launchToggle"
                title: "Launch Kaleidra Automatically at Login"
                note: Words.text.launchAtLoginNote
                checked: LaunchAtLoginManager.isEnabled
                onToggled: LaunchAtLoginManager.isEnabled = checked
            }

            Column {
                width: parent.width
                spacing: 6
                SettingRow {
                    title: "Browser Tab Integration"
                    description: Words.text.browserTabNote
                    Picker {
                        objectName: "browserTabPicker"
                        width: 260
                        model: WindowManager.allBrowserTabModes
                        current: WindowManager.browserTabMode
                        onChosen: (value) => WindowManager.browserTabMode = value
                    }
                }
                // Browsers that reach Kaleidra through its extension, and how to add it.
                Repeater {
                    model: WindowManager.browserConnections
                    delegate: SettingRow {
                        required property var modelData
                        objectName: "browserConnection"
                        title: modelData.browser
                        description: modelData.howToConnect
                        Pill {
                            readonly property color tone: modelData.connected ? StudioColors.green : StudioColors.yellow
                            clickable: false
                            caption: modelData.connected ? "Extension Connected" : "Extension Not Added"
                            fontWeight: Font.Medium
                            sidePadding: 8; verticalPadding: 3
                            fill: StudioColors.withAlpha(tone, 0.15)
                            stroke: StudioColors.withAlpha(tone, 0.5); strokeWidth: 1
                            textColor: tone
                        }
                    }
                }
            }
        }

        Card {
            objectName: "appearanceCard"
            title: "Appearance & Glowing Neon Themes"
            width: parent.width
            spacing: 14
            PlainText { text: "Active Window Accent Glow"; font.pixelSize: 13; font.weight: Font.Medium; color: "white" }
            Flickable {
                width: parent.width
                height: chips.implicitHeight
                contentWidth: chips.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: chips
                    topPadding: 2; bottomPadding: 2
                    spacing: 10
                    Repeater {
                        model: SwitcherViewModel.allThemes
                        delegate: ThemeChip { required property string modelData; theme: modelData }
                    }
                }
            }
        }

        Card {
            objectName: "accessCard"
            title: "Keyboard Shortcuts & System Access"
            width: parent.width
            spacing: 14

            SettingRow {
                title: "Global Trigger Shortcut"
                description: HotkeyManager.triggerNote
                Rectangle {
                    objectName: "shortcutBadge"
                    width: shortcut.implicitWidth + 20; height: shortcut.implicitHeight + 10
                    radius: 6
                    color: StudioColors.withAlpha(StudioColors.cyan, 0.15)
                    border.color: StudioColors.withAlpha(StudioColors.cyan, 0.3)
                    PlainText {
                        id: shortcut
                        anchors.centerIn: parent
                        text: SwitcherViewModel.shortcutKey
                        font.pixelSize: 12; font.weight: Font.DemiBold; font.family: "DejaVu Sans Mono"
                        color: StudioColors.cyan
                    }
                }
            }
            SettingRow {
                title: "Change the Shortcut"
                description: HotkeyManager.isRecordingTrigger
                             ? "Press the new shortcut: a key while holding " + Words.text.modifierKey + ", " + Words.text.superKey + " or " + Words.text.controlKey + ". Escape keeps the current one."
                             : "Choose one, or record a modifier with a key of your own. Shift with it goes back; while the switcher shows, typing filters the cards and the mouse wheel steps through them."
                Row {
                    spacing: 8
                    Picker {
                        objectName: "triggerPicker"
                        width: 150
                        model: HotkeyManager.triggerChoices
                        current: HotkeyManager.trigger
                        onChosen: (value) => HotkeyManager.chooseTrigger(value)
                    }
                    Pill {
                        objectName: "recordTriggerButton"
                        anchors.verticalCenter: parent.verticalCenter
                        caption: HotkeyManager.isRecordingTrigger ? "Cancel" : "Record…"
                        fontWeight: Font.Medium
                        sidePadding: 10; verticalPadding: 5
                        fill: StudioColors.withAlpha(StudioColors.cyan, HotkeyManager.isRecordingTrigger ? 0.35 : 0.15)
                        stroke: StudioColors.withAlpha(StudioColors.cyan, 0.5); strokeWidth: 1
                        textColor: StudioColors.cyan
                        onClicked: HotkeyManager.isRecordingTrigger ? HotkeyManager.stopRecordingTrigger()
                                                                    : HotkeyManager.recordTrigger()
                    }
                }
            }
            SettingRow {
                title: "Windows of the Current Application"
                description: "Hold the modifier and press the key to switch among the windows of the application you are in."
                Picker {
                    objectName: "applicationTriggerPicker"
                    width: 150
                    model: HotkeyManager.applicationTriggerChoices
                    current: HotkeyManager.applicationTrigger
                    onChosen: (value) => HotkeyManager.chooseApplicationTrigger(value)
                }
            }
            Divider {}
            SettingRow {
                objectName: "installRow"
                visible: !HotkeyManager.isInstalled
                title: "App Installation Location"
                description: Words.text.installNote
                descriptionColor: StudioColors.yellow
                Pill {
                    caption: Words.text.installAction
                    fontWeight: Font.Medium
                    sidePadding: 8; verticalPadding: 3
                    fill: StudioColors.withAlpha(StudioColors.cyan, 0.2)
                    stroke: StudioColors.withAlpha(StudioColors.cyan, 0.5); strokeWidth: 1
                    textColor: StudioColors.cyan
                    onClicked: HotkeyManager.moveToApplicationsAndRelaunch()
                }
            }
            Divider { objectName: "installDivider"; visible: !HotkeyManager.isInstalled }
            SettingRow {
                objectName: "accessibilityRow"
                title: Words.text.permissionTitle
                description: page.triggerHeld
                             ? Words.text.permissionGrantedNote
                             : Words.text.permissionMissingNote.replace("%1", HotkeyManager.triggerHolder)
                Pill {
                    objectName: "grantedLabel"
                    visible: page.triggerHeld
                    clickable: false
                    symbol: "checkmark.circle.fill"; symbolSize: 12
                    caption: Words.text.permissionGrantedBadge
                    fontSize: 12; fontWeight: Font.DemiBold
                    spacing: 4; sidePadding: 10; verticalPadding: 5
                    fill: StudioColors.withAlpha(StudioColors.green, 0.15)
                    textColor: StudioColors.green
                }
                Pill {
                    objectName: "takeAltTabButton"
                    visible: HotkeyManager.canTakeAltTab
                    caption: "Use Alt+Tab for Kaleidra"
                    fontSize: 13; fontWeight: Font.Medium
                    sidePadding: 12; verticalPadding: 5
                    fill: StudioColors.green; textColor: "black"
                    onClicked: HotkeyManager.takeAltTab()
                }
                Pill {
                    objectName: "grantButton"
                    visible: !page.triggerHeld
                    caption: Words.text.permissionAction
                    fontSize: 13; fontWeight: Font.Medium
                    sidePadding: 12; verticalPadding: 5
                    fill: StudioColors.cyan; textColor: "black"
                    onClicked: {
                        // Keys held by another program: trying again is the remedy.
                        const heldElsewhere = HotkeyManager.isTriggerHeldElsewhere
                        HotkeyManager.requestAccessibilityPermission()
                        if (!heldElsewhere)
                            HotkeyManager.openAccessibilityPreferences()
                    }
                }
            }
            Divider { visible: altTabRow.visible }
            SettingRow {
                id: altTabRow
                objectName: "altTabRow"
                visible: HotkeyManager.isAltTabTaken || HotkeyManager.altTabProblem !== ""
                title: "The Desktop's Alt+Tab"
                description: HotkeyManager.altTabProblem !== ""
                             ? HotkeyManager.altTabProblem
                             : "Kaleidra turned off " + HotkeyManager.altTabDesktop
                               + "'s own Alt+Tab in its settings. Giving it back puts them as they were."
                descriptionColor: HotkeyManager.altTabProblem !== "" ? StudioColors.yellow
                                                                       : StudioColors.white(0.6)
                Pill {
                    objectName: "giveAltTabBackButton"
                    visible: HotkeyManager.isAltTabTaken
                    caption: "Give Alt+Tab Back"
                    fontSize: 13; fontWeight: Font.Medium
                    sidePadding: 12; verticalPadding: 5
                    fill: StudioColors.white(0.15); textColor: "white"
                    onClicked: HotkeyManager.giveAltTabBack()
                }
            }
            Divider {}
            SettingRow {
                title: Words.text.capturePermissionTitle
                description: Words.text.capturePermissionNote
                Pill {
                    clickable: false
                    symbol: "lock.shield.fill"; symbolSize: 11
                    caption: "Local Only"
                    fontSize: 11; fontWeight: Font.DemiBold
                    spacing: 4; sidePadding: 10; verticalPadding: 5
                    fill: StudioColors.withAlpha(StudioColors.cyan, 0.12)
                    textColor: StudioColors.cyan
                }
            }
            Rectangle {
                objectName: "privacyNote"
                width: parent.width
                height: note.implicitHeight + 24
                radius: 8
                color: StudioColors.withAlpha(StudioColors.green, 0.08)
                border.color: StudioColors.withAlpha(StudioColors.green, 0.2)
                Row {
                    id: note
                    x: 12; y: 12
                    width: parent.width - 24
                    spacing: 10
                    Symbol { name: "checkmark.shield.fill"; size: 16; color: StudioColors.green; topPadding: 2 }
                    Column {
                        width: parent.width - 26
                        spacing: 3
                        PlainText { text: "100% On-Device Privacy Guarantee"; font.pixelSize: 12; font.bold: true; color: "white" }
                        PlainText {
                            width: parent.width
                            text: Words.text.privacyNote
                            font.pixelSize: 11; color: StudioColors.white(0.6)
                            wrapMode: Text.WordWrap
                            lineHeightMode: Text.FixedHeight
                            lineHeight: font.pixelSize + 4
                        }
                    }
                }
            }
        }

        Card {
            objectName: "whichWindowsCard"
            title: "Which Windows Show"
            width: parent.width
            spacing: 14
            CheckRow {
                objectName: "onlyCurrentDesktopToggle"
                title: "Only Windows on This Desktop"
                note: "Windows on other desktops (workspaces) stay out of the switcher."
                checked: WindowManager.onlyCurrentDesktop
                onToggled: WindowManager.onlyCurrentDesktop = checked
            }
            CheckRow {
                objectName: "onlyPointerScreenToggle"
                title: "Only Windows on the Screen Under the Pointer"
                note: "With several screens, each switches among its own windows."
                checked: WindowManager.onlyPointerScreen
                onToggled: WindowManager.onlyPointerScreen = checked
            }
            CheckRow {
                objectName: "leaveOutMinimizedToggle"
                title: "Leave Out Minimised Windows"
                checked: WindowManager.leaveOutMinimized
                onToggled: WindowManager.leaveOutMinimized = checked
            }
            SettingRow {
                title: "The Switcher Opens on the Screen"
                description: "With several screens: the one under the pointer, or the one with the window you are in."
                Picker {
                    objectName: "overlayScreenPicker"
                    width: 210
                    model: SwitcherViewModel.allOverlayScreens
                    current: SwitcherViewModel.overlayScreen
                    onChosen: (value) => SwitcherViewModel.overlayScreen = value
                }
            }
        }

        Card {
            objectName: "hiddenApplicationsCard"
            title: "Applications Left Out"
            width: parent.width
            spacing: 10
            PlainText {
                objectName: "noHiddenApplications"
                visible: WindowManager.hiddenApplications.length === 0
                width: parent.width
                text: "Every application's windows show. To leave one out, choose \u201cNever show this application\u201d on its row in Open Windows & Tabs."
                font.pixelSize: 11
                color: StudioColors.white(0.55)
                wrapMode: Text.WordWrap
            }
            Repeater {
                model: WindowManager.hiddenApplications
                delegate: SettingRow {
                    required property string modelData
                    objectName: "hiddenApplicationRow"
                    title: modelData
                    description: "Its windows and tabs never show."
                    Pill {
                        objectName: "showAgainButton"
                        caption: "Show Again"
                        fontSize: 11; fontWeight: Font.Normal
                        sidePadding: 8; verticalPadding: 3
                        radius: 5
                        fill: StudioColors.white(0.1)
                        stroke: StudioColors.white(0.15); strokeWidth: 1
                        onClicked: WindowManager.unhideApplication(modelData)
                    }
                }
            }
        }

        Row {
            topPadding: 8
            PlainText { text: Words.text.footer; font.pixelSize: 11; color: StudioColors.white(0.4) }
        }
    }
}
