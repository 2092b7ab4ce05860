#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>

// A vehicle's formatted status texts as the message list shows them, newest first, a row each.
// It holds the newest kMaxMessages: a vehicle sending a thousand texts a second for minutes made
// one text of every message ever received, which took seconds to lay out and gigabytes to hold.
// The rest are counted, so that the list can say how many it let go.
class StatusTextMessageList : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int dropped READ dropped NOTIFY droppedChanged)

public:
    static constexpr int kMaxMessages = 1000;

    enum Roles { TextRole = Qt::UserRole + 1 };

    explicit StatusTextMessageList(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(_texts.size()); }
    // Older texts let go since the list was last cleared.
    int dropped() const { return _dropped; }
    // Oldest first, as received.
    const QList<QString> &texts() const { return _texts; }

    void add(const QString &formatted);
    void clear();

signals:
    void countChanged();
    void droppedChanged();

private:
    QList<QString> _texts; // oldest first; row 0 is the last entry
    int _dropped = 0;
};
