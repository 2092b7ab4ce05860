/*
 * Turns the bytes of a DataFlash log into a LogParseResult: time series, parameters, messages,
 * events, mode segments and the log's start time. Control runs from parseFile to parseBuffer to
 * parseRecords, which reads the FMT records first and makes a plan of columns and offsets per
 * message id. It then walks the records twice: once to count them and to learn vehicle and sensor
 * instances, once to store samples. The order matters, since the second walk relies on plans,
 * instance columns and reserved space settled before it. Times are seconds of the log's own clock,
 * and a negative time means that a record has none.
 */
#include "DataFlashParser.h"

#include "AnalyzeView/LogViewer/LogFileMapping.h"
#include "AnalyzeView/LogViewer/LogSeriesBuilder.h"
#include "Utilities/FlightLog/APMDataFlashUtility.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <QtCore/QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

OBK_LOGGING_CATEGORY(DataFlashParserLog, "AnalyzeView.DataFlashParser")

namespace DataFlashParser {

namespace {

// Looks the text up under a translation context; with no translation for that context, Qt hands
// back the source text. The default suits the name tables below, while parseRecords passes the
// context of its flavour.
QString tr(const char *text, const char *context = "LogFileParser")
{
    return QCoreApplication::translate(context, text);
}

// Far past any log's start (the year 4000), and well inside a 64-bit count of milliseconds.
constexpr double kLatestStartMs = 64e12;

// How far GPS time runs ahead of UTC: the leap seconds since the GPS epoch, each from the GPS
// second at which it took effect. A receiver reports GPS time; the log's start is told in UTC.
struct LeapSecond
{
    // Table entries are written as the Unix time of the leap plus the new offset, which moves that
    // instant onto the GPS scale: 1483228800 + 18 is the first GPS second at which 18 applies.
    double gpsSeconds; // since the Unix epoch, on the GPS time scale
    int offset;
};
constexpr double kGpsEpochUnix = 315964800.0;
constexpr LeapSecond kLeapSeconds[] = {
    {362793600 + 1, 1},   {394329600 + 2, 2},   {425865600 + 3, 3},   {489024000 + 4, 4},   {567993600 + 5, 5},
    {631152000 + 6, 6},   {662688000 + 7, 7},   {709948800 + 8, 8},   {741484800 + 9, 9},   {773020800 + 10, 10},
    {820454400 + 11, 11}, {867715200 + 12, 12}, {915148800 + 13, 13}, {1136073600 + 14, 14}, {1230768000 + 15, 15},
    {1341100800 + 16, 16}, {1435708800 + 17, 17}, {1483228800 + 18, 18}};

// Runs through the whole table and keeps the last entry already reached, so the table must stay in
// ascending order. For 1483228817 it gives 17, for 1483228818 it gives 18, and for a time before
// the first entry 0.
int gpsToUtcOffset(double gpsSeconds)
{
    int offset = 0;
    for (const LeapSecond &leap : kLeapSeconds) {
        if (gpsSeconds >= leap.gpsSeconds) {
            offset = leap.offset;
        }
    }
    return offset;
}

// Tells the format characters that give a sample from those of text and arrays. The test against 0
// is needed because strchr also finds the terminating zero of its string. A character added here
// also needs its case in dataFlashKind and numericValue, or it falls to their defaults.
bool isNumericFormat(char c)
{
    return std::strchr("bBMhHiIqQfdgcCeEL", c) != nullptr && c != 0;
}

// What the walk needs of one message id, worked out once before it.
struct ColumnPlan
{
    // Index into the series builder's names; the counting and the seen flags of parseRecords use
    // it as an array index.
    int series = -1;
    char formatChar = 0;
    // Counted from the start of the payload, behind the three header bytes.
    int offset = 0;
    LogSeries::Kind kind = LogSeries::Kind::Double; // for the numeric ones
};

// How a numeric column's bytes are kept: as written, scaled when shown.
LogSeries::Kind dataFlashKind(char c)
{
    switch (c) {
    case 'b': return LogSeries::Kind::Int8;
    case 'B': case 'M': return LogSeries::Kind::UInt8;
    case 'h': return LogSeries::Kind::Int16;
    case 'H': return LogSeries::Kind::UInt16;
    case 'i': return LogSeries::Kind::Int32;
    case 'I': return LogSeries::Kind::UInt32;
    case 'q': return LogSeries::Kind::Int64;
    case 'Q': return LogSeries::Kind::UInt64;
    case 'f': return LogSeries::Kind::Float;
    case 'g': return LogSeries::Kind::Half;
    case 'c': return LogSeries::Kind::Int16Hundredths;
    case 'C': return LogSeries::Kind::UInt16Hundredths;
    case 'e': return LogSeries::Kind::Int32Hundredths;
    case 'E': return LogSeries::Kind::UInt32Hundredths;
    case 'L': return LogSeries::Kind::Int32Degrees;
    // 'd' ends here, as do the text and array columns; the kind of those is not read, since they
    // never enter numericColumns.
    default: return LogSeries::Kind::Double;
    }
}

// One message type, or one instance of it, as the second walk sees it. All but the seen flag is
// settled by planFor before that walk starts.
struct FormatPlan
{
    std::vector<ColumnPlan> columns;
    // Copies of entries in columns, kept apart so that the inner loop over samples need not test
    // the format character.
    std::vector<ColumnPlan> numericColumns; // the columns that give samples
    int table = -1; // the series builder's table of the numeric columns
    int timeColumn = -1; // index into columns
    double timeDivisor = 1.0;
    int payloadNeeded = 0; // a payload this long holds every column
    // Set at the first complete record, so that the columns are marked as present once and not
    // again for each record.
    bool seen = false;
    enum Kind { Plain, Parm, Msg, Mode, Err, Ev, Gps } kind = Plain;
};

// Series of one message type are named "NAME.Column"; those of a second or later instance of a
// sensor or estimator core "NAME[i].Column", as the ULog reader names a topic's instances.
FormatPlan planFor(const APMDataFlashUtility::MessageFormat &format, LogSeriesBuilder &builder, int instance = 0)
{
    const QString prefix = instance == 0 ? format.name : QStringLiteral("%1[%2]").arg(format.name).arg(instance);
    FormatPlan plan;
    // Format characters and column names are paired by position; a surplus on either side is
    // ignored.
    const qsizetype fields = std::min(format.format.size(), format.columns.size());
    // decodeMessage keeps the last value of a repeated column name: so does the plan.
    QHash<QString, int> byColumn;
    int offset = 0;
    for (qsizetype i = 0; i < fields; ++i) {
        const char c = format.format.at(i).toLatin1();
        const int width = APMDataFlashUtility::formatCharSize(c);
        // An unknown character has no width, so it gives no column and moves no offset.
        if (width == 0) {
            continue;
        }
        // format.length counts the three header bytes too. With a length of 20 the payload has 17
        // bytes, so a four-byte column at offset 16 does not fit, and it ends the plan together
        // with all columns after it.
        if (offset + width > format.length - 3) {
            break;
        }
        const QString &column = format.columns.at(i);
        const QString name = prefix + QLatin1Char('.') + column;
        const ColumnPlan entry{builder.seriesFor(name), c, offset, dataFlashKind(c)};
        const auto existing = byColumn.constFind(column);
        if (existing != byColumn.constEnd()) {
            // The later column takes the slot of the earlier one, so the indexes held in byColumn
            // stay valid. The offset still advances past both.
            plan.columns[static_cast<size_t>(*existing)] = entry;
        } else {
            byColumn.insert(column, static_cast<int>(plan.columns.size()));
            plan.columns.push_back(entry);
        }
        offset += width;
    }
    for (const ColumnPlan &column : plan.columns) {
        // The maximum is taken over all columns because a replaced entry can lie further back in
        // the payload than the entries that follow it in the list.
        plan.payloadNeeded = std::max(plan.payloadNeeded, column.offset + APMDataFlashUtility::formatCharSize(column.formatChar));
        if (isNumericFormat(column.formatChar)) {
            plan.numericColumns.push_back(column);
        }
    }
    // A message without numeric columns gets no table and keeps -1, which the walk tests before it
    // begins a row.
    if (!plan.numericColumns.empty()) {
        plan.table = builder.addTable();
    }
    // The first name found wins, so the order of the three calls is a ranking, the same one
    // recordTimeSeconds uses. With TimeUS a stored 2500000 divided by 1000000 becomes 2.5 seconds.
    // Without any of these columns timeColumn stays -1 and the records count as having no time.
    const auto timeOf = [&](const char *column, double divisor) {
        const auto it = byColumn.constFind(QLatin1String(column));
        if (plan.timeColumn < 0 && it != byColumn.constEnd()) {
            plan.timeColumn = *it;
            plan.timeDivisor = divisor;
        }
    };
    timeOf("TimeUS", 1000000.0);
    timeOf("TimeMS", 1000.0);
    timeOf("Time", 1000.0);
    const QString &n = format.name;
    if (n == QLatin1String("PARM")) plan.kind = FormatPlan::Parm;
    else if (n == QLatin1String("MSG")) plan.kind = FormatPlan::Msg;
    else if (n == QLatin1String("MODE")) plan.kind = FormatPlan::Mode;
    else if (n == QLatin1String("ERR")) plan.kind = FormatPlan::Err;
    else if (n == QLatin1String("EV")) plan.kind = FormatPlan::Ev;
    else if (n == QLatin1String("GPS") || n == QLatin1String("GPS2")) plan.kind = FormatPlan::Gps;
    return plan;
}

// Messages logged once per sensor or estimator core (IMU, BARO, XKF1, ...) carry the instance in a
// column that the log's unit table (the FMTU records) marks with '#'. The instances share time stamps:
// one series for all of them would zig-zag between two sensors.
struct InstanceColumn
{
    // -1 says that the message type has no instance column, and all its records then go to
    // instance 0.
    int offset = -1;
    char formatChar = 0;
};

// Instances kept apart per message type; a record naming a larger one (a damaged log) stays with the
// first instance, so a hostile file cannot make a series for every value of the column.
constexpr int kMaxInstances = 32;

// Narrower than isNumericFormat: scaled, floating-point and 64-bit columns are not taken as an
// instance number.
bool isIntegerFormat(char c)
{
    return std::strchr("bBhHiIM", c) != nullptr && c != 0;
}

// The instance column that one FMTU record names for its message type, if it is a whole number.
InstanceColumn instanceColumnOf(const QMap<QString, QVariant> &units,
                                const QMap<uint8_t, APMDataFlashUtility::MessageFormat> &formats)
{
    const int type = units.value(QStringLiteral("FmtType")).toInt();
    const QString unitIds = units.value(QStringLiteral("UnitIds")).toString();
    const auto format = formats.constFind(static_cast<uint8_t>(type));
    // The position of a character in UnitIds is the position of its column in the format. With
    // "s#EEE" beside "QBfff" the mark is at column 1, a 'B' that starts at offset 8, behind the
    // eight bytes of the 'Q'.
    const qsizetype column = unitIds.indexOf(QLatin1Char('#'));
    // The lookup above uses the type cut down to eight bits, so the range test here is what keeps
    // a type of 257 from being taken for type 1.
    if (type < 0 || type > 255 || format == formats.constEnd() || column < 0 || column >= format->format.size()) {
        return {};
    }
    int offset = 0;
    for (qsizetype i = 0; i < column; ++i) {
        offset += APMDataFlashUtility::formatCharSize(format->format.at(i).toLatin1());
    }
    const char c = format->format.at(column).toLatin1();
    // The column has to lie wholly inside the payload that the format declares, by the same limit
    // planFor applies.
    if (!isIntegerFormat(c) || offset + APMDataFlashUtility::formatCharSize(c) > format->length - 3) {
        return {};
    }
    return InstanceColumn{offset, c};
}

// Copies the bytes because a field can start at any address in the payload, where a direct read
// through a typed pointer would not be allowed. The bytes are taken in the host's order, so the
// result is little-endian on a little-endian host.
template <typename T>
T readLe(const char *p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

// The value decodeField gives, as a double, without building a QVariant for every sample.
double numericValue(const char *p, char c)
{
    switch (c) {
    case 'b': return readLe<int8_t>(p);
    case 'B': case 'M': return readLe<uint8_t>(p);
    case 'h': return readLe<int16_t>(p);
    case 'H': return readLe<uint16_t>(p);
    case 'i': return readLe<int32_t>(p);
    case 'I': return readLe<uint32_t>(p);
    case 'q': return static_cast<double>(readLe<int64_t>(p));
    case 'Q': return static_cast<double>(readLe<uint64_t>(p));
    case 'f': return static_cast<double>(readLe<float>(p));
    case 'd': return readLe<double>(p);
    case 'g': return APMDataFlashUtility::halfToDouble(readLe<uint16_t>(p));
    case 'c': return readLe<int16_t>(p) / 100.0;
    case 'C': return readLe<uint16_t>(p) / 100.0;
    case 'e': return readLe<int32_t>(p) / 100.0;
    case 'E': return readLe<uint32_t>(p) / 100.0;
    case 'L': return readLe<int32_t>(p) / 1e7;
    default: return APMDataFlashUtility::decodeField(p, c).toDouble();
    }
}

// How far into a file its first record is looked for when the file does not begin with one (a
// copy that gained a header of its own, or some bytes of another file, on the way): far enough for
// any such header, near enough that a file of something else is refused after a short look.
constexpr qint64 kMaxSkippedPrefix = 65536;
constexpr int kFmtRecordLength = 89;

// A record the search may start from: a whole FMT record that describes a message of a plausible
// name and format, with the header of the next record right behind it. Random bytes pass this
// far less often than once in all the files anyone will open.
bool firstRecordAt(const char *data, qint64 size, qint64 pos)
{
    const auto byte = [data, pos](int i) { return static_cast<uint8_t>(data[pos + i]); };
    // The size test comes first, since all reads below depend on it. It asks for 91 bytes from
    // pos: the 89 of the record and the two that must start the next one.
    if (pos + kFmtRecordLength + 2 > size || byte(0) != 0xA3 || byte(1) != 0x95 || byte(2) != 0x80 || byte(4) < 3) {
        return false;
    }
    if (byte(kFmtRecordLength) != 0xA3 || byte(kFmtRecordLength + 1) != 0x95) {
        return false;
    }
    for (int i = 5; i < 9; ++i) {
        const uint8_t c = byte(i);
        if (c == 0) {
            // A zero ends a name shorter than four characters; in the first place it would mean an
            // empty name.
            if (i == 5) {
                return false;
            }
            break;
        }
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    for (int i = 9; i < 25; ++i) {
        const char c = static_cast<char>(byte(i));
        if (c == 0) {
            // The zero ends the format, which must have at least one character before it. A format
            // that fills all 16 places has no zero and leaves the loop as valid.
            return i > 9;
        }
        if (APMDataFlashUtility::formatCharSize(c) == 0) {
            return false;
        }
    }
    return true;
}

// The offset of the first record within the bound, or -1.
qint64 firstRecordOffset(const char *data, qint64 size)
{
    const qint64 last = std::min(size, kMaxSkippedPrefix + 1);
    for (qint64 pos = 1; pos < last; ++pos) {
        const void *header = std::memchr(data + pos, 0xA3, static_cast<size_t>(last - pos));
        if (!header) {
            return -1;
        }
        // Moves to the byte found; if it starts no record, the loop's increment goes on just
        // behind it.
        pos = static_cast<const char *>(header) - data;
        if (firstRecordAt(data, size, pos)) {
            return pos;
        }
    }
    return -1;
}

} // namespace

// Tries the time columns from the finest to the coarsest and converts to seconds: a TimeMS of 1500
// gives 1.5. The result is -1 when the record has none of them, a value that appendEvent drops.
double recordTimeSeconds(const QMap<QString, QVariant> &record)
{
    auto it = record.constFind(QStringLiteral("TimeUS"));
    if (it != record.constEnd()) {
        return it->toDouble() / 1000000.0;
    }
    it = record.constFind(QStringLiteral("TimeMS"));
    if (it != record.constEnd()) {
        return it->toDouble() / 1000.0;
    }
    it = record.constFind(QStringLiteral("Time"));
    if (it != record.constEnd()) {
        return it->toDouble() / 1000.0;
    }
    return -1.0;
}

// Ignores case and accepts the name anywhere in the text. The spellings returned are the very
// strings flightModeName compares against, so the two must change together. A text that names none
// of the four gives an empty string.
QString vehicleTypeFromText(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("arducopter"))) return QStringLiteral("ArduCopter");
    if (lower.contains(QLatin1String("arduplane"))) return QStringLiteral("ArduPlane");
    if (lower.contains(QLatin1String("ardurover"))) return QStringLiteral("ArduRover");
    if (lower.contains(QLatin1String("ardusub"))) return QStringLiteral("ArduSub");
    return QString();
}

// Drops an event that has no time or no text, so callers can pass the time of a record on without
// testing it.
void appendEvent(QVariantList &events, double time, const QString &type, const QString &description)
{
    if (time < 0 || description.isEmpty()) {
        return;
    }
    events.append(QVariantMap{{QStringLiteral("time"), time}, {QStringLiteral("type"), type},
                              {QStringLiteral("description"), description}});
}

// The same number means different modes on different vehicles: 5 is "FBWA" for ArduPlane and
// "Loiter" for ArduCopter. An unknown vehicle, or a number missing from its table, such as 9 for
// ArduPlane, gives "Mode 9" instead of a wrong name.
QString flightModeName(const QString &vehicleType, int mode)
{
    static const QHash<int, QString> plane{
        {0, "Manual"}, {1, "CIRCLE"}, {2, "STABILIZE"}, {3, "TRAINING"}, {4, "ACRO"}, {5, "FBWA"}, {6, "FBWB"},
        {7, "CRUISE"}, {8, "AUTOTUNE"}, {10, "Auto"}, {11, "RTL"}, {12, "Loiter"}, {13, "TAKEOFF"},
        {14, "AVOID_ADSB"}, {15, "Guided"}, {17, "QSTABILIZE"}, {18, "QHOVER"}, {19, "QLOITER"}, {20, "QLAND"},
        {21, "QRTL"}, {22, "QAUTOTUNE"}, {23, "QACRO"}, {24, "THERMAL"}, {25, "Loiter to QLand"}, {26, "AUTOLAND"}};
    static const QHash<int, QString> copter{
        {0, "Stabilize"}, {1, "Acro"}, {2, "AltHold"}, {3, "Auto"}, {4, "Guided"}, {5, "Loiter"}, {6, "RTL"},
        {7, "Circle"}, {9, "Land"}, {11, "Drift"}, {13, "Sport"}, {14, "Flip"}, {15, "AutoTune"}, {16, "PosHold"},
        {17, "Brake"}, {18, "Throw"}, {19, "Avoid_ADSB"}, {20, "Guided_NoGPS"}, {21, "Smart_RTL"},
        {22, "FlowHold"}, {23, "Follow"}, {24, "ZigZag"}, {25, "SystemID"}, {26, "Heli_Autorotate"},
        {27, "Auto RTL"}, {28, "Turtle"}};
    // The names the rover and the sub give their own modes.
    static const QHash<int, QString> rover{
        {0, "MANUAL"}, {1, "ACRO"}, {3, "STEERING"}, {4, "HOLD"}, {5, "LOITER"}, {6, "FOLLOW"}, {7, "SIMPLE"},
        {8, "DOCK"}, {9, "CIRCLE"}, {10, "AUTO"}, {11, "RTL"}, {12, "SMART_RTL"}, {15, "GUIDED"},
        {16, "INITIALISING"}};
    static const QHash<int, QString> sub{
        {0, "STABILIZE"}, {1, "ACRO"}, {2, "ALT_HOLD"}, {3, "AUTO"}, {4, "GUIDED"}, {7, "CIRCLE"}, {9, "SURFACE"},
        {16, "POSHOLD"}, {19, "MANUAL"}, {20, "MOTOR_DETECT"}, {21, "SURFTRAK"}};
    const QHash<int, QString> *table = nullptr;
    if (vehicleType == QLatin1String("ArduPlane")) {
        table = &plane;
    } else if (vehicleType == QLatin1String("ArduCopter")) {
        table = &copter;
    } else if (vehicleType == QLatin1String("ArduRover")) {
        table = &rover;
    } else if (vehicleType == QLatin1String("ArduSub")) {
        table = &sub;
    }
    if (table) {
        const auto it = table->constFind(mode);
        if (it != table->constEnd()) {
            return *it;
        }
    }
    return QStringLiteral("Mode %1").arg(mode);
}

QString subsystemName(int subsystem)
{
    // Held in the order of the subsystem numbers, which start at 1: 17 reads names[16], "EKF
    // Failsafe". A name added at the end also needs the upper bound below raised.
    static const char *const names[] = {
        "Main", "Radio", "Compass", "Optflow", "Radio Failsafe", "Battery Failsafe", "GPS Failsafe",
        "GCS Failsafe", "Fence Failsafe", "Flight mode", "GPS", "Crash Check", "Flip", "Autotune", "Parachute",
        "EKF Check", "EKF Failsafe", "Barometer", "CPU Load Watchdog", "ADSB Failsafe", "Terrain Data",
        "Navigation", "Terrain Failsafe", "EKF Primary", "Thrust Loss Check", "Sensor Failsafe", "Leak Failsafe",
        "Pilot Input", "Vibration Failsafe", "Internal Error", "Deadreckon Failsafe"};
    if (subsystem >= 1 && subsystem <= 31) {
        return tr(names[subsystem - 1]);
    }
    return tr("Subsystem %1").arg(subsystem);
}

// Keeps both numbers beside the name, as in "EKF Failsafe (17): Code 1", so an unlisted subsystem
// can still be identified.
QString errorText(int subsystem, int code)
{
    return QStringLiteral("%1 (%2): Code %3").arg(subsystemName(subsystem)).arg(subsystem).arg(code);
}

QString eventName(int id)
{
    // Holds the source texts; they are translated at each lookup, not when the table is built. A
    // number with no entry, such as 12, becomes "Event 12".
    static const QHash<int, const char *> names{
        {10, "Armed"}, {11, "Disarmed"}, {15, "Auto Armed"}, {17, "Land Complete Maybe"}, {18, "Land Complete"},
        {19, "Lost GPS"}, {21, "Flip Start"}, {22, "Flip End"}, {25, "Set Home"}, {26, "Simple Mode Enabled"},
        {27, "Simple Mode Disabled"}, {28, "Not Landed"}, {29, "Super Simple Mode Enabled"},
        {30, "AutoTune Initialised"}, {31, "AutoTune Off"}, {32, "AutoTune Restart"}, {33, "AutoTune Success"},
        {34, "AutoTune Failed"}, {35, "AutoTune Reached Limit"}, {36, "AutoTune Pilot Testing"},
        {37, "AutoTune Saved Gains"}, {38, "Save Trim"}, {39, "Save Waypoint Add"}, {41, "Fence Enabled"},
        {42, "Fence Disabled"}, {43, "Acro Trainer Off"}, {44, "Acro Trainer Leveling"},
        {45, "Acro Trainer Limited"}, {46, "Gripper Grab"}, {47, "Gripper Release"}, {49, "Parachute Disabled"},
        {50, "Parachute Enabled"}, {51, "Parachute Released"}, {52, "Landing Gear Deployed"},
        {53, "Landing Gear Retracted"}, {54, "Motors Emergency Stopped"}, {55, "Motors Emergency Stop Cleared"},
        {56, "Motors Interlock Disabled"}, {57, "Motors Interlock Enabled"}, {58, "Rotor Runup Complete"},
        {59, "Rotor Speed Below Critical"}, {60, "EKF Altitude Reset"}, {61, "Land Cancelled By Pilot"},
        {62, "EKF Yaw Reset"}, {63, "ADSB Avoidance Enabled"}, {64, "ADSB Avoidance Disabled"},
        {65, "Proximity Avoidance Enabled"}, {66, "Proximity Avoidance Disabled"}, {67, "GPS Primary Changed"},
        {71, "ZigZag Store A"}, {72, "ZigZag Store B"}, {73, "Land Repo Active"}, {74, "Standby Enabled"},
        {75, "Standby Disabled"}, {76, "Fence Alt Max Enabled"}, {77, "Fence Alt Max Disabled"},
        {78, "Fence Circle Enabled"}, {79, "Fence Circle Disabled"}, {80, "Fence Alt Min Enabled"},
        {81, "Fence Alt Min Disabled"}, {82, "Fence Polygon Enabled"}, {83, "Fence Polygon Disabled"},
        {85, "EK3 Source Set: Primary"}, {86, "EK3 Source Set: Secondary"}, {87, "EK3 Source Set: Tertiary"},
        {90, "Airspeed Primary Changed"}, {163, "Surfaced"}, {164, "Not Surfaced"}, {165, "Bottomed"},
        {166, "Not Bottomed"}};
    const auto it = names.constFind(id);
    if (it != names.constEnd()) {
        return tr(*it);
    }
    return tr("Event %1").arg(id);
}

LogParseResult parseFile(const QString &filePath, const LogParseProgress &progress, const LogParseCancel &cancel)
{
    // The mapping owns the bytes that parseBuffer reads through a plain pointer, so it has to live
    // until that call returns.
    const LogFileMapping mapping(filePath);
    if (!mapping.error().isEmpty()) {
        LogParseResult result;
        result.firmwareType = 2;
        result.errorMessage = mapping.error();
        return result;
    }
    return parseBuffer(mapping.data(), mapping.size(), mapping.releasingBehind(progress), cancel);
}

LogParseResult parseBuffer(const char *data, qint64 size, const LogParseProgress &progress, const LogParseCancel &cancel)
{
    // Asks parseRecords for the header check and for parameters with the fields about defaults,
    // and supplies errorText for the ERR records.
    static const Flavour logModel{"LogFileParser", true, true, &errorText};
    return parseRecords(data, size, logModel, progress, cancel);
}

// Does the work for all entry points; the flavour decides on the header check, the shape of the
// parameters, the translation context and the wording of errors. Each early return leaves before
// ok is set at the end, so a caller has to test ok before using the rest.
LogParseResult parseRecords(const char *data, qint64 size, const Flavour &flavour, const LogParseProgress &progress,
                            const LogParseCancel &cancel)
{
    LogParseResult result;
    result.firmwareType = 2;
    if (flavour.checkHeader) {
        if (!data || size <= 0) {
            result.errorMessage = tr("File is empty", flavour.context);
            return result;
        }
        // Too short a file goes the same way as a wrong start: the search finds no whole record in
        // it and the file is refused.
        if (size <= 2 || static_cast<uint8_t>(data[0]) != 0xA3 || static_cast<uint8_t>(data[1]) != 0x95) {
            const qint64 skipped = firstRecordOffset(data, size);
            if (skipped < 0) {
                result.errorMessage = tr("File does not appear to be a DataFlash log (invalid header)", flavour.context);
                return result;
            }
            qCDebug(DataFlashParserLog) << "first record found after" << skipped << "other bytes";
            result.warningMessage = tr("Skipped %1 bytes before the first record: they are no part of the log",
                                       flavour.context)
                                        .arg(skipped);
            // From here on the log begins at its first record; pointer and size must move
            // together, or the walks would read past the end.
            data += skipped;
            size -= skipped;
        }
    }
    QMap<uint8_t, APMDataFlashUtility::MessageFormat> formats;
    // Null and empty input is tested again because a flavour without the header check gets here
    // directly.
    if (!data || size <= 0 || !APMDataFlashUtility::parseFormatMessages(data, size, formats)) {
        result.errorMessage = tr("No valid FMT messages were found", flavour.context);
        return result;
    }

    LogSeriesBuilder builder;
    // One slot for each value a one-byte message id can take, so the id serves as index without a
    // test. Ids without a format keep an empty plan.
    std::vector<FormatPlan> plans(256);
    int unitsId = -1;
    int messageId = -1;
    int versionId = -1;
    for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
        // Plans are made for all declared formats, whether or not the log holds such records;
        // seenSeries later sorts out the names that never occurred.
        plans[it.key()] = planFor(it.value(), builder);
        if (it->name == QLatin1String("FMTU")) {
            unitsId = it.key();
        } else if (it->name == QLatin1String("MSG")) {
            messageId = it.key();
        } else if (it->name == QLatin1String("VER")) {
            versionId = it.key();
        }
    }
    // The vehicle whose mode numbers the MODE records carry. The autopilot logs its first mode
    // before the message naming itself, so the name comes from the whole log, not from what came
    // before the record; without any such message, the firmware string of the version record.
    QString modeVehicleType;
    QString versionVehicleType;
    // The instance of a record, or 0 when its type has none (or names one past the bound).
    std::vector<InstanceColumn> instanceColumns(256);
    const auto instanceOf = [&instanceColumns](uint8_t id, const char *payload, int payloadLength) {
        const InstanceColumn &column = instanceColumns[id];
        // A record cut short before its instance column counts as instance 0 instead of being read
        // past its end.
        if (column.offset < 0 || column.offset + APMDataFlashUtility::formatCharSize(column.formatChar) > payloadLength) {
            return 0;
        }
        const double value = numericValue(payload + column.offset, column.formatChar);
        // 3 gives instance 3, while 0, negative values and anything from 32 up give 0.
        return value > 0 && value < kMaxInstances ? static_cast<int>(value) : 0;
    };
    // Plans of the second and later instances, made for the instances the log holds.
    std::vector<std::array<std::unique_ptr<FormatPlan>, kMaxInstances>> instancePlans(256);
    {
        // Each column sized once from a count of the records: growing them left the heap in pieces.
        // The same walk reads the unit table, which comes before the records it describes.
        std::vector<std::array<qsizetype, kMaxInstances>> records(256);
        for (auto &counts : records) {
            counts.fill(0);
        }
        APMDataFlashUtility::iterateMessages(
            data, size, formats,
            [&](uint8_t id, const char *payload, int payloadLength, const APMDataFlashUtility::MessageFormat &format) {
                // Messages are decoded until one names a vehicle, and so are version records;
                // after that the test is cheap and the rest of the walk builds no maps for them.
                if (modeVehicleType.isEmpty() && (id == messageId || (id == versionId && versionVehicleType.isEmpty()))) {
                    const QMap<QString, QVariant> record = APMDataFlashUtility::decodeMessage(payload, payloadLength, format);
                    const QString type = vehicleTypeFromText(
                        record.value(id == messageId ? QStringLiteral("Message") : QStringLiteral("FWS")).toString());
                    (id == messageId ? modeVehicleType : versionVehicleType) = type;
                }
                if (id == unitsId) {
                    const QMap<QString, QVariant> units = APMDataFlashUtility::decodeMessage(payload, payloadLength, format);
                    const int type = units.value(QStringLiteral("FmtType")).toInt();
                    // The type comes from the log itself, so it is checked before it is used as an
                    // index.
                    if (type >= 0 && type < 256) {
                        instanceColumns[static_cast<size_t>(type)] = instanceColumnOf(units, formats);
                    }
                }
                // Counts the record under the instance known at this point, so a unit record
                // affects the count of the records that come after it.
                ++records[id][static_cast<size_t>(instanceOf(id, payload, payloadLength))];
                // This walk reports no progress; that is left to the second one, so the progress
                // shown does not run through twice.
                return true;
            },
            {});
        if (modeVehicleType.isEmpty()) {
            modeVehicleType = versionVehicleType;
        }
        // These plans add their own series to the builder, so they must all exist before the
        // number of names is read for the capacity and the seen flags.
        for (size_t id = 0; id < plans.size(); ++id) {
            for (int instance = 1; instance < kMaxInstances; ++instance) {
                if (records[id][static_cast<size_t>(instance)] > 0) {
                    instancePlans[id][static_cast<size_t>(instance)] = std::make_unique<FormatPlan>(
                        planFor(formats.value(static_cast<uint8_t>(id)), builder, instance));
                }
            }
        }
        std::vector<size_t> capacity(static_cast<size_t>(builder.names().size()), 0);
        // Adds up what one plan will store: rows for its table, bytes for its series. 1000 records
        // with a column two bytes wide add 2000 bytes. The sum is per series, so plans that share
        // one series are counted together.
        const auto reserve = [&](const FormatPlan &plan, qsizetype count) {
            if (plan.table >= 0) {
                builder.reserveTable(plan.table, count);
            }
            for (const ColumnPlan &column : plan.numericColumns) {
                capacity[static_cast<size_t>(column.series)]
                    += static_cast<size_t>(count) * static_cast<size_t>(LogSeries::width(column.kind));
            }
        };
        for (size_t id = 0; id < plans.size(); ++id) {
            reserve(plans[id], records[id][0]);
            for (int instance = 1; instance < kMaxInstances; ++instance) {
                if (const auto &plan = instancePlans[id][static_cast<size_t>(instance)]) {
                    reserve(*plan, records[id][static_cast<size_t>(instance)]);
                }
            }
        }
        for (size_t i = 0; i < capacity.size(); ++i) {
            builder.reserveSeries(static_cast<int>(i), capacity[i]);
        }
    }
    const qsizetype seriesCount = builder.names().size();
    // Marks the columns met in at least one record, text columns included; these become the
    // available fields.
    std::vector<bool> seenSeries(static_cast<size_t>(seriesCount), false);

    bool modeOpen = false;
    QString modeName;
    double modeStart = -1.0;
    double earliest = -1.0;
    double latest = -1.0;
    static const QRegularExpression versionPattern(QStringLiteral("V(\\d+)\\.(\\d+)"));

    const auto handler = [&](uint8_t id, const char *payload, int payloadLength,
                             const APMDataFlashUtility::MessageFormat &format) -> bool {
        const int instance = instanceOf(id, payload, payloadLength);
        // Falls back to the first instance when none was planned. That happens for records that
        // stand before their unit record: the first walk counted them as instance 0, while now the
        // instance column is known.
        FormatPlan &plan = instance > 0 && instancePlans[id][static_cast<size_t>(instance)]
                               ? *instancePlans[id][static_cast<size_t>(instance)]
                               : plans[id];
        double t = -1.0;
        if (plan.timeColumn >= 0) {
            const ColumnPlan &time = plan.columns[static_cast<size_t>(plan.timeColumn)];
            t = numericValue(payload + time.offset, time.formatChar) / plan.timeDivisor;
        }
        if (t >= 0) {
            // Compares instead of taking the first and last record, because time stamps need not
            // rise through the log. -1 stands for no time seen yet.
            if (earliest < 0 || earliest > t) {
                earliest = t;
            }
            if (t > latest) {
                latest = t;
            }
        }
        // Only the first dated GPS record gives the start time: the rest need no decoding.
        const bool special = plan.kind != FormatPlan::Plain
                             && !(plan.kind == FormatPlan::Gps && (!result.startTime.isNull() || t < 0));
        // Decoding builds a map of QVariants, so it is kept to the few types whose content is
        // needed beyond their samples.
        if (special) {
            const QMap<QString, QVariant> record = APMDataFlashUtility::decodeMessage(payload, payloadLength, format);
            switch (plan.kind) {
            case FormatPlan::Gps:
                if (result.startTime.isNull() && t >= 0 && record.contains(QStringLiteral("GWk"))
                    && record.contains(QStringLiteral("GMS"))) {
                    const qint64 week = record.value(QStringLiteral("GWk")).toLongLong();
                    const qint64 ms = record.value(QStringLiteral("GMS")).toLongLong();
                    // Weeks and milliseconds become seconds on the GPS scale: week 2000 with 0 ms
                    // gives 1209600000 + 315964800 = 1525564800. Taking off 18 leap seconds and a
                    // log time of 60 leaves 1525564722, the moment at which the log's clock stood
                    // at zero.
                    const double gpsSeconds = static_cast<double>(week) * 604800.0 + kGpsEpochUnix + ms / 1000.0;
                    const double startMs = (gpsSeconds - gpsToUtcOffset(gpsSeconds) - t) * 1000.0;
                    // Week 0 is a receiver without a fix. A damaged record can put either time past
                    // what a date holds.
                    if (week > 0 && std::abs(startMs) < kLatestStartMs) {
                        result.startTime = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(startMs), Qt::UTC);
                    }
                }
                break;
            case FormatPlan::Parm: {
                const QString name = record.value(QStringLiteral("Name")).toString();
                // The value's column has one of two names, depending on the log.
                QVariant value = record.contains(QStringLiteral("Value")) ? record.value(QStringLiteral("Value"))
                                                                          : record.value(QStringLiteral("Val"));
                if (!name.isEmpty() && !flavour.describedParameters) {
                    result.parameters.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
                } else if (!name.isEmpty()) {
                    // The type of the decoded value shows whether the log stored a floating-point
                    // number. The fields about defaults say that none is known, so users of the
                    // list find the same keys in each entry.
                    const int type = value.typeId();
                    result.parameters.append(QVariantMap{
                        {QStringLiteral("name"), name},
                        {QStringLiteral("value"), value},
                        {QStringLiteral("isFloat"), type == QMetaType::Double || type == QMetaType::Float},
                        {QStringLiteral("hasDefault"), false},
                        {QStringLiteral("defaultValue"), QVariant()},
                        {QStringLiteral("isDefault"), false}});
                }
                break;
            }
            case FormatPlan::Msg: {
                const QString text = record.value(QStringLiteral("Message")).toString();
                // The first message that names a vehicle settles type and version; later ones are
                // merely listed. A text with "ArduCopter V1.2" gives the numbers 1 and 2.
                if (result.detectedVehicleType.isEmpty()) {
                    const QString type = vehicleTypeFromText(text);
                    if (!type.isEmpty()) {
                        result.detectedVehicleType = type;
                        const QRegularExpressionMatch match = versionPattern.match(text);
                        if (match.hasMatch()) {
                            result.firmwareMajor = match.captured(1).toInt();
                            result.firmwareMinor = match.captured(2).toInt();
                        }
                    }
                }
                if (!text.isEmpty()) {
                    // Unlike events, a message is kept even when it has no time; its time is then
                    // negative.
                    result.messages.append(QVariantMap{{QStringLiteral("time"), t}, {QStringLiteral("text"), text}});
                }
                break;
            }
            case FormatPlan::Mode: {
                const QString mode = record.value(QStringLiteral("Mode")).toString();
                bool isNumber = false;
                // The column can hold a number or a name. A number is looked up for the vehicle,
                // and any other text is shown as it stands.
                const int number = mode.toInt(&isNumber);
                QString name;
                if (isNumber) {
                    name = flightModeName(modeVehicleType, number);
                } else if (mode.isEmpty()) {
                    name = tr("Unknown", flavour.context);
                } else {
                    name = mode;
                }
                appendEvent(result.events, t, QStringLiteral("mode"), tr("Mode: %1", flavour.context).arg(name));
                if (t >= 0) {
                    // A mode lasts until the next mode record. With modes at 0 and 10 seconds this
                    // adds the segment from 0 to 10 when the second arrives. A record with the
                    // same or an earlier time adds no segment but still replaces the open mode.
                    if (modeOpen && t > modeStart) {
                        result.modeSegments.append(QVariantMap{{QStringLiteral("mode"), modeName},
                                                               {QStringLiteral("start"), modeStart},
                                                               {QStringLiteral("end"), t}});
                    }
                    modeOpen = true;
                    modeName = name;
                    modeStart = t;
                }
                break;
            }
            case FormatPlan::Err:
                appendEvent(result.events, t, QStringLiteral("error"),
                            flavour.errorText(record.value(QStringLiteral("Subsys")).toInt(),
                                              record.value(QStringLiteral("ECode")).toInt()));
                break;
            case FormatPlan::Ev: {
                // The event number is taken from Id where that column exists, otherwise from
                // Event.
                const int eventId = record.contains(QStringLiteral("Id")) ? record.value(QStringLiteral("Id")).toInt()
                                                                          : record.value(QStringLiteral("Event")).toInt();
                appendEvent(result.events, t, QStringLiteral("event"), eventName(eventId));
                break;
            }
            case FormatPlan::Plain:
                break;
            }
        }
        // Counts records, not single values, and includes those without a time.
        ++result.sampleCount;
        // A payload of this length holds all planned columns, so the loop below needs no check for
        // each of them.
        if (payloadLength >= plan.payloadNeeded) {
            if (!plan.seen) {
                plan.seen = true;
                for (const ColumnPlan &column : plan.columns) {
                    seenSeries[static_cast<size_t>(column.series)] = true;
                }
            }
            if (t >= 0 && plan.table >= 0) {
                // The time is given once for the row and shared by its columns. The values go in
                // as raw bytes with their kind, so scaled formats are not converted here.
                builder.beginRecord(plan.table, t);
                for (const ColumnPlan &column : plan.numericColumns) {
                    builder.append(plan.table, column.series, payload + column.offset, column.kind);
                }
            }
            // Returning false ends the walk, so a cancel takes effect after the current record.
            return !(cancel && cancel->load());
        }
        // A record cut short still gives the columns that are whole. They do not fill a row of the
        // table, so each is stored with a time of its own and already converted to a double.
        for (const ColumnPlan &column : plan.columns) {
            if (column.offset + APMDataFlashUtility::formatCharSize(column.formatChar) > payloadLength) {
                break;
            }
            seenSeries[static_cast<size_t>(column.series)] = true;
            if (t >= 0 && isNumericFormat(column.formatChar)) {
                builder.appendApart(column.series, t, numericValue(payload + column.offset, column.formatChar));
            }
        }
        return !(cancel && cancel->load());
    };

    APMDataFlashUtility::iterateMessages(data, size, formats, handler, progress);

    // Copied before take() hands the series over, because the indexes in seenSeries have to be
    // turned into names afterwards.
    const QStringList seriesNames = builder.names();
    result.series = builder.take();
    if (cancel && cancel->load()) {
        return result;
    }
    // The last mode has no successor to end it, so it runs to the latest time in the log: opened
    // at 10 with the latest time at 25, it becomes the segment from 10 to 25.
    if (modeOpen && latest >= modeStart) {
        result.modeSegments.append(QVariantMap{{QStringLiteral("mode"), modeName},
                                               {QStringLiteral("start"), modeStart},
                                               {QStringLiteral("end"), latest}});
    }
    for (size_t i = 0; i < seenSeries.size(); ++i) {
        if (seenSeries[i]) {
            result.availableFields.append(seriesNames.at(static_cast<qsizetype>(i)));
        }
    }
    // Names of the series that were built, whereas the available fields also include text columns
    // and numeric ones from records without a time.
    result.plottableFields = result.series.keys();
    result.availableFields.sort();
    result.plottableFields.sort();
    // Both stay at -1 when no record had a time.
    result.minTimestamp = earliest;
    result.maxTimestamp = latest;
    result.ok = true;
    return result;
}

} // namespace DataFlashParser
