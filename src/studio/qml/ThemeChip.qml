import QtQuick
import Kaleidra

// One accent theme to choose: its colour dot and name. Choosing plays the switch sound,
// also for the theme already chosen.
Rectangle {
    id: chip
    required property string theme
    readonly property bool selected: SwitcherViewModel.neonTheme === theme
    readonly property bool cosmic: theme === "Cosmic Pulse (Animated)"
    readonly property color primary: SwitcherViewModel.themePrimaryColor(theme)

    objectName: "themeChip"
    width: row.implicitWidth + 24
    height: row.implicitHeight + 16
    radius: 8
    color: !selected ? StudioColors.white(0.06)
                     : cosmic ? StudioColors.withAlpha(StudioColors.purple, 0.2)
                              : StudioColors.withAlpha(primary, 0.2)
    border.width: !selected ? 1 : cosmic ? 0 : 1.5
    border.color: !selected ? StudioColors.white(0.12) : primary

    GradientBorder {
        objectName: "cosmicOutline"
        anchors.fill: parent
        visible: chip.selected && chip.cosmic
        radius: chip.radius
        conic: true
        lineWidth: 2
        startAngle: SwitcherViewModel.cosmicAngle
        colors: ["#00e6ff", "#a359ff", "#ff0080", "#00ff87", "#00e6ff"]
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Item {
            width: 10; height: 10
            anchors.verticalCenter: parent.verticalCenter
            // The glow around the dot: the theme's colour fading out over 4 points.
            Rectangle { anchors.centerIn: parent; width: 18; height: 18; radius: 9; color: StudioColors.withAlpha(chip.primary, 0.15) }
            Rectangle { anchors.centerIn: parent; width: 14; height: 14; radius: 7; color: StudioColors.withAlpha(chip.primary, 0.3) }
            Rectangle { objectName: "themeDot"; anchors.fill: parent; radius: 5; color: chip.primary }
        }
        PlainText {
            text: SwitcherViewModel.themeDisplayName(chip.theme)
            font.pixelSize: 12
            font.bold: chip.selected
            color: "white"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: {
            SwitcherViewModel.neonTheme = chip.theme
            SwitcherViewModel.playSwitchSound()
        }
    }
}
