#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

// One failing check of the vehicle's current flight mode, as the health and arming-check report shows it.
class HealthAndArmingCheckProblem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(QString severity READ severity CONSTANT)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)

public:
    HealthAndArmingCheckProblem(const QString &message, const QString &description, const QString &severity,
                                QObject *parent = nullptr);

    QString message() const { return _message; }
    QString description() const { return _description; }
    // "error", "warning" or empty.
    QString severity() const { return _severity; }
    bool expanded() const { return _expanded; }
    void setExpanded(bool expanded);

signals:
    void expandedChanged();

private:
    const QString _message;
    const QString _description;
    const QString _severity;
    bool _expanded = false;
};
