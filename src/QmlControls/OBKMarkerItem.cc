/*
 * Paints a marker into one small image and gives it to the scene graph as a single texture. The
 * setters and geometryChange go through _change, which stores the value in _look, marks the
 * picture stale and asks for a frame; updatePaintNode then copies the look, repaints it if stale
 * and places the texture. _look and _pictureStale are shared by the GUI and render threads, so
 * writes and the render side's copy hold _lookMutex. picture and pictureOf run the same painting
 * code without a node.
 */
#include "OBKMarkerItem.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGTexture>

#include <cmath>
#include <utility>

OBK_LOGGING_CATEGORY(OBKMarkerItemLog, "QmlControls.OBKMarkerItem")

namespace {

// The image node and the texture it shows, which goes with it.
class MarkerNode : public QSGNode
{
public:
    explicit MarkerNode(QSGImageNode *image)
        : image(image)
    {
        // The destructor below deletes the texture; if the image node owned it as well, it would
        // be deleted twice.
        image->setOwnsTexture(false);
        image->setFiltering(QSGTexture::Linear);
        appendChildNode(image);
    }
    ~MarkerNode() override { delete texture; }

    QSGImageNode *image;
    QSGTexture *texture = nullptr;
};

} // namespace

OBKMarkerItem::OBKMarkerItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

// The lock ends before update() and before the caller emits its signal: a slot may call a setter
// or picture() straight away, and the mutex is not recursive. An equal value returns early, so
// writing the same colour again costs no repaint.
template<typename T>
bool OBKMarkerItem::_change(T Look::*member, const T &value)
{
    {
        const std::lock_guard<std::mutex> lock(_lookMutex);
        if (_look.*member == value) {
            return false;
        }
        _look.*member = value;
        _pictureStale = true;
    }
    update();
    return true;
}

void OBKMarkerItem::setColor(const QColor &color)
{
    if (_change(&Look::color, color)) {
        emit colorChanged();
    }
}

void OBKMarkerItem::setRimColor(const QColor &color)
{
    if (_change(&Look::rimColor, color)) {
        emit rimColorChanged();
    }
}

void OBKMarkerItem::setText(const QString &text)
{
    if (_change(&Look::text, text)) {
        emit textChanged();
    }
}

void OBKMarkerItem::setTextColor(const QColor &color)
{
    if (_change(&Look::textColor, color)) {
        emit textColorChanged();
    }
}

void OBKMarkerItem::setFont(const QFont &font)
{
    if (_change(&Look::font, font)) {
        emit fontChanged();
    }
}

void OBKMarkerItem::setRimWidth(qreal width)
{
    // The fuzzy comparison drops rounding noise that the exact one in _change would take for a new
    // width.
    if (!qFuzzyCompare(width, _look.rimWidth) && _change(&Look::rimWidth, width)) {
        emit rimWidthChanged();
    }
}

void OBKMarkerItem::setTextRotation(qreal degrees)
{
    // Angles are compared as given: going from 0 to 360 is stored and signalled, though the
    // picture comes out the same.
    if (!qFuzzyCompare(degrees, _look.textRotation) && _change(&Look::textRotation, degrees)) {
        emit textRotationChanged();
    }
}

void OBKMarkerItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The position is not part of the look, so moving the item does not repaint it.
    _change(&Look::size, newGeometry.size());
}

void OBKMarkerItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Another window, or another pixel ratio: the picture is drawn for the window's.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        const std::lock_guard<std::mutex> lock(_lookMutex);
        _pictureStale = true;
    }
    QQuickItem::itemChange(change, value);
}

QRectF OBKMarkerItem::pictureRect() const
{
    const std::lock_guard<std::mutex> lock(_lookMutex);
    return _pictureRect(_look);
}

QImage OBKMarkerItem::picture(qreal scale) const
{
    Look look;
    {
        // Copied under the lock but painted after it, so that a slow drawing does not hold up the
        // render thread.
        const std::lock_guard<std::mutex> lock(_lookMutex);
        look = _look;
    }
    return _picture(look, scale);
}

QImage OBKMarkerItem::pictureOf(const QSizeF &size, const QColor &color, const QColor &rimColor, qreal rimWidth,
                                const QString &text, const QColor &textColor, const QFont &font, qreal scale)
{
    // This look belongs to no item and needs no lock. Its textRotation stays 0, so the picture
    // covers just the marker.
    Look look;
    look.size = size;
    look.color = color;
    look.rimColor = rimColor;
    look.rimWidth = rimWidth;
    look.text = text;
    look.textColor = textColor;
    look.font = font;
    return _picture(look, scale);
}

QRectF OBKMarkerItem::_pictureRect(const Look &look)
{
    const QRectF marker(QPointF(0, 0), look.size);
    // Whole turns count as upright: 720 leaves a remainder of 0, and the marker keeps its own
    // rectangle.
    if (look.text.isEmpty() || qFuzzyIsNull(std::remainder(look.textRotation, 360.0))) {
        return marker;
    }
    // A 40 by 20 marker with turned text gets a side of 40 around its centre (20, 10): the square
    // runs from (0, -10) to (40, 30).
    const qreal side = std::max(look.size.width(), look.size.height());
    return QRectF(marker.center() - QPointF(side, side) / 2, QSizeF(side, side));
}

QImage OBKMarkerItem::_picture(const Look &look, qreal scale)
{
    const QRectF area = _pictureRect(look);
    // Rounded up so that no edge is cut off: a width of 25 at scale 1.5 is 37.5 and becomes 38
    // pixels.
    QImage image(QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.translate(-area.topLeft());
    painter.setPen(Qt::NoPen);
    const QRectF outer(QPointF(0, 0), look.size);
    const auto capsule = [&painter](const QRectF &rect, const QColor &color) {
        if (rect.isEmpty() || color.alpha() == 0) {
            return;
        }
        // Half the shorter side rounds the ends fully: 40 by 20 gets radius 10, and 20 by 20
        // becomes a disc.
        const qreal radius = std::min(rect.width(), rect.height()) / 2;
        painter.setBrush(color);
        painter.drawRoundedRect(rect, radius, radius);
    };
    capsule(outer, look.rimColor);
    // Painted over the full rim shape, so a translucent colour lets the rim show through. A rim of
    // 3 on 40 by 20 leaves 34 by 14 inside; from 10 on nothing is left and only the rim is
    // painted.
    capsule(outer.adjusted(look.rimWidth, look.rimWidth, -look.rimWidth, -look.rimWidth), look.color);
    if (!look.text.isEmpty()) {
        // With the origin at the centre, the rotation turns the text in place.
        painter.translate(outer.center());
        painter.rotate(look.textRotation);
        painter.setFont(look.font);
        painter.setPen(look.textColor);
        painter.drawText(QRectF(-area.width() / 2, -area.height() / 2, area.width(), area.height()), Qt::AlignCenter,
                         look.text);
    }
    return image;
}

QSGNode *OBKMarkerItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<MarkerNode *>(oldNode);
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    Look look;
    bool stale = false;
    {
        const std::lock_guard<std::mutex> lock(_lookMutex);
        look = _look;
        // Cleared together with the copy: a change made after this sets the flag again and is
        // drawn on the next frame.
        stale = std::exchange(_pictureStale, false);
    }
    const QRectF area = _pictureRect(look);
    if (area.isEmpty()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new MarkerNode(window()->createImageNode());
        // The flag may have been cleared while there was no node, and a new node has no texture
        // yet.
        stale = true;
    }
    if (stale) {
        // Small enough for the atlas, which is what lets all markers share one batch.
        const QQuickWindow::CreateTextureOptions options(QQuickWindow::TextureCanUseAtlas
                                                         | QQuickWindow::TextureHasAlphaChannel);
        QSGTexture *texture = window()->createTextureFromImage(_picture(look, scale), options);
        if (!texture) {
            qCWarning(OBKMarkerItemLog) << "no texture for a marker of" << area.size();
            delete node;
            return nullptr;
        }
        // The image node switches to the new texture before the old one is deleted, so it never
        // points at a freed one.
        node->image->setTexture(texture);
        delete node->texture;
        node->texture = texture;
    }
    // Whole device pixels of the picture, so that it is not stretched by a fraction.
    node->image->setRect(QRectF(area.topLeft(), QSizeF(node->texture->textureSize()) / scale));
    return node;
}

static void obkRegisterMarkerItemQmlType()
{
    qmlRegisterType<OBKMarkerItem>("OBK", 1, 0, "OBKMarker");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterMarkerItemQmlType)
