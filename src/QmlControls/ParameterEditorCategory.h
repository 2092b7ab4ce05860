#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

class QAbstractTableModel;
class QmlObjectListModel;
class ParameterTableModel;

Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")
Q_MOC_INCLUDE(<QtCore/QAbstractTableModel>)

// One group of parameters within a category of the parameter editor.
class ParameterEditorGroup : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QAbstractTableModel *facts READ factsModel CONSTANT)

public:
    ParameterEditorGroup(int componentId, const QString &name, QObject *parent);

    int componentId() const { return _componentId; }
    QString name() const { return _name; }
    ParameterTableModel *facts() const { return _facts; }

private:
    QAbstractTableModel *factsModel() const;

    int _componentId;
    QString _name;
    ParameterTableModel *_facts;
};

// One category of the parameter editor: its groups in display order.
class ParameterEditorCategory : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QmlObjectListModel *groups READ groups CONSTANT)

public:
    ParameterEditorCategory(const QString &name, QObject *parent);

    QString name() const { return _name; }
    QmlObjectListModel *groups() const { return _groups; }
    ParameterEditorGroup *group(const QString &name) const { return _groupMap.value(name); }
    // Adds a group at `index` (-1: at the end), owned like the category.
    void addGroup(ParameterEditorGroup *group, int index = -1);

private:
    QString _name;
    QmlObjectListModel *_groups;
    QHash<QString, ParameterEditorGroup *> _groupMap;
};
