/*
 * Presents an archive's entries to QML as a flat list model. Its inline getters hand out stored
 * values, and bindings follow them through the NOTIFY signals. Two entry lists are kept: count()
 * is the size of the visible one, while the file, directory and byte totals have fields of their
 * own.
 */
#pragma once

#include "OBKCompression.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>

// The entries of one archive file for display in QML, sorted by name, with
// counts, a files/folders filter, a look-up by index and a membership test.
// Loading is synchronous: setting the path lists the archive before returning.
class OBKArchiveModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString archivePath READ archivePath WRITE setArchivePath NOTIFY archivePathChanged)
    Q_PROPERTY(QUrl archiveUrl READ archiveUrl WRITE setArchiveUrl NOTIFY archivePathChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int fileCount READ fileCount NOTIFY fileCountChanged)
    Q_PROPERTY(int directoryCount READ directoryCount NOTIFY directoryCountChanged)
    Q_PROPERTY(qint64 totalSize READ totalSize NOTIFY totalSizeChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(FilterMode filterMode READ filterMode WRITE setFilterMode NOTIFY filterModeChanged)

public:
    // Starts above Qt::UserRole so that these numbers cannot collide with the roles Qt itself
    // defines, such as Qt::DisplayRole.
    enum Role {
        NameRole = Qt::UserRole + 1,
        SizeRole,
        ModifiedRole,
        IsDirectoryRole,
        PermissionsRole,
        FileNameRole,
        DirectoryRole,
        FormattedSizeRole,
    };
    Q_ENUM(Role)

    enum FilterMode {
        AllEntries = 0,
        FilesOnly = 1,
        DirectoriesOnly = 2,
    };
    Q_ENUM(FilterMode)

    explicit OBKArchiveModel(QObject *parent = nullptr);
    ~OBKArchiveModel() override;

    // Registers the type in the QML module "Orbisk.Compression".
    static void registerQmlTypes();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // QML delegates reach a role by the name given here, so a role added to the enum also needs a
    // name before a delegate can use it.
    QHash<int, QByteArray> roleNames() const override;

    QString archivePath() const { return _archivePath; }
    void setArchivePath(const QString &path);
    // Shares archivePathChanged with archivePath, so bindings to either form are re-evaluated by
    // the same signal.
    QUrl archiveUrl() const;
    void setArchiveUrl(const QUrl &url);
    // The size of a QList can be wider than int, hence the cast to the int that the property
    // exposes.
    int count() const { return static_cast<int>(_visibleEntries.size()); }
    int fileCount() const { return _fileCount; }
    int directoryCount() const { return _directoryCount; }
    qint64 totalSize() const { return _totalSize; }
    bool loading() const { return _loading; }
    QString errorString() const { return _errorString; }
    FilterMode filterMode() const { return _filterMode; }
    void setFilterMode(FilterMode mode);

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void clear();
    // QML receives a QVariantMap as a plain JavaScript object with named fields.
    Q_INVOKABLE QVariantMap get(int index) const;
    Q_INVOKABLE bool contains(const QString &fileName) const;
    Q_INVOKABLE QString formatSize(qlonglong bytes) const;

signals:
    void archivePathChanged();
    void countChanged();
    void fileCountChanged();
    void directoryCountChanged();
    void totalSizeChanged();
    void loadingChanged();
    void errorStringChanged();
    void filterModeChanged();
    // Belongs to no property, so QML has to take it in a signal handler; a binding cannot follow
    // it.
    void loadingComplete(bool success);

private:
    void _rebuildVisible();
    void _setLoading(bool loading);
    void _setErrorString(const QString &errorString);
    void _failLoad();

    QString _archivePath;
    QList<OBKCompression::ArchiveEntry> _allEntries;
    QList<OBKCompression::ArchiveEntry> _visibleEntries;
    int _fileCount = 0;
    int _directoryCount = 0;
    // 64 bits wide because byte totals above about 2.1 billion do not fit in an int.
    qint64 _totalSize = 0;
    bool _loading = false;
    QString _errorString;
    FilterMode _filterMode = AllEntries;
};
