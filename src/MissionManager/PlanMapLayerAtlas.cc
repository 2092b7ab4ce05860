/*
 * Lays out marker labels and packs the pictures they need into one image. layoutOf measures a
 * label once and marks the image stale; rebuild then draws a disc for each distinct width, a dot
 * and each distinct character, and writes their places back into the layouts. Labels therefore
 * have to be laid out before the rebuild whose rectangles a caller reads. Texture coordinates are
 * fractions of the current image, so they hold only until the next rebuild.
 */
#include "PlanMapLayerAtlas.h"

#include "QmlControls/OBKMarkerItem.h"

#include <QtCore/QSet>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kAtlasWidth = 512;

QString discKey(qreal width)
{
    // Three fixed decimals make the key: a width of 32 gives "disc 32.000". It is longer than one
    // character, so it cannot clash with a glyph's key in the same table.
    return QStringLiteral("disc %1").arg(width, 0, 'f', 3);
}

} // namespace

void PlanMapLayerAtlas::setStyle(const QFont &font, qreal markerSize)
{
    _font = font;
    _markerSize = markerSize;
    // Indices returned by layoutOf before this point into the cleared list, so every label has to
    // be asked for again.
    _layouts.clear();
    _layoutIndex.clear();
    _stale = true;
}

void PlanMapLayerAtlas::setColor(const QColor &color)
{
    // The measurements don't depend on the colour, so layouts and their indices stay valid and
    // only the pictures are remade.
    _color = color;
    _stale = true;
}

int PlanMapLayerAtlas::layoutOf(const QString &label)
{
    const auto known = _layoutIndex.constFind(label);
    if (known != _layoutIndex.cend()) {
        return *known;
    }
    const QFontMetricsF metrics(_font);
    Layout layout;
    layout.label = label;
    layout.textAdvance = metrics.horizontalAdvance(label);
    // Short labels keep a round disc and longer ones widen it. With a marker size of 24, an
    // advance of 7 gives 24, while an advance of 20 gives 20 + 12 = 32.
    layout.width = std::max(_markerSize, layout.textAdvance + _markerSize / 2);
    for (int i = 0; i < label.size(); ++i) {
        // Measuring the whole prefix, not summing single characters, keeps any kerning between
        // them. The first offset is 0.
        layout.offsets.push_back(metrics.horizontalAdvance(label.left(i)));
    }
    _layouts.push_back(std::move(layout));
    _layoutIndex.insert(label, int(_layouts.size()) - 1);
    // A new label may need a disc or characters the atlas lacks.
    _stale = true;
    // An index and not a reference, since a later label may make the vector reallocate.
    return int(_layouts.size()) - 1;
}

void PlanMapLayerAtlas::rebuild(qreal scale)
{
    _stale = false;
    _cells.clear();
    _scale = scale;
    const QFontMetricsF metrics(_font);
    QSet<qreal> widths;
    QSet<QChar> characters;
    for (const Layout &layout : _layouts) {
        widths.insert(layout.width);
        for (const QChar c : layout.label) {
            characters.insert(c);
        }
    }
    // Shelves of pictures, a device pixel of space around each against the filter's bleeding.
    struct Entry
    {
        QString key;
        QSize size;
        qreal width = 0;
        QChar character;
    };
    std::vector<Entry> entries;
    for (const qreal width : widths) {
        entries.push_back({discKey(width), QSize(int(std::ceil(width * _scale)), int(std::ceil(_markerSize * _scale))),
                           width, QChar()});
    }
    const qreal dot = dotSize();
    // At a marker size of 24 the dot is 9.6 wide, which at scale 2 is 19.2 and takes 20 device
    // pixels.
    entries.push_back({QStringLiteral("dot"), QSize(int(std::ceil(dot * _scale)), int(std::ceil(dot * _scale))), dot, QChar()});
    const qreal glyphHeight = metrics.height();
    _glyphHeight = glyphHeight;
    for (const QChar c : characters) {
        // One unit of room on either side for strokes that reach past the advance; whoever places
        // the glyph has to subtract the left one.
        const qreal advance = metrics.horizontalAdvance(c) + 2;
        entries.push_back({QString(c), QSize(int(std::ceil(advance * _scale)), int(std::ceil(glyphHeight * _scale))),
                           metrics.horizontalAdvance(c), c});
    }
    int x = 1;
    int y = 1;
    int shelf = 0;
    for (Entry &entry : entries) {
        // Pictures 48 wide start at 1, 50, 99 and so on; the eleventh would start at 491 and pass
        // 512, so it opens a new shelf below the tallest picture of this one.
        if (x + entry.size.width() + 1 > kAtlasWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        _cells.insert(entry.key, {QRect(QPoint(x, y), entry.size), entry.width});
        x += entry.size.width() + 1;
        shelf = std::max(shelf, entry.size.height());
    }
    _image = QImage(kAtlasWidth, std::max(1, y + shelf + 1), QImage::Format_ARGB32_Premultiplied);
    _image.fill(Qt::transparent);
    QPainter painter(&_image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    for (const Entry &entry : entries) {
        const QRect rect = _cells.value(entry.key).rect;
        // Discs and the dot were entered with a null character, which tells them from glyphs here.
        if (entry.character.isNull()) {
            const qreal height = entry.key == QLatin1String("dot") ? dot : _markerSize;
            painter.drawImage(rect.topLeft(), OBKMarkerItem::pictureOf(QSizeF(entry.width, height), _color, Qt::white, 1,
                                                                       QString(), Qt::white, _font, _scale));
        } else {
            painter.save();
            painter.translate(rect.topLeft());
            painter.scale(_scale, _scale);
            painter.setFont(_font);
            painter.setPen(Qt::white);
            // drawText takes the baseline, so the ascent puts the glyph's top at the cell's top.
            painter.drawText(QPointF(1, metrics.ascent()), QString(entry.character));
            painter.restore();
        }
    }
    painter.end();
    // Sets have no fixed order, so a picture may move from one rebuild to the next and each stored
    // rectangle is looked up again.
    _dot = _cells.value(QStringLiteral("dot")).rect;
    for (Layout &layout : _layouts) {
        layout.disc = _cells.value(discKey(layout.width)).rect;
        layout.glyphs.clear();
        for (const QChar c : layout.label) {
            layout.glyphs.push_back(_cells.value(QString(c)).rect);
        }
    }
}

QRectF PlanMapLayerAtlas::textureRect(const QRect &rect) const
{
    // Floating-point size, as integer division would give 0 for nearly every coordinate; x = 128
    // of 512 becomes 0.25.
    const QSizeF size(_image.size());
    return QRectF(rect.x() / size.width(), rect.y() / size.height(), rect.width() / size.width(), rect.height() / size.height());
}

QString PlanMapLayerAtlas::pictureAt(float left, float top, float right, float bottom) const
{
    for (auto cell = _cells.cbegin(); cell != _cells.cend(); ++cell) {
        const QRectF texture = textureRect(cell->rect);
        // Exact comparison works for coordinates that came from textureRect and were narrowed to
        // float in the same way.
        if (float(texture.left()) == left && float(texture.top()) == top && float(texture.right()) == right
            && float(texture.bottom()) == bottom) {
            return cell.key();
        }
    }
    return QStringLiteral("(none)");
}

QImage PlanMapLayerAtlas::markerPicture(const QString &label, qreal scale)
{
    // The atlas made for the markers of the plan and this one, at the scale asked.
    const Layout &layout = _layouts[size_t(layoutOf(label))];
    rebuild(scale);
    QImage image(QSize(int(std::ceil(layout.width * scale)), int(std::ceil(_markerSize * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The same placement as a frame's: the disc, then each character about the centre.
    painter.drawImage(QPointF(0, 0), _image, layout.disc);
    const qreal left = layout.width / 2 - layout.textAdvance / 2;
    const qreal top = _markerSize / 2 - QFontMetricsF(_font).height() / 2;
    for (size_t i = 0; i < layout.glyphs.size(); ++i) {
        // Whole device pixels, so the glyph is copied without resampling. For size 24, advance 7
        // and scale 2, left is 8.5 and the first glyph lands at (8.5 - 1) * 2 = 15.
        const qreal x = std::round((left + layout.offsets[i] - 1) * scale);
        painter.drawImage(QPointF(x, std::round(top * scale)), _image, layout.glyphs[i]);
    }
    painter.end();
    // Made at that scale: the layer's own is made again.
    _stale = true;
    return image;
}
