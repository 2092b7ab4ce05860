import QtQuick

// An untinted vector image, for multi-colour pictures such as logos that must stay
// sharp at any size. The SVG is rasterised at the item's size in device pixels.
Image {
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    sourceSize.width: width * Screen.devicePixelRatio
    sourceSize.height: height * Screen.devicePixelRatio
}
