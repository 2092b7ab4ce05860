/*
 * A constant value object handed to QML: everything is fixed at construction, so the properties
 * need no change signals.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// One map type a map offers: a tile provider, named by its type string.
class OBKMapType : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString description READ name CONSTANT)
    Q_PROPERTY(int style READ style CONSTANT)
    Q_PROPERTY(int mapId READ mapId CONSTANT)
    Q_PROPERTY(bool mobile READ no CONSTANT)
    Q_PROPERTY(bool night READ no CONSTANT)

public:
    OBKMapType(const QString &name, int style, int mapId, QObject *parent)
        : QObject(parent)
        , _name(name)
        , _style(style)
        , _mapId(mapId)
    {
    }

    // Serves both the name and description properties, so they read the same text.
    const QString &name() const { return _name; }
    int style() const { return _style; }
    int mapId() const { return _mapId; }
    // One getter answers both mobile and night, which therefore read false.
    bool no() const { return false; }

private:
    const QString _name;
    const int _style;
    const int _mapId;
};
