#pragma once

#include <QtCore/QObject>

// One entry of the logging-category models: a registered category, or a
// branch of the tree (full name ending in ".", e.g. "Comms.Bluetooth.").
class OBKLoggingCategoryItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString shortName READ shortName CONSTANT)
    Q_PROPERTY(QString fullName READ fullName CONSTANT)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    OBKLoggingCategoryItem(const QString &shortName, const QString &fullName, bool enabled, QObject *parent);

    QString shortName() const { return _shortName; }
    QString fullName() const { return _fullName; }
    bool enabled() const { return _enabled; }

    // A change made here (from QML or a model's setData) is applied and saved
    // by the logging-category manager.
    void setEnabled(bool enabled);

    // Used by the manager to show a computed state without saving it again.
    void applyState(bool enabled);

signals:
    void enabledChanged();

private:
    void _enabledChanged();

    QString _shortName;
    QString _fullName;
    bool _enabled = false;
    bool _applyingState = false;
};
