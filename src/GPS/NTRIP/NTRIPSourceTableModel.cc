#include "NTRIPSourceTableModel.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(NTRIPSourceTableLog, "GPS.NTRIPSourceTable")

namespace {

double coordinate(const QString &text, double bound)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) && std::fabs(value) <= bound ? value : 0.0;
}

int integer(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

int NTRIPSourceTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant NTRIPSourceTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) {
        return {};
    }
    const NTRIPMountpoint &row = _rows.at(index.row());
    switch (role) {
    case MountpointRole: return row.mountpoint;
    case IdentifierRole: return row.identifier;
    case FormatRole: return row.format;
    case FormatDetailsRole: return row.formatDetails;
    case CarrierRole: return row.carrier;
    case NavSystemRole: return row.navSystem;
    case NetworkRole: return row.network;
    case CountryRole: return row.country;
    case LatitudeRole: return row.latitude;
    case LongitudeRole: return row.longitude;
    case NmeaRole: return row.nmea;
    case SolutionRole: return row.solution;
    case GeneratorRole: return row.generator;
    case CompressionRole: return row.compression;
    case AuthenticationRole: return row.authentication;
    case FeeRole: return row.fee;
    case BitrateRole: return row.bitrate;
    case DistanceKmRole: return row.distanceKm;
    default: return {};
    }
}

QHash<int, QByteArray> NTRIPSourceTableModel::roleNames() const
{
    return {{MountpointRole, "mountpoint"},   {IdentifierRole, "identifier"}, {FormatRole, "format"},
            {FormatDetailsRole, "formatDetails"}, {CarrierRole, "carrier"},   {NavSystemRole, "navSystem"},
            {NetworkRole, "network"},         {CountryRole, "country"},       {LatitudeRole, "latitude"},
            {LongitudeRole, "longitude"},     {NmeaRole, "nmea"},             {SolutionRole, "solution"},
            {GeneratorRole, "generator"},     {CompressionRole, "compression"}, {AuthenticationRole, "authentication"},
            {FeeRole, "fee"},                 {BitrateRole, "bitrate"},       {DistanceKmRole, "distanceKm"}};
}

void NTRIPSourceTableModel::parseSourceTable(const QString &text)
{
    beginResetModel();
    _rows.clear();
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("ENDSOURCETABLE"))) {
            continue;
        }
        QStringList fields = line.split(QLatin1Char(';'));
        if (fields.size() < 18 || fields.at(0).trimmed().toUpper() != QLatin1String("STR")) {
            continue;
        }
        for (QString &field : fields) {
            field = field.trimmed();
        }
        NTRIPMountpoint row;
        row.mountpoint = fields.at(1);
        row.identifier = fields.at(2);
        row.format = fields.at(3);
        row.formatDetails = fields.at(4);
        row.carrier = integer(fields.at(5));
        row.navSystem = fields.at(6);
        row.network = fields.at(7);
        row.country = fields.at(8);
        row.latitude = coordinate(fields.at(9), 90.0);
        row.longitude = coordinate(fields.at(10), 180.0);
        row.nmea = fields.at(11) == QLatin1String("1");
        row.solution = fields.at(12) == QLatin1String("1");
        row.generator = fields.at(13);
        row.compression = fields.at(14);
        row.authentication = fields.at(15);
        row.fee = fields.at(16) == QLatin1String("Y");
        row.bitrate = integer(fields.at(17));
        _rows.append(row);
    }
    endResetModel();
    qCDebug(NTRIPSourceTableLog) << "Parsed" << _rows.size() << "streams";
    emit countChanged();
}

void NTRIPSourceTableModel::setDistances(const std::function<double(const NTRIPMountpoint &)> &distanceKm)
{
    for (NTRIPMountpoint &row : _rows) {
        row.distanceKm = distanceKm(row);
    }
}

void NTRIPSourceTableModel::sortByDistance()
{
    if (_rows.size() < 2) {
        return;
    }
    beginResetModel();
    std::stable_sort(_rows.begin(), _rows.end(), [](const NTRIPMountpoint &a, const NTRIPMountpoint &b) {
        if ((a.distanceKm >= 0) != (b.distanceKm >= 0)) {
            return a.distanceKm >= 0;
        }
        return a.distanceKm >= 0 && a.distanceKm < b.distanceKm;
    });
    endResetModel();
}

void NTRIPSourceTableModel::clear()
{
    if (_rows.isEmpty()) {
        return;
    }
    beginResetModel();
    _rows.clear();
    endResetModel();
    emit countChanged();
}
