/*
 * Keeps a list of entries and packs it into the byte table the renderer reads. Edits go through
 * _changed, which marks the table stale and notifies the renderer; getInstanceBuffer then packs
 * the rows in list order, or returns the cached bytes if nothing changed. The selection is an
 * index into that list, so it depends on the order in which entries were added.
 */
#include "Viewer3DInstancing.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtQml/qqml.h>

#include <cmath>

OBK_LOGGING_CATEGORY(Viewer3DInstancingLog, "Viewer3d.Viewer3DInstancing")

Viewer3DInstancing::Viewer3DInstancing(QQuick3DObject *parent)
    : QQuick3DInstancing(parent)
{
}

void Viewer3DInstancing::_changed()
{
    _dirty = true;
    markDirty();
}

// The index is not checked: -1 or one past the end highlights nothing. It also survives clear(),
// so it applies to whichever entry next takes that place.
void Viewer3DInstancing::setSelectedIndex(int index)
{
    if (index == _selectedIndex) {
        return;
    }
    _selectedIndex = index;
    _changed();
    emit selectedIndexChanged();
}

void Viewer3DInstancing::clear()
{
    qCDebug(Viewer3DInstancingLog) << "Clearing" << _entries.size() << "entries";
    _entries.clear();
    _changed();
    emit countChanged();
}

void Viewer3DInstancing::addEntry(const QVector3D &position, const QVector3D &scale, const QQuaternion &rotation,
                                  const QColor &color)
{
    _entries.append({position, scale, rotation, color});
    _changed();
    emit countChanged();
}

void Viewer3DInstancing::addLineSegment(const QVector3D &p1, const QVector3D &p2, float lineWidth,
                                        const QColor &color)
{
    const QVector3D d = p2 - p1;
    const float length = d.length();
    // Too short to give a direction. No entry is added, so the indices of later segments do not
    // count this one.
    if (length < 1e-6f) {
        qCDebug(Viewer3DInstancingLog) << "Skipping degenerate line segment (length < 1e-6)";
        return;
    }
    const QVector3D direction = d.normalized();
    const QQuaternion rotation = QQuaternion::rotationTo(QVector3D(0.0f, 1.0f, 0.0f), direction);
    // With the cylinder's radius of 50, a lineWidth of 10 gives a scale of 0.02 and so a radius of
    // 1; a length of 250 gives a y scale of 2.5.
    const float width = lineWidth * 0.1f / 50.0f;
    addEntry((p1 + p2) * 0.5f, QVector3D(width, length / 100.0f, width), rotation, color);
}

QByteArray Viewer3DInstancing::getInstanceBuffer(int *instanceCount)
{
    if (_dirty) {
        _buffer.clear();
        _buffer.reserve(_entries.size() * qsizetype(sizeof(InstanceTableEntry)));
        for (qsizetype i = 0; i < _entries.size(); ++i) {
            const Entry &entry = _entries.at(i);
            const QColor color = i == _selectedIndex ? QColor(255, 255, 0) : entry.color;
            const InstanceTableEntry row = calculateTableEntry(entry.position, entry.scale,
                                                               entry.rotation.toEulerAngles(), color, {});
            _buffer.append(reinterpret_cast<const char *>(&row), sizeof(row));
        }
        _dirty = false;
    }
    if (instanceCount) {
        *instanceCount = int(_entries.size());
    }
    return _buffer;
}

static void obkRegisterViewer3DInstancingQmlType()
{
    qmlRegisterType<Viewer3DInstancing>("OBK", 1, 0, "Viewer3DInstancing");
}
Q_COREAPP_STARTUP_FUNCTION(obkRegisterViewer3DInstancingQmlType)
