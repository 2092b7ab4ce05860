/*
 * Builds two levels of the parameter editor, categories listing groups and groups holding a table
 * of facts; each creates its model as its own child, so both are deleted together.
 */
#include "ParameterEditorCategory.h"

#include "ParameterTableModel.h"
#include "QmlObjectListModel.h"

ParameterEditorGroup::ParameterEditorGroup(int componentId, const QString &name, QObject *parent)
    : QObject(parent)
    , _componentId(componentId)
    , _name(name)
    , _facts(new ParameterTableModel(this))
{
}

QAbstractTableModel *ParameterEditorGroup::factsModel() const
{
    return _facts;
}

ParameterEditorCategory::ParameterEditorCategory(const QString &name, QObject *parent)
    : QObject(parent)
    , _name(name)
    , _groups(new QmlObjectListModel(this))
{
}

void ParameterEditorCategory::addGroup(ParameterEditorGroup *group, int index)
{
    // A second group of the same name would replace the first here while the list showed both.
    _groupMap.insert(group->name(), group);
    if (index < 0) {
        _groups->append(group);
    } else {
        _groups->insert(index, group);
    }
}
