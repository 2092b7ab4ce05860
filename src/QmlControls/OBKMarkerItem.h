#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQuick/QQuickItem>

#include <mutex>

// A round marker (a capsule when wider than high): a rim around a disc of one colour with a text
// in the middle, drawn as one small picture. The pictures of all markers share the scene graph's
// texture atlas, so a map of hundreds of markers draws them in one batch of one quad each: a
// software rasteriser otherwise spends most of such a frame on each marker's separate rim, disc
// and text glyphs.
class OBKMarkerItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor rimColor READ rimColor WRITE setRimColor NOTIFY rimColorChanged)
    Q_PROPERTY(qreal rimWidth READ rimWidth WRITE setRimWidth NOTIFY rimWidthChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY textColorChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    // The text turned by this many degrees about the marker's centre: a marker turned the other
    // way keeps its text upright. The text may then reach past the marker's ends.
    Q_PROPERTY(qreal textRotation READ textRotation WRITE setTextRotation NOTIFY textRotationChanged)

public:
    explicit OBKMarkerItem(QQuickItem *parent = nullptr);

    QColor color() const { return _look.color; }
    void setColor(const QColor &color);
    QColor rimColor() const { return _look.rimColor; }
    void setRimColor(const QColor &color);
    qreal rimWidth() const { return _look.rimWidth; }
    void setRimWidth(qreal width);
    QString text() const { return _look.text; }
    void setText(const QString &text);
    QColor textColor() const { return _look.textColor; }
    void setTextColor(const QColor &color);
    QFont font() const { return _look.font; }
    void setFont(const QFont &font);
    qreal textRotation() const { return _look.textRotation; }
    void setTextRotation(qreal degrees);

    // Where the picture goes, in item coordinates: the marker, or with turned text the square
    // around the marker's centre that holds the text at any turn.
    QRectF pictureRect() const;
    // The picture of `pictureRect()`, `scale` device pixels to the item's pixel.
    QImage picture(qreal scale) const;
    // The picture of a marker of `size` with an upright text, as an item of that look draws it.
    static QImage pictureOf(const QSizeF &size, const QColor &color, const QColor &rimColor, qreal rimWidth,
                            const QString &text, const QColor &textColor, const QFont &font, qreal scale);

signals:
    void colorChanged();
    void rimColorChanged();
    void rimWidthChanged();
    void textChanged();
    void textColorChanged();
    void fontChanged();
    void textRotationChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    // What the picture shows. The render thread draws from a copy taken under `_lookMutex`: the
    // scene graph's own hand-over between the threads is invisible to the race checker.
    struct Look
    {
        QSizeF size;
        QColor color = Qt::black;
        QColor rimColor = Qt::transparent;
        qreal rimWidth = 0;
        QString text;
        QColor textColor = Qt::white;
        QFont font;
        qreal textRotation = 0;
    };
    static QRectF _pictureRect(const Look &look);
    static QImage _picture(const Look &look, qreal scale);

    // Sets `member` of the look to `value`; true (and the picture drawn anew) when that changed it.
    template<typename T>
    bool _change(T Look::*member, const T &value);

    Look _look;
    // The picture no longer shows the look: drawn anew on the next frame.
    bool _pictureStale = true;
    mutable std::mutex _lookMutex;
};
