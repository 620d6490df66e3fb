import QtQuick
import Kaleidra

// One row of a card stage (the overlay's, the Studio's preview): placed by the current
// arrangement about the centre of its parent, springing to its place, and built as a card
// only while it is drawn, so that a long list costs a slot per window, not a card.
Item {
    id: slot
    required property int index
    required property int relativeIndex
    required property bool isShown
    required property bool isSelected
    required property string appName
    required property string windowTitle
    required property bool isTab
    required property string tabBrowser
    required property string tabURL
    required property string domainName
    required property int ownerPID
    required property string iconSource
    required property string screenshotSource
    /// How many cards the stage holds (the arrangements spread them by it).
    property int count: 0
    readonly property var placement: SwitcherViewModel.transform(relativeIndex, count)
    signal select()
    signal close()

    objectName: "cardSlot"
    visible: isShown
    width: 580; height: card.item ? card.item.height : 0
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    z: placement.zIndex
    opacity: placement.opacity

    property real tx: placement.translationX
    property real ty: placement.translationY
    property real s: placement.scale
    property real ry: placement.rotationY
    property real rz: placement.rotationZ
    // The springs stop once the rest of the motion is under a quarter point or degree: the
    // tail would cost frames and show nothing. Hidden slots do not animate at all.
    Behavior on tx { enabled: slot.isShown; SpringAnimation { spring: 5; damping: 0.45; epsilon: 0.25 } }
    Behavior on ty { enabled: slot.isShown; SpringAnimation { spring: 5; damping: 0.45; epsilon: 0.25 } }
    Behavior on s { enabled: slot.isShown; SpringAnimation { spring: 5; damping: 0.45; epsilon: 0.002 } }
    Behavior on ry { enabled: slot.isShown; SpringAnimation { spring: 5; damping: 0.45; epsilon: 0.25 } }
    Behavior on rz { enabled: slot.isShown; SpringAnimation { spring: 5; damping: 0.45; epsilon: 0.25 } }

    transform: [
        Translate { x: slot.tx; y: slot.ty },
        Scale { origin.x: slot.width / 2; origin.y: slot.height / 2; xScale: slot.s; yScale: slot.s },
        Rotation { origin.x: slot.width / 2; origin.y: slot.height / 2; axis { x: 0; y: 1; z: 0 } angle: slot.ry },
        Rotation { origin.x: slot.width / 2; origin.y: slot.height / 2; angle: slot.rz }
    ]

    Loader {
        id: card
        active: slot.isShown
        sourceComponent: Component {
            WindowCardView {
                objectName: "windowCard"
                appName: slot.appName
                windowTitle: slot.windowTitle
                isTab: slot.isTab
                tabBrowser: slot.tabBrowser
                tabURL: slot.tabURL
                domainName: slot.domainName
                ownerPID: slot.ownerPID
                iconSource: slot.iconSource
                screenshotSource: slot.screenshotSource
                selected: slot.isSelected
                onSelect: slot.select()
                onClose: slot.close()
            }
        }
    }
}
