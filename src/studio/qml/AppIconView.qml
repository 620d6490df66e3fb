import QtQuick

// The application's icon in a square frame; when the shell provides none, what stands in
// for it (`fallback`).
Item {
    id: view
    property real size: 34
    property Component fallback
    readonly property bool hasIcon: icon.status === Image.Ready

    width: size; height: size

    Image {
        id: icon
        objectName: "appIconImage"
        anchors.fill: parent
        source: "image://kaleidra/appicon"
        cache: false
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: view.hasIcon
    }
    Loader {
        objectName: "appIconFallback"
        anchors.centerIn: parent
        active: !view.hasIcon
        sourceComponent: view.fallback
    }
}
