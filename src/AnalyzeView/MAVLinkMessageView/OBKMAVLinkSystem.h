/*
 * Declares the sorted message list of one system as QML sees it, with its component ids and the
 * selected row. Rows are addressed by position in the name order, so an index kept elsewhere holds
 * only until the next append() or clearMessages().
 */
#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>

class OBKMAVLinkMessage;
class QmlObjectListModel;

// The messages heard from one system id, sorted by name, and the one the page shows.
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

class OBKMAVLinkSystem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(quint8 id READ id CONSTANT)
    Q_PROPERTY(QmlObjectListModel *messages READ messages CONSTANT)
    Q_PROPERTY(QList<int> compIDs READ compIDs NOTIFY compIDsChanged)
    Q_PROPERTY(QStringList compIDsStr READ compIDsStr NOTIFY compIDsChanged)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged)

public:
    OBKMAVLinkSystem(quint8 id, QObject *parent);
    ~OBKMAVLinkSystem() override;

    quint8 id() const { return _id; }
    QmlObjectListModel *messages() const { return _messages; }
    QList<int> compIDs() const { return _compIDs; }
    QStringList compIDsStr() const { return _compIDsStr; }
    int selected() const { return _selected; }
    void setSelected(int selected);

    OBKMAVLinkMessage *selectedMessage() const;
    // Null when nothing matches; the message found still belongs to the system.
    OBKMAVLinkMessage *findMessage(uint32_t id, uint8_t compId, const QString &instanceValue) const;
    // Files a new message in name order; the selected message stays selected.
    void append(OBKMAVLinkMessage *message);
    void clearMessages();
    void updateTargetRate(uint8_t compId, uint16_t msgId, int32_t rate);

signals:
    void compIDsChanged();
    void selectedChanged();

private:
    quint8 _id;
    QmlObjectListModel *_messages = nullptr;
    QList<int> _compIDs;
    // Begins with the entry for all components, so the text for _compIDs[i] is at i + 1.
    QStringList _compIDsStr;
    int _selected = 0;
};
