#pragma once

#include <QtCore/QObject>

// One airframe of a group: the name offered and its SYS_AUTOSTART id.
class Airframe : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(int autostartId READ autostartId CONSTANT)

public:
    Airframe(const QString &text, int autostartId, QObject *parent = nullptr);

    QString text() const { return _text; }
    int autostartId() const { return _autostartId; }

private:
    const QString _text;
    const int _autostartId;
};
