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
#include <memory>

OBK_LOGGING_CATEGORY(OBKMarkerItemLog, "QmlControls.OBKMarkerItem")

namespace {

// The image node and the texture it shows, which goes with it.
class MarkerNode : public QSGNode
{
public:
    explicit MarkerNode(QSGImageNode *image)
        : image(image)
    {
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

void OBKMarkerItem::_redraw()
{
    _pictureStale = true;
    update();
}

namespace {

// Takes `value` into `member`; true when that changed it.
template<typename T>
bool assign(T &member, const T &value)
{
    if (member == value) {
        return false;
    }
    member = value;
    return true;
}

} // namespace

void OBKMarkerItem::setColor(const QColor &color)
{
    if (assign(_color, color)) {
        _redraw();
        emit colorChanged();
    }
}

void OBKMarkerItem::setRimColor(const QColor &color)
{
    if (assign(_rimColor, color)) {
        _redraw();
        emit rimColorChanged();
    }
}

void OBKMarkerItem::setText(const QString &text)
{
    if (assign(_text, text)) {
        _redraw();
        emit textChanged();
    }
}

void OBKMarkerItem::setTextColor(const QColor &color)
{
    if (assign(_textColor, color)) {
        _redraw();
        emit textColorChanged();
    }
}

void OBKMarkerItem::setFont(const QFont &font)
{
    if (assign(_font, font)) {
        _redraw();
        emit fontChanged();
    }
}

void OBKMarkerItem::setRimWidth(qreal width)
{
    if (!qFuzzyCompare(width, _rimWidth)) {
        _rimWidth = width;
        _redraw();
        emit rimWidthChanged();
    }
}

void OBKMarkerItem::setTextRotation(qreal degrees)
{
    if (!qFuzzyCompare(degrees, _textRotation)) {
        _textRotation = degrees;
        _redraw();
        emit textRotationChanged();
    }
}

void OBKMarkerItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        _redraw();
    }
}

void OBKMarkerItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    // Another window, or another pixel ratio: the picture is drawn for the window's.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        _pictureStale = true;
    }
    QQuickItem::itemChange(change, value);
}

QRectF OBKMarkerItem::pictureRect() const
{
    const QRectF marker(0, 0, width(), height());
    if (_text.isEmpty() || qFuzzyIsNull(std::remainder(_textRotation, 360.0))) {
        return marker;
    }
    const qreal side = std::max(width(), height());
    return QRectF(marker.center() - QPointF(side, side) / 2, QSizeF(side, side));
}

QImage OBKMarkerItem::picture(qreal scale) const
{
    const QRectF area = pictureRect();
    QImage image(QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.translate(-area.topLeft());
    painter.setPen(Qt::NoPen);
    const QRectF outer(0, 0, width(), height());
    const auto capsule = [&painter](const QRectF &rect, const QColor &color) {
        if (rect.isEmpty() || color.alpha() == 0) {
            return;
        }
        const qreal radius = std::min(rect.width(), rect.height()) / 2;
        painter.setBrush(color);
        painter.drawRoundedRect(rect, radius, radius);
    };
    capsule(outer, _rimColor);
    capsule(outer.adjusted(_rimWidth, _rimWidth, -_rimWidth, -_rimWidth), _color);
    if (!_text.isEmpty()) {
        painter.translate(outer.center());
        painter.rotate(_textRotation);
        painter.setFont(_font);
        painter.setPen(_textColor);
        painter.drawText(QRectF(-area.width() / 2, -area.height() / 2, area.width(), area.height()), Qt::AlignCenter,
                         _text);
    }
    return image;
}

QSGNode *OBKMarkerItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<MarkerNode *>(oldNode);
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QRectF area = pictureRect();
    if (area.isEmpty()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new MarkerNode(window()->createImageNode());
        _pictureStale = true;
    }
    if (_pictureStale) {
        _pictureStale = false;
        // Small enough for the atlas, which is what lets all markers share one batch.
        const QQuickWindow::CreateTextureOptions options(QQuickWindow::TextureCanUseAtlas
                                                         | QQuickWindow::TextureHasAlphaChannel);
        QSGTexture *texture = window()->createTextureFromImage(picture(scale), options);
        if (!texture) {
            qCWarning(OBKMarkerItemLog) << "no texture for a marker of" << area.size();
            delete node;
            return nullptr;
        }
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
