/*
 * Parses the text of a source table into rows and serves them to views by role. parseSourceTable()
 * replaces the rows; setDistances() and then sortByDistance() may follow, in that order, since
 * sorting compares the stored distances. Changes to the number or order of rows are wrapped in a
 * model reset.
 */
#include "NTRIPSourceTableModel.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <algorithm>
#include <cmath>

OBK_LOGGING_CATEGORY(NTRIPSourceTableLog, "GPS.NTRIPSourceTable")

namespace {

double coordinate(QStringView text, double bound)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Unreadable, infinite and out-of-range values all become 0: with a bound of 90, "91.5" gives
    // 0.0 and "-33.9" stays as it is.
    return ok && std::isfinite(value) && std::fabs(value) <= bound ? value : 0.0;
}

int integer(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // An empty or non-numeric field counts as 0 instead of rejecting the stream.
    return ok ? value : 0;
}

} // namespace

int NTRIPSourceTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none to report.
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

// QML delegates address the fields by these names, and data() needs a case for each role listed
// here.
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
    // Views drop their indexes and read the rows afresh, so nothing has to work out which streams
    // came or went.
    beginResetModel();
    _rows.clear();
    // Views into the text: a table of thousands of streams is split without a string per field.
    for (const QStringView rawLine : QStringView(text).split(u'\n')) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u"ENDSOURCETABLE")) {
            continue;
        }
        const QList<QStringView> fields = line.split(u';');
        // Passes over reply headers, other record types and records cut short. The size test also
        // keeps the fixed indexes below, up to 17, inside the list; further fields are ignored.
        if (fields.size() < 18 || fields.at(0).trimmed().compare(u"STR", Qt::CaseInsensitive) != 0) {
            continue;
        }
        const auto field = [&fields](int index) { return fields.at(index).trimmed(); };
        NTRIPMountpoint row;
        row.mountpoint = field(1).toString();
        row.identifier = field(2).toString();
        row.format = field(3).toString();
        row.formatDetails = field(4).toString();
        row.carrier = integer(field(5));
        row.navSystem = field(6).toString();
        row.network = field(7).toString();
        row.country = field(8).toString();
        row.latitude = coordinate(field(9), 90.0);
        row.longitude = coordinate(field(10), 180.0);
        // Anything but an exact "1" reads as false, an empty field included; the fee below
        // likewise needs a capital "Y".
        row.nmea = field(11) == u"1";
        row.solution = field(12) == u"1";
        row.generator = field(13).toString();
        row.compression = field(14).toString();
        row.authentication = field(15).toString();
        row.fee = field(16) == u"Y";
        row.bitrate = integer(field(17));
        _rows.append(row);
    }
    endResetModel();
    qCDebug(NTRIPSourceTableLog) << "Parsed" << _rows.size() << "streams";
    emit countChanged();
}

// The caller supplies the measure; a negative result marks the distance as unknown.
void NTRIPSourceTableModel::setDistances(const std::function<double(const NTRIPMountpoint &)> &distanceKm)
{
    for (NTRIPMountpoint &row : _rows) {
        row.distanceKm = distanceKm(row);
    }
}

void NTRIPSourceTableModel::sortByDistance()
{
    // One row has no order to change, so views are spared a reset.
    if (_rows.size() < 2) {
        return;
    }
    beginResetModel();
    // Known distances come first, nearest at the top, and unknown ones keep their table order
    // behind them: 12, -1, 3 becomes 3, 12, -1. Two unknown rows compare as equal, which the
    // strict ordering of the sort requires.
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
    // Already empty, so neither a reset nor countChanged is sent.
    if (_rows.isEmpty()) {
        return;
    }
    beginResetModel();
    _rows.clear();
    endResetModel();
    emit countChanged();
}
