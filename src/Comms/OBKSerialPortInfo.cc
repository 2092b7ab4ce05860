/*
 * Tells which kind of board sits behind a serial port and lists the ports present. A board table
 * is read once from a JSON resource; a port is matched first by its USB ids, then by regular
 * expressions on its description, then on its manufacturer, and the first hit decides. The
 * matching works on PortData, a plain copy of a port's properties, so ports from a replaceable
 * data source go through the same code as those Qt reports. The board table does not change after
 * loading, while the data source is shared and guarded by a mutex.
 */
#include "OBKSerialPortInfo.h"

#include "Utilities/Logging/OBKLoggingCategory.h"
#include "Utilities/Parsing/JsonParsing.h"

#include <QtCore/QJsonArray>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtSerialPort/QSerialPort>

OBK_LOGGING_CATEGORY(OBKSerialPortInfoLog, "Comms.OBKSerialPortInfo")

namespace OBKSerialPortInfoDetail {

// One row of the USB id list. Rows are tried in file order, so a row for one product must stand
// before its vendor's row with product 0, or the latter would take the port first.
struct BoardEntry
{
    int vendorId = 0;
    int productId = 0; // 0: every product of the vendor
    OBKSerialPortInfo::BoardType_t type = OBKSerialPortInfo::BoardUnknown;
    QString name;
};

struct BoardPattern
{
    QRegularExpression regExp;
    OBKSerialPortInfo::BoardType_t type = OBKSerialPortInfo::BoardUnknown;
    bool androidOnly = false;
};

// The lists may be partly filled when loading stopped at a bad entry, so they are to be used only
// when loaded is true.
struct BoardTable
{
    QList<BoardEntry> entries;
    QList<BoardPattern> descriptionPatterns;
    QList<BoardPattern> manufacturerPatterns;
    bool loaded = false;
};

// The board table's class texts, exactly and case-sensitively; anything else is unknown.
OBKSerialPortInfo::BoardType_t boardClassFromString(const QString &boardClass)
{
    // The texts come from boardTypeName(), so names and parsing cannot drift apart. A new board
    // type must be added to this list too, or the table cannot name it. The text "Unknown" is not
    // accepted as a class: it yields BoardUnknown, which the loaders treat as an error.
    for (const OBKSerialPortInfo::BoardType_t type : {OBKSerialPortInfo::BoardPixhawk, OBKSerialPortInfo::BoardSiKRadio,
                                                      OBKSerialPortInfo::BoardOpenPilot, OBKSerialPortInfo::BoardRTKGPS}) {
        if (boardClass == OBKSerialPortInfo::boardTypeName(type)) {
            return type;
        }
    }
    return OBKSerialPortInfo::BoardUnknown;
}

// Appends the patterns stored under key to the list, in file order. One bad entry ends the load
// with false, and entries appended before it stay in the list.
bool loadPatterns(const QJsonObject &root, const QString &key, const QString &invalidText, QList<BoardPattern> &patterns)
{
    // The comment key is listed so that entries may carry one; its text is not read here.
    static const QList<JsonParsing::KeyValidateInfo> patternKeys = {
        {"regExp", QJsonValue::String, true},
        {"boardClass", QJsonValue::String, true},
        {"androidOnly", QJsonValue::Bool, false},
        {"comment", QJsonValue::String, false},
    };
    // A missing key or a value that is not an array gives an empty array here, and so no patterns
    // and a true result; loadTable validates the root object before calling.
    const QJsonArray array = root.value(key).toArray();
    for (const QJsonValue &value : array) {
        if (!value.isObject()) {
            qCWarning(OBKSerialPortInfoLog) << "Entry in boardFallback array is not object";
            return false;
        }
        const QJsonObject object = value.toObject();
        QString error;
        if (!JsonParsing::validateNoUnknownKeys(object, patternKeys, error)) {
            qCWarning(OBKSerialPortInfoLog) << error;
            return false;
        }
        const QString pattern = object.value(QStringLiteral("regExp")).toString();
        const QRegularExpression regExp(pattern, QRegularExpression::CaseInsensitiveOption);
        // Checked while loading because an invalid expression would otherwise simply never match,
        // without any message.
        if (!regExp.isValid()) {
            qCWarning(OBKSerialPortInfoLog) << invalidText << regExp.errorString() << "pattern:" << pattern;
            return false;
        }
        const QString boardClass = object.value(QStringLiteral("boardClass")).toString();
        const OBKSerialPortInfo::BoardType_t type = boardClassFromString(boardClass);
        if (type == OBKSerialPortInfo::BoardUnknown) {
            qCWarning(OBKSerialPortInfoLog) << "Bad board class" << boardClass;
            return false;
        }
        // An entry without androidOnly counts as valid for all platforms.
        patterns.append(BoardPattern{regExp, type, object.value(QStringLiteral("androidOnly")).toBool(false)});
    }
    return true;
}

// All or nothing from the caller's view: any unreadable file, unknown class or invalid pattern
// returns false, and the whole table then counts as not loaded.
bool loadTable(BoardTable &table)
{
    int version = 0;
    QString error;
    const QJsonObject root =
        JsonParsing::openJsonFile(QStringLiteral(":/json/USBBoardInfo.json"), QStringLiteral("USBBoardInfo"), version, error);
    // An empty root object is refused as well, even when the reader reported no error; the logged
    // reason is then empty.
    if (!error.isEmpty() || root.isEmpty()) {
        qCWarning(OBKSerialPortInfoLog) << "Internal Error:" << error;
        return false;
    }
    static const QList<JsonParsing::KeyValidateInfo> rootKeys = {
        {"fileType", QJsonValue::String, true},
        {"version", QJsonValue::Double, true},
        {"comment", QJsonValue::String, false},
        {"boardInfo", QJsonValue::Array, true},
        {"boardDescriptionFallback", QJsonValue::Array, true},
        {"boardManufacturerFallback", QJsonValue::Array, true},
    };
    if (!JsonParsing::validateNoUnknownKeys(root, rootKeys, error)) {
        qCWarning(OBKSerialPortInfoLog) << error;
        return false;
    }

    static const QList<JsonParsing::KeyValidateInfo> boardKeys = {
        {"vendorID", QJsonValue::Double, true},
        {"productID", QJsonValue::Double, true},
        {"boardClass", QJsonValue::String, true},
        {"name", QJsonValue::String, true},
        {"comment", QJsonValue::String, false},
    };
    for (const QJsonValue &value : root.value(QStringLiteral("boardInfo")).toArray()) {
        if (!value.isObject()) {
            qCWarning(OBKSerialPortInfoLog) << "Entry in boardInfo array is not object";
            return false;
        }
        const QJsonObject object = value.toObject();
        if (!JsonParsing::validateNoUnknownKeys(object, boardKeys, error)) {
            qCWarning(OBKSerialPortInfoLog) << error;
            return false;
        }
        const QString boardClass = object.value(QStringLiteral("boardClass")).toString();
        const OBKSerialPortInfo::BoardType_t type = boardClassFromString(boardClass);
        if (type == OBKSerialPortInfo::BoardUnknown) {
            qCWarning(OBKSerialPortInfoLog) << "Bad board class" << boardClass;
            return false;
        }
        // JSON has no hexadecimal numbers, so the ids are in decimal: 0x1234 is written as 4660. A
        // product id that is not a whole number becomes 0 in toInt() and would then cover the
        // whole vendor.
        table.entries.append(BoardEntry{object.value(QStringLiteral("vendorID")).toInt(),
                                        object.value(QStringLiteral("productID")).toInt(), type,
                                        object.value(QStringLiteral("name")).toString()});
    }

    // The manufacturer patterns are loaded only if the description patterns were all good.
    return loadPatterns(root, QStringLiteral("boardDescriptionFallback"),
                        QStringLiteral("Invalid regular expression in board description fallback:"),
                        table.descriptionPatterns) &&
           loadPatterns(root, QStringLiteral("boardManufacturerFallback"),
                        QStringLiteral("Invalid regular expression in board manufacturer fallback:"),
                        table.manufacturerPatterns);
}

// Loaded on first use, once even when threads race for it; a failure is remembered.
const BoardTable &boardTable()
{
    // Initialisation of a local static is thread-safe in C++, so a second thread waits here until
    // the first has finished loading. The table is const afterwards and can be read without a
    // lock.
    static const BoardTable table = [] {
        BoardTable loading;
        loading.loaded = loadTable(loading);
        return loading;
    }();
    return table;
}

// The first matching pattern decides, so specific patterns belong before general ones. The type is
// written only on a match, which leaves the caller's BoardUnknown in place otherwise.
bool matchPattern(const QList<BoardPattern> &patterns, const QString &text, OBKSerialPortInfo::BoardType_t &type)
{
    for (const BoardPattern &pattern : patterns) {
        // Android-only patterns never match here; the patterns anchor themselves where needed.
        if (!pattern.androidOnly && pattern.regExp.match(text).hasMatch()) {
            type = pattern.type;
            return true;
        }
    }
    return false;
}

// Keeps the replaceable port source together with the mutex that must be held to read or set it.
struct PortSource
{
    QMutex mutex;
    OBKSerialPortInfo::PortDataSource source;
};

PortSource &portSource()
{
    // Created on first use, so it is ready even if another static object's constructor asks for
    // it.
    static PortSource source;
    return source;
}

} // namespace OBKSerialPortInfoDetail

OBKSerialPortInfo::OBKSerialPortInfo()
{
    qCDebug(OBKSerialPortInfoLog) << "OBKSerialPortInfo" << this;
}

OBKSerialPortInfo::OBKSerialPortInfo(const QSerialPort &port) : QSerialPortInfo(port)
{
    qCDebug(OBKSerialPortInfoLog) << "OBKSerialPortInfo" << this << portName();
}

OBKSerialPortInfo::OBKSerialPortInfo(const QSerialPortInfo &info) : QSerialPortInfo(info)
{
    qCDebug(OBKSerialPortInfoLog) << "OBKSerialPortInfo" << this << portName();
}

OBKSerialPortInfo::~OBKSerialPortInfo()
{
    qCDebug(OBKSerialPortInfoLog) << "~OBKSerialPortInfo" << this;
}

QList<OBKSerialPortInfo> OBKSerialPortInfo::availablePorts()
{
    QList<OBKSerialPortInfo> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        ports.append(OBKSerialPortInfo(info));
    }
    return ports;
}

// Copies the properties out of the Qt object, so that the result can be matched or compared later
// without querying the port again.
OBKSerialPortInfo::PortData OBKSerialPortInfo::portData() const
{
    PortData data;
    data.portName = portName();
    data.systemLocation = systemLocation();
    data.description = description();
    data.manufacturer = manufacturer();
    data.serialNumber = serialNumber();
    data.hasVendorId = hasVendorIdentifier();
    data.hasProductId = hasProductIdentifier();
    data.vendorId = vendorIdentifier();
    data.productId = productIdentifier();
    return data;
}

bool OBKSerialPortInfo::getBoardInfo(BoardType_t &type, QString &name) const
{
    type = BoardUnknown;
    // A default-constructed info describes no port and is turned away before matching. The name is
    // left untouched on failure, whereas the type is always set.
    if (!_loadJsonData() || isNull()) {
        return false;
    }
    return boardInfoForPort(portData(), type, name);
}

bool OBKSerialPortInfo::boardInfoForPort(const PortData &port, BoardType_t &type, QString &name)
{
    using namespace OBKSerialPortInfoDetail;
    type = BoardUnknown;
    if (!_loadJsonData()) {
        return false;
    }
    const BoardTable &table = boardTable();
    for (const BoardEntry &entry : table.entries) {
        // With rows (4660, 1) and (4660, 0) in that order, product 1 takes the first row and
        // product 7 the second. Qt reports missing ids as 0, so such a port goes on to the text
        // patterns unless a row has vendor 0.
        if (entry.vendorId == port.vendorId && (entry.productId == port.productId || entry.productId == 0)) {
            type = entry.type;
            name = entry.name;
            return true;
        }
    }
    // The manufacturer is consulted only when no description pattern matched.
    if (matchPattern(table.descriptionPatterns, port.description, type) ||
        matchPattern(table.manufacturerPatterns, port.manufacturer, type)) {
        // The patterns carry no product name, so the caller gets the name of the class, such as
        // "SiK Radio".
        name = boardTypeName(type);
        return true;
    }
    return false;
}

bool OBKSerialPortInfo::isBootloader() const
{
    BoardType_t type = BoardUnknown;
    QString name;
    // The match is case-sensitive and may be anywhere in the description; it counts only for
    // boards already classed as Pixhawk, since other devices may contain these letters by chance.
    return getBoardInfo(type, name) && type == BoardPixhawk && description().contains(QStringLiteral("BL"));
}

// The same test as isBootloader(), for a port known only by its copied data; keep the two in step.
bool OBKSerialPortInfo::isBootloaderPort(const PortData &port)
{
    BoardType_t type = BoardUnknown;
    QString name;
    return boardInfoForPort(port, type, name) && type == BoardPixhawk && port.description.contains(QStringLiteral("BL"));
}

bool OBKSerialPortInfo::isFlashableBoard() const
{
    BoardType_t type = BoardUnknown;
    QString name;
    return getBoardInfo(type, name) && (type == BoardPixhawk || type == BoardSiKRadio);
}

// These texts are also the class names expected in the JSON table. Changing one here without
// changing the file makes boardClassFromString() reject its entries, and the whole table then
// fails to load.
QString OBKSerialPortInfo::boardTypeName(BoardType_t type)
{
    switch (type) {
    case BoardPixhawk:
        return QStringLiteral("Pixhawk");
    case BoardSiKRadio:
        return QStringLiteral("SiK Radio");
    case BoardOpenPilot:
        return QStringLiteral("OpenPilot");
    case BoardRTKGPS:
        return QStringLiteral("RTK GPS");
    case BoardUnknown:
        break;
    }
    return QStringLiteral("Unknown");
}

bool OBKSerialPortInfo::_loadJsonData()
{
    // The first call reads the file; later ones only return the remembered result, so a failed
    // load is not tried again.
    return OBKSerialPortInfoDetail::boardTable().loaded;
}

QList<OBKSerialPortInfo::PortData> OBKSerialPortInfo::availablePortData()
{
    PortDataSource source;
    {
        OBKSerialPortInfoDetail::PortSource &holder = OBKSerialPortInfoDetail::portSource();
        QMutexLocker locker(&holder.mutex);
        // Copied under the lock and called after its release. The source may then be slow, or call
        // setPortDataSource() itself, without blocking others or deadlocking on this non-recursive
        // mutex.
        source = holder.source;
    }
    // Without a source the real ports of the system are listed. A source replaces them entirely,
    // even when it returns an empty list.
    if (source) {
        return source();
    }
    QList<PortData> ports;
    for (const OBKSerialPortInfo &info : availablePorts()) {
        ports.append(info.portData());
    }
    return ports;
}

// Takes effect from the next availablePortData() call; a call already under way finishes with the
// source it copied. Passing an empty source brings back the system's ports.
void OBKSerialPortInfo::setPortDataSource(PortDataSource source)
{
    OBKSerialPortInfoDetail::PortSource &holder = OBKSerialPortInfoDetail::portSource();
    QMutexLocker locker(&holder.mutex);
    holder.source = std::move(source);
}
