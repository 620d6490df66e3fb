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
    // A card leaving the drawn range fades out where it was headed; one entering fades in.
    readonly property bool drawn: isShown || opacity > 0.01
    // Only a stage on screen moves its cards: what changes while it is hidden (the selection
    // an opening makes, the windows found meanwhile) is where its first frame puts them.
    readonly property bool moving: Window.visibility !== Window.Hidden
    visible: drawn
    width: 580; height: card.item ? card.item.height : 0
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    z: placement.zIndex // stacking does not animate: a card is in front or it is not
    opacity: isShown ? placement.opacity : 0

    // The springs of a change of selection: response 0.3 s, damping fraction 0.86, that is a
    // stiffness of (2π / 0.3)² and a damping of 2 · 0.86 · 2π / 0.3 per second, in the units
    // of SpringAnimation (per 16 ms step). A change of arrangement (0.32 s, 0.85) differs by
    // less than a frame. They stop once the rest is under a quarter point or degree.
    readonly property real springStiffness: Math.pow(2 * Math.PI / 0.3, 2) * 0.016
    readonly property real springDamping: 2 * 0.86 * (2 * Math.PI / 0.3) * 0.016
    property real tx: placement.translationX
    property real ty: placement.translationY
    property real s: placement.scale
    property real ry: placement.rotationY
    property real rz: placement.rotationZ
    Behavior on tx { enabled: slot.drawn && slot.moving; SpringAnimation { spring: slot.springStiffness; damping: slot.springDamping; epsilon: 0.25 } }
    Behavior on ty { enabled: slot.drawn && slot.moving; SpringAnimation { spring: slot.springStiffness; damping: slot.springDamping; epsilon: 0.25 } }
    Behavior on s { enabled: slot.drawn && slot.moving; SpringAnimation { spring: slot.springStiffness; damping: slot.springDamping; epsilon: 0.002 } }
    Behavior on ry { enabled: slot.drawn && slot.moving; SpringAnimation { spring: slot.springStiffness; damping: slot.springDamping; epsilon: 0.25 } }
    Behavior on rz { enabled: slot.drawn && slot.moving; SpringAnimation { spring: slot.springStiffness; damping: slot.springDamping; epsilon: 0.25 } }
    Behavior on opacity { enabled: slot.moving; SpringAnimation { spring: slot.springStiffness; damping: slot.springDamping; epsilon: 0.01 } }

    // Offset, scale, the turn in perspective 0.45 and the plane rotation, as one matrix.
    transform: Matrix4x4 {
        matrix: SwitcherViewModel.cardMatrix(slot.tx, slot.ty, slot.s, slot.ry, slot.rz,
                                             slot.width, slot.height)
    }

    Loader {
        id: card
        active: slot.drawn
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
