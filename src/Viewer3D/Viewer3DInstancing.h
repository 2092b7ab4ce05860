#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QColor>
#include <QtGui/QQuaternion>
#include <QtGui/QVector3D>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DInstancing>

// An instancing table the 3D view fills with one entry per drawn object (a mission's waypoint
// cones, its path cylinders); the renderer draws one model once per entry. The entry at
// selectedIndex is drawn yellow. The table handed to the renderer is rebuilt only when it asks
// after a change.
class Viewer3DInstancing : public QQuick3DInstancing
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)

public:
    struct Entry
    {
        QVector3D position;
        QVector3D scale;
        QQuaternion rotation;
        QColor color;
    };

    explicit Viewer3DInstancing(QQuick3DObject *parent = nullptr);

    int count() const { return int(_entries.size()); }
    int selectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(int index);
    const QList<Entry> &entries() const { return _entries; }

    Q_INVOKABLE void clear();
    Q_INVOKABLE void addEntry(const QVector3D &position, const QVector3D &scale, const QQuaternion &rotation,
                              const QColor &color);
    // One entry stretching the standard cylinder (100 high along y, radius 50) from p1 to p2.
    Q_INVOKABLE void addLineSegment(const QVector3D &p1, const QVector3D &p2, float lineWidth, const QColor &color);

signals:
    void countChanged();
    void selectedIndexChanged();

protected:
    QByteArray getInstanceBuffer(int *instanceCount) override;

private:
    void _changed();

    QList<Entry> _entries;
    QByteArray _buffer;
    bool _dirty = false;
    int _selectedIndex = -1;
};
