#pragma once

#include <QtCore/QAbstractTableModel>

class LogEntry;

// Renders log records in four columns and eleven roles; subclasses say which
// record sits in which row.
class LogEntryTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Roles {
        TimestampRole = Qt::UserRole + 1,
        LevelRole,
        LevelLabelRole,
        CategoryRole,
        MessageRole,
        FormattedRole,
        FileRole,
        FunctionRole,
        LineRole,
        ThreadIdRole,
    };
    Q_ENUM(Roles)

    explicit LogEntryTableModel(QObject *parent = nullptr);

    // Null when the row holds no record.
    virtual const LogEntry *entryAt(int row) const = 0;

    // The Time column shows seconds since start instead of the wall-clock time.
    bool timestampAsElapsed() const { return _timestampAsElapsed; }
    void setTimestampAsElapsed(bool elapsed);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QVariant _value(const LogEntry &entry, int column, int role) const;

    bool _timestampAsElapsed = false;
};
