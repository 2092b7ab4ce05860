#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtQml/QQmlListProperty>

// The actions of one tool strip, in declaration order. The list does not own
// them: QML owns the objects a page declares.
class ToolStripActionList : public QObject
{
    Q_OBJECT

    Q_PROPERTY(QQmlListProperty<QObject> model READ model NOTIFY modelChanged)

public:
    ToolStripActionList();

    QQmlListProperty<QObject> model();

signals:
    void modelChanged();

private:
    static void _append(QQmlListProperty<QObject> *list, QObject *action);
    static qsizetype _count(QQmlListProperty<QObject> *list);
    static QObject *_at(QQmlListProperty<QObject> *list, qsizetype index);
    static void _clear(QQmlListProperty<QObject> *list);

    QList<QObject *> _actions;
};
