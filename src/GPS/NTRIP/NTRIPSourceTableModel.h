/*
 * Declares the row type of the source table and the list model that owns those rows. Numbers and
 * flags have defaults, so a row is usable before it is filled.
 */
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>

#include <functional>

// One stream record of a caster's source table.
struct NTRIPMountpoint
{
    QString mountpoint;
    QString identifier;
    QString format;
    QString formatDetails;
    int carrier = 0;
    QString navSystem;
    QString network;
    QString country;
    // Degrees. Zero in both this and the longitude stands for a position that is not known.
    double latitude = 0.0;
    double longitude = 0.0;
    bool nmea = false;
    bool solution = false;
    QString generator;
    QString compression;
    QString authentication;
    bool fee = false;
    int bitrate = 0;
    // Kilometres from the user; negative until setDistances() has measured it, and also when it
    // cannot be measured.
    double distanceKm = -1.0;
};

// The stream records of a caster's source table, for the mountpoint browser.
class NTRIPSourceTableModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Starts above Qt::UserRole to stay clear of Qt's built-in roles.
    enum Role {
        MountpointRole = Qt::UserRole + 1,
        IdentifierRole,
        FormatRole,
        FormatDetailsRole,
        CarrierRole,
        NavSystemRole,
        NetworkRole,
        CountryRole,
        LatitudeRole,
        LongitudeRole,
        NmeaRole,
        SolutionRole,
        GeneratorRole,
        CompressionRole,
        AuthenticationRole,
        FeeRole,
        BitrateRole,
        DistanceKmRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(_rows.size()); }
    // A reference into the model: parsing, sorting or clearing changes what it shows.
    const QList<NTRIPMountpoint> &rows() const { return _rows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void parseSourceTable(const QString &text);
    void setDistances(const std::function<double(const NTRIPMountpoint &)> &distanceKm);
    void sortByDistance();
    void clear();

signals:
    void countChanged();

private:
    // Replaced, reordered and emptied only between beginResetModel() and endResetModel().
    QList<NTRIPMountpoint> _rows;
};
