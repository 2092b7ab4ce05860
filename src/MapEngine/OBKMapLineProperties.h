#pragma once

#include <QtCore/QObject>
#include <QtGui/QColor>

// The stroke of a map shape, set as a group from QML ("line.width", "border.color").
class OBKMapLineProperties : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit OBKMapLineProperties(QObject *parent = nullptr);

    qreal width() const { return _width; }
    void setWidth(qreal width);
    const QColor &color() const { return _color; }
    void setColor(const QColor &color);

signals:
    void widthChanged();
    void colorChanged();

private:
    qreal _width = 1.0;
    QColor _color = Qt::black;
};
