#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QList>

// The entries of one vehicle directory, as the file browser shows them.
class FTPDirectoryEntryModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        IsDirectoryRole,
        SizeRole,
        SizeStrRole,
        ModTimeRole,
        HasModTimeRole,
    };

    struct Entry
    {
        QString name;
        bool isDirectory = false;
        qint64 size = 0;
        QDateTime modTime;
    };

    explicit FTPDirectoryEntryModel(QObject *parent = nullptr);

    int count() const { return int(_entries.size()); }
    const QList<Entry> &entries() const { return _entries; }
    void setEntries(const QList<Entry> &entries);

    // Parses the lines of a listing (plain and timed forms) into entries, directories first,
    // each group by name without regard to case.
    static QList<Entry> parseListing(const QStringList &lines);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Entry> _entries;
};
