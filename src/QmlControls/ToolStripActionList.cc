/*
 * Exposes a list of action pointers to QML as a list property, so that a page can declare actions
 * inside it. QML adds, counts, reads and clears entries through static callbacks.
 */
#include "ToolStripActionList.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

OBK_LOGGING_CATEGORY(ToolStripActionListLog, "QmlControls.ToolStripActionList")

ToolStripActionList::ToolStripActionList()
    : QObject(nullptr)
{
}

QQmlListProperty<QObject> ToolStripActionList::model()
{
    // Replace and remove-last fall back on these four operations.
    return QQmlListProperty<QObject>(this, &_actions, &_append, &_count, &_at, &_clear);
}

void ToolStripActionList::_append(QQmlListProperty<QObject> *list, QObject *action)
{
    // The data pointer is the address of _actions handed over in model(), so this cast must match
    // that member's type.
    static_cast<QList<QObject *> *>(list->data)->append(action);
}

qsizetype ToolStripActionList::_count(QQmlListProperty<QObject> *list)
{
    return static_cast<QList<QObject *> *>(list->data)->count();
}

QObject *ToolStripActionList::_at(QQmlListProperty<QObject> *list, qsizetype index)
{
    // An index out of range yields null instead of an invalid access.
    return static_cast<QList<QObject *> *>(list->data)->value(index, nullptr);
}

void ToolStripActionList::_clear(QQmlListProperty<QObject> *list)
{
    // Drops the pointers only; the actions themselves stay alive.
    static_cast<QList<QObject *> *>(list->data)->clear();
}
