import QtQuick

// A halo image (SwitcherViewModel.haloSource) drawn as the four strips around the card it
// belongs to: the middle lies under the card's opaque face and is never drawn. On a
// software-rendered desktop that is most of a halo's cost.
Item {
    id: halo
    property string source: ""

    width: top.width
    height: top.height + left.height + bottom.height

    Image { id: top; source: halo.source !== "" ? halo.source + "/top" : "" }
    Image { id: left; y: top.height; source: halo.source !== "" ? halo.source + "/left" : "" }
    Image {
        x: halo.width - width; y: top.height
        source: halo.source !== "" ? halo.source + "/right" : ""
    }
    Image { id: bottom; y: top.height + left.height; source: halo.source !== "" ? halo.source + "/bottom" : "" }
}
