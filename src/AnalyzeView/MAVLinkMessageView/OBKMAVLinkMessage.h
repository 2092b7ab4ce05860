#pragma once

#include "MAVLink/MAVLinkCodec.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>

class QmlObjectListModel;

// One kind of message of a system: a message id from one component and, for messages that come
// in instances (batteries, named values), one instance. Its fields are decoded only while it is
// selected or plotted.
Q_MOC_INCLUDE("QmlControls/QmlObjectListModel.h")

class OBKMAVLinkMessage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint id READ id CONSTANT)
    Q_PROPERTY(uint sysId READ sysId CONSTANT)
    Q_PROPERTY(uint compId READ compId CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString instanceValue READ instanceValue CONSTANT)
    Q_PROPERTY(double actualRateHz READ actualRateHz NOTIFY actualRateHzChanged)
    Q_PROPERTY(int32_t targetRateHz READ targetRateHz NOTIFY targetRateHzChanged)
    Q_PROPERTY(quint64 count READ count NOTIFY countChanged)
    Q_PROPERTY(QmlObjectListModel *fields READ fields CONSTANT)
    Q_PROPERTY(bool fieldSelected READ fieldSelected NOTIFY fieldSelectedChanged)
    Q_PROPERTY(bool selected READ selected NOTIFY selectedChanged)

public:
    OBKMAVLinkMessage(const mavlink_message_t &message, const QString &instanceValue, QObject *parent);
    ~OBKMAVLinkMessage() override;

    uint id() const { return _message.msgid; }
    uint sysId() const { return _message.sysid; }
    uint compId() const { return _message.compid; }
    QString name() const { return _name; }
    QString instanceValue() const { return _instanceValue; }
    double actualRateHz() const { return _actualRateHz; }
    int32_t targetRateHz() const { return _targetRateHz; }
    quint64 count() const { return _count; }
    QmlObjectListModel *fields() const { return _fields; }
    bool fieldSelected() const { return _fieldSelected; }
    bool selected() const { return _selected; }

    // A later receipt of the same kind.
    void update(const mavlink_message_t &message);
    void refreshRate();
    void setTargetRateHz(int32_t rate);
    void setSelected(bool selected);
    void updateFieldSelection();
    void _updateFields();

    // The value that tells instances of a message apart; empty for most messages.
    static QString instanceValueOf(const mavlink_message_t &message);

signals:
    void countChanged();
    void actualRateHzChanged();
    void targetRateHzChanged();
    void fieldSelectedChanged();
    void selectedChanged();

private:
    mavlink_message_t _message;
    QString _name;
    QString _instanceValue;
    double _actualRateHz = 0;
    int32_t _targetRateHz = 0;
    quint64 _count = 1;
    quint64 _lastCount = 0;
    QmlObjectListModel *_fields = nullptr;
    // (field of the message, array element or -1) per field object.
    QList<QPair<int, int>> _fieldMap;
    bool _fieldSelected = false;
    bool _selected = false;
};
