/*
 * Judges a plan before its items are built, and stops at the first fault with one message for the
 * operator. checkPlan takes the parsed document in two passes: checkTexts looks at the length of
 * strings and key names anywhere in it, then one RangeWalk goes through mission, fence and rally
 * points in that order, holding places to their ranges and keeping running totals of items and
 * vertices. A false return means that the walk's `error` is set, and it is passed straight up.
 * Missing sections, missing keys and values of another type pass here. checkFileSize and expand
 * come before parsing; the legacy checks reuse the same walk for one count or one item at a time.
 */
#include "PlanFileCheck.h"

#include "MissionManager/MissionCommandTree.h"
#include "MissionManager/MissionCommandUIInfo.h"
#include "Utilities/Compression/OBKCompression.h"
#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include "mavlink_enums.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QStringList>

#include <cmath>

OBK_LOGGING_CATEGORY(PlanFileCheckLog, "PlanManager.PlanFileCheck")

namespace {

// Six significant digits keep a value from the file short in a message: 91.1234567 is shown as
// 91.1235.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Our own bounds are whole metres, written out in full.
QString bound(double metres)
{
    // The 'f' format matters for the larger limits: number() would show 1000000 as "1e+06".
    return QString::number(metres, 'f', 0);
}

// A NaN (a null in the file, or "nan" in a legacy line) means "not set" and is left to the item.
bool isSetNumber(const QJsonValue &value)
{
    return value.isDouble() && !std::isnan(value.toDouble());
}

// In these frames the fifth and sixth parameters are metres, not degrees.
bool isLocalFrame(int frame)
{
    switch (frame) {
    case MAV_FRAME_LOCAL_NED:
    case MAV_FRAME_LOCAL_ENU:
    case MAV_FRAME_LOCAL_OFFSET_NED:
    case MAV_FRAME_BODY_NED:
    case MAV_FRAME_BODY_OFFSET_NED:
    case MAV_FRAME_BODY_FRD:
    case MAV_FRAME_LOCAL_FRD:
    case MAV_FRAME_LOCAL_FLU:
        return true;
    // Other frames are held to degrees, and so is an item without a "frame", which missionItem
    // reads as 0.
    default:
        return false;
    }
}

// Texts and key names anywhere in the document. Depth is bounded by the parser; the path of a
// failure is built on the way back only.
bool checkTexts(const QJsonValue &value, QStringList &path, QString &what)
{
    if (value.isString()) {
        // size() counts UTF-16 units, so a character outside the basic plane counts as two.
        // Exactly maxTextLength is still accepted.
        if (value.toString().size() > PlanFileCheck::maxTextLength) {
            // %1 and %2 stay open here, because the full path is known only once the recursion has
            // unwound; checkPlan fills in both. Any other text put into `what` needs the same two
            // places in the same order.
            what = PlanFileCheck::tr("Text at %1 is longer than %2 characters.");
            return false;
        }
        return true;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!checkTexts(array.at(i), path, what)) {
                // Each level puts its own step in front while returning, so a long text found at
                // "name" grows to "3", "name", then "items", "3", "name". Indices in the path
                // count from 0.
                path.prepend(QString::number(i));
                return false;
            }
        }
        return true;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // Tested before the value is entered. The over-long key is not added to the path,
            // which therefore ends at the object that holds it.
            if (it.key().size() > PlanFileCheck::maxTextLength) {
                what = PlanFileCheck::tr("A key name at %1 is longer than %2 characters.");
                return false;
            }
            if (!checkTexts(it.value(), path, what)) {
                path.prepend(PlanFileCheck::quoted(it.key()));
                return false;
            }
        }
    }
    // Reached by objects that passed and by numbers, booleans and nulls, which hold no text.
    return true;
}

// The places of one plan, walked in file order. Values of a wrong type are left to the readers,
// which name them as they always have.
class RangeWalk
{
    Q_DECLARE_TR_FUNCTIONS(PlanFileCheck)

public:
    // Set by the check that fails, just before it returns false. The callers stop at the first
    // false, so it holds the message for the first fault in file order.
    QString error;

    bool latitude(const QJsonValue &value, const QString &label)
    {
        const double degrees = value.toDouble();
        if (isSetNumber(value) && !(degrees >= -90 && degrees <= 90)) {
            error = tr("%1: latitude %2 is outside -90 to 90.").arg(label, number(degrees));
            return false;
        }
        return true;
    }

    bool longitude(const QJsonValue &value, const QString &label)
    {
        const double degrees = value.toDouble();
        if (isSetNumber(value) && !(degrees >= -180 && degrees <= 180)) {
            error = tr("%1: longitude %2 is outside -180 to 180.").arg(label, number(degrees));
            return false;
        }
        return true;
    }

    bool altitude(const QJsonValue &value, const QString &label)
    {
        const double metres = value.toDouble();
        const double maxAltitude = PlanFileCheck::maxAltitudeMeters;
        if (isSetNumber(value) && !(metres >= -maxAltitude && metres <= maxAltitude)) {
            // %3 appears twice in the text and one argument fills both, giving "-100000 to 100000
            // m".
            error = tr("%1: altitude %2 m is outside -%3 to %3 m.").arg(label, number(metres), bound(maxAltitude));
            return false;
        }
        return true;
    }

    // Takes [latitude, longitude] with an optional altitude third. Anything that is not an array
    // reads as an empty one and passes, as does an array with a single number. [95, 8.5] fails on
    // its latitude, while [47.4, 8.5, null] passes because the altitude is not set.
    bool coordinate(const QJsonValue &value, const QString &label)
    {
        const QJsonArray array = value.toArray();
        return array.size() < 2
               || (latitude(array.at(0), label) && longitude(array.at(1), label)
                   && (array.size() < 3 || altitude(array.at(2), label)));
    }

    // `minimum` is 3 for a polygon and 2 for a line, and it also selects the wording of the
    // message. The size limits come before the loop over the vertices, so an oversized shape is
    // refused without walking it.
    bool shape(const QJsonValue &value, int minimum, const QString &label)
    {
        if (!value.isArray()) {
            return true;
        }
        const QJsonArray vertices = value.toArray();
        if (vertices.size() > PlanFileCheck::maxShapeVertices) {
            error = tr("%1 has more than %2 vertices, the most one shape may have.")
                        .arg(label)
                        .arg(PlanFileCheck::maxShapeVertices);
            return false;
        }
        // An empty shape is one not drawn yet, as this program saves a pattern or fence the
        // operator has still to draw; one or two vertices make no area (or line) at all.
        if (!vertices.isEmpty() && vertices.size() < minimum) {
            error = minimum == 3 ? tr("%1 has %2 vertices; a polygon needs at least 3.").arg(label).arg(vertices.size())
                                 : tr("%1 has %2 vertices; a line needs at least 2.").arg(label).arg(vertices.size());
            return false;
        }
        // Adds up over all shapes this walk sees. Four polygons of 65535 vertices come to 262140
        // and fit, but a fifth with 5 vertices makes 262145 and is refused, although each is fine
        // alone.
        _vertices += vertices.size();
        if (_vertices > PlanFileCheck::maxPlanVertices) {
            error = tr("The plan has more than %1 vertices in all.").arg(PlanFileCheck::maxPlanVertices);
            return false;
        }
        for (qsizetype i = 0; i < vertices.size(); ++i) {
            if (!coordinate(vertices.at(i), tr("%1 vertex %2").arg(label).arg(i + 1))) {
                return false;
            }
        }
        return true;
    }

    // Adds to one total shared by the mission's own list and the items stored inside patterns. A
    // list of 65000 entries with a pattern that stores 600 more gives 65600 and is refused. Call
    // it before walking a list, so that a list that is too long is never walked.
    bool items(qsizetype count)
    {
        _items += count;
        if (_items > PlanFileCheck::maxMissionItems) {
            error = tr("The mission has more than %1 items, the most a plan file may hold.")
                        .arg(PlanFileCheck::maxMissionItems);
            return false;
        }
        return true;
    }

    // What the parameters mean depends on the command, so the range test follows its description
    // in the generic command tree. A command with a place has all three values tested, one with
    // only an altitude just the last, and for the others the numbers are left alone, since they
    // need not be a position. In a local frame latitude and longitude are skipped, but the
    // altitude is still held to its limit.
    bool commandPlace(int command, int frame, const QJsonValue &lat, const QJsonValue &lon, const QJsonValue &alt,
                      const QString &label)
    {
        const MissionCommandUIInfo *info =
            MissionCommandTree::instance()->getUIInfo(nullptr, OBKMAVLink::VehicleClassGeneric, command);
        // A command the tree does not describe is not refused here: nothing tells whether its
        // numbers are a place.
        if (!info) {
            return true;
        }
        const bool place = info->specifiesCoordinate() || info->isStandaloneCoordinate();
        if (place && !isLocalFrame(frame) && (!latitude(lat, label) || !longitude(lon, label))) {
            return false;
        }
        return !(place || info->specifiesAltitudeOnly()) || altitude(alt, label);
    }

    bool missionItem(const QJsonObject &item, const QString &label)
    {
        const QJsonArray params = item.value(QLatin1String("params")).toArray();
        const int command = item.value(QLatin1String("command")).toInt();
        const int frame = item.value(QLatin1String("frame")).toInt();
        // Indices 4, 5 and 6 are parameters 5 to 7. With any other number of parameters the
        // positions cannot be relied on, so none is judged.
        if (params.size() == 7 && !commandPlace(command, frame, params.at(4), params.at(5), params.at(6), label)) {
            return false;
        }
        // The oldest layout kept the place apart from the parameters.
        return coordinate(item.value(QLatin1String("coordinate")), label)
               && altitude(item.value(QLatin1String("Altitude")), label);
    }

    // Checks the outline the pattern is made from, then what was generated from it: the transect
    // points and the items stored for the vehicle. Keys that a pattern does not have read as
    // undefined, which shape() and coordinate() let through, so one method serves all kinds of
    // pattern.
    bool complexItem(const QJsonObject &item, const QString &label)
    {
        if (!shape(item.value(QLatin1String("polygon")), 3, tr("%1 polygon").arg(label))
            || !shape(item.value(QLatin1String("polyline")), 2, tr("%1 line").arg(label))) {
            return false;
        }
        for (const char *key : {"landingApproachCoordinate", "loiterCoordinate", "landCoordinate"}) {
            if (!coordinate(item.value(QLatin1String(key)), label)) {
                return false;
            }
        }
        const QJsonObject transects = item.value(QLatin1String("TransectStyleComplexItem")).toObject();
        const QJsonArray points = transects.value(QLatin1String("VisualTransectPoints")).toArray();
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (!coordinate(points.at(i), tr("%1 transect point %2").arg(label).arg(i + 1))) {
                return false;
            }
        }
        const QJsonArray stored = transects.value(QLatin1String("Items")).toArray();
        // Counted before the loop, on top of the mission's own entries, which mission() has
        // already added.
        if (!items(stored.size())) {
            return false;
        }
        for (qsizetype i = 0; i < stored.size(); ++i) {
            if (!missionItem(stored.at(i).toObject(), tr("%1 pattern item %2").arg(label).arg(i + 1))) {
                return false;
            }
        }
        return true;
    }

    bool mission(const QJsonObject &mission)
    {
        if (!coordinate(mission.value(QLatin1String("plannedHomePosition")), tr("Planned home position"))) {
            return false;
        }
        // A pattern counts as one entry here, and complexItem adds the items stored in it later.
        const QJsonArray list = mission.value(QLatin1String("items")).toArray();
        if (!items(list.size())) {
            return false;
        }
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonObject item = list.at(i).toObject();
            // Labels count from 1, whereas the path in a text message counts from 0: "Mission item
            // 4" is /mission/items/3.
            const QString label = tr("Mission item %1").arg(i + 1);
            // An entry of another type, or with none, is not looked into, though it has been
            // counted.
            const QString type = item.value(QLatin1String("type")).toString();
            if (type == QLatin1String("SimpleItem") && !missionItem(item, label)) {
                return false;
            }
            if (type == QLatin1String("ComplexItem") && !complexItem(item, label)) {
                return false;
            }
        }
        return true;
    }

    bool fence(const QJsonObject &fence)
    {
        // Only the current fence layout is read; older fences are dropped unread.
        if (fence.value(QLatin1String("version")).toInt() != 2) {
            return true;
        }
        const QJsonArray polygons = fence.value(QLatin1String("polygons")).toArray();
        for (qsizetype i = 0; i < polygons.size(); ++i) {
            if (!shape(polygons.at(i).toObject().value(QLatin1String("polygon")), 3,
                       tr("Fence polygon %1").arg(i + 1))) {
                return false;
            }
        }
        const QJsonArray circles = fence.value(QLatin1String("circles")).toArray();
        for (qsizetype i = 0; i < circles.size(); ++i) {
            const QJsonObject circle = circles.at(i).toObject().value(QLatin1String("circle")).toObject();
            const QString label = tr("Fence circle %1").arg(i + 1);
            if (!coordinate(circle.value(QLatin1String("center")), label)) {
                return false;
            }
            const QJsonValue radius = circle.value(QLatin1String("radius"));
            const double metres = radius.toDouble();
            // The lower end is excluded and the upper included: a radius of 0 is refused, one of
            // 1000000 passes. A radius that is missing or not a number is left to the reader.
            if (radius.isDouble() && !(metres > 0 && metres <= PlanFileCheck::maxRadiusMeters)) {
                error = tr("%1: radius %2 m is not above 0 and at most %3 m.")
                            .arg(label, number(metres), bound(PlanFileCheck::maxRadiusMeters));
                return false;
            }
        }
        return coordinate(fence.value(QLatin1String("breachReturn")), tr("Fence breach return point"));
    }

    bool rally(const QJsonObject &rally)
    {
        const QJsonArray points = rally.value(QLatin1String("points")).toArray();
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (!coordinate(points.at(i), tr("Rally point %1").arg(i + 1))) {
                return false;
            }
        }
        return true;
    }

private:
    // 64 bits wide, so adding one more list cannot overflow before the limit is tested. Both
    // totals live as long as the walk, which is why a plan must be checked with a single
    // RangeWalk.
    qint64 _items = 0;
    qint64 _vertices = 0;
};

// Whole MiB, rounded down; maxFileBytes gives "64".
QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

} // namespace

bool PlanFileCheck::checkFileSize(qint64 bytes, QString &errorString)
{
    // A file of exactly maxFileBytes is accepted.
    if (bytes > maxFileBytes) {
        errorString = tr("The file is larger than %1 MiB, the most a plan file may hold.").arg(megabytes(maxFileBytes));
        return false;
    }
    return true;
}

// `content` starts as the bytes given and is replaced only when they were expanded, so a caller
// gets something to parse whenever this returns true.
bool PlanFileCheck::expand(const QByteArray &bytes, QByteArray &content, QString &errorString)
{
    content = bytes;
    if (!checkFileSize(bytes.size(), errorString)
        || !OBKCompression::isCompressionFormat(OBKCompression::detectFormatFromData(bytes))) {
        // Two outcomes share this return: a file that is too large has just set the message and
        // gives false, a file that is not compressed gives true. The message decides, so
        // `errorString` must be empty on entry.
        return errorString.isEmpty();
    }
    // The limit goes into the decompression itself, so that a small file that expands enormously
    // is stopped on the way and not measured afterwards.
    const QByteArray expanded = OBKCompression::decompressData(bytes, maxFileBytes);
    if (!expanded.isEmpty()) {
        content = expanded;
    } else if (OBKCompression::lastError() == OBKCompression::SizeLimitExceeded) {
        // Only going over the limit refuses the file here. After any other failure `content` still
        // holds the bytes as they came.
        errorString = tr("The file expands to more than %1 MiB, the most a plan file may hold.").arg(megabytes(maxFileBytes));
        return false;
    }
    return true;
}

// Texts come first, over the whole document, including keys the walk never looks at. On success
// `errorString` is left as it was.
bool PlanFileCheck::checkPlan(const QJsonObject &plan, QString &errorString)
{
    QStringList path;
    QString what;
    if (!checkTexts(plan, path, what)) {
        // The path gives the place in the file, such as /mission/items/3/name; a key too long at
        // the top level gives just "/".
        errorString = what.arg(QLatin1Char('/') + path.join(QLatin1Char('/'))).arg(maxTextLength);
        return false;
    }
    RangeWalk walk;
    // A missing section becomes an empty object, which each of the three accepts. The order
    // decides which message is seen when several sections are at fault.
    if (!walk.mission(plan.value(QLatin1String("mission")).toObject())
        || !walk.fence(plan.value(QLatin1String("geoFence")).toObject())
        || !walk.rally(plan.value(QLatin1String("rallyPoints")).toObject())) {
        qCDebug(PlanFileCheckLog) << "refused:" << walk.error;
        errorString = walk.error;
        return false;
    }
    return true;
}

bool PlanFileCheck::keysAsExpected(const QJsonObject &object, const QList<JsonParsing::KeyValidateInfo> &keys)
{
    for (const JsonParsing::KeyValidateInfo &info : keys) {
        const QJsonValue value = object.value(QLatin1String(info.key));
        // Undefined means that the key is missing, unlike a null in the file, which has a type of
        // its own and goes on to the type test.
        if (value.isUndefined()) {
            if (info.required) {
                return false;
            }
            continue;
        }
        // As the full check takes them: Undefined for any type, Null for a double that may be NaN.
        const bool matches = info.type == QJsonValue::Undefined || value.type() == info.type
                             || (info.type == QJsonValue::Null && value.type() == QJsonValue::Double);
        if (!matches) {
            return false;
        }
    }
    return true;
}

// `count` is the total so far and not an increment: each call starts a new walk at zero.
bool PlanFileCheck::checkLegacyItemCount(int count, QString &errorString)
{
    RangeWalk walk;
    if (!walk.items(count)) {
        errorString = walk.error;
        return false;
    }
    return true;
}

// The plain doubles turn into JSON numbers, so the same rules apply as for a plan file, and a NaN
// parameter counts as not set. Nothing is kept between calls; `index` is used only for the label.
bool PlanFileCheck::checkLegacyItem(int index, int command, int frame, double param5, double param6, double param7,
                                    QString &errorString)
{
    RangeWalk walk;
    if (!walk.commandPlace(command, frame, param5, param6, param7, tr("Mission item %1").arg(index))) {
        errorString = walk.error;
        return false;
    }
    return true;
}

QString PlanFileCheck::quoted(const QString &text)
{
    // A text of exactly 32 characters comes back whole; one of 33 becomes its first 32 and the
    // ellipsis.
    return text.size() <= quotedCharacters ? text : text.left(quotedCharacters) + QStringLiteral("…");
}
