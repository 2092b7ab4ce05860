#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>

class MissionItem;
class PlanMasterController;
class QmlObjectListModel;

// A part of a mission element that adds its own commands behind its owner's (camera, speed), and
// takes them back into itself when a mission is loaded.
class Section : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available WRITE setAvailable NOTIFY availableChanged)
    Q_PROPERTY(bool settingsSpecified READ settingsSpecified NOTIFY settingsSpecifiedChanged)
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    Section(PlanMasterController *masterController, QObject *parent = nullptr);
    ~Section() override;

    virtual bool available() const = 0;
    virtual bool settingsSpecified() const = 0;
    virtual bool dirty() const = 0;
    virtual void setAvailable(bool available) = 0;
    virtual void setDirty(bool dirty) = 0;
    // Absorbs the section's items at scanIndex of a freshly loaded list, removing them from it.
    virtual bool scanForSection(QmlObjectListModel *visualItems, int scanIndex) = 0;
    // Appends the section's items numbered from seqNum and advances it.
    virtual void appendSectionItems(QList<MissionItem *> &items, QObject *missionItemParent, int &seqNum) = 0;
    virtual int itemCount() const = 0;

    PlanMasterController *masterController() const { return _masterController; }

signals:
    void availableChanged(bool available);
    void settingsSpecifiedChanged(bool settingsSpecified);
    void dirtyChanged(bool dirty);
    void itemCountChanged(int itemCount);

protected:
    PlanMasterController *_masterController = nullptr;
    bool _available = false;
    bool _dirty = false;
};
