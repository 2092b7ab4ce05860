/*
 * Supplies the events tests with input on both sides of the parser: argument bytes for an event,
 * and metadata that describes one. Arguments are appended with add() in the order the metadata
 * declares them, then taken out either as a raw event for the parser or as JSON for a scripted
 * vehicle. singleEventParser() builds matching metadata in memory, and autopilotDataFile() finds
 * the larger files on disk.
 */
#pragma once

#include "MAVLink/LibEvents/EventDefinitions.h"
#include "MAVLink/LibEvents/MetadataParser.h"

#include <nlohmann/json.hpp>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>
#include <QtCore/QString>

#include <cstring>
#include <memory>

// Packs event arguments back to back, little-endian, as a vehicle sends them.
class EventArguments
{
public:
    // The width on the wire is that of the argument's C++ type, so callers cast where it matters:
    // uint8_t(0) takes one byte, a plain 0 takes four. The bytes are copied as they lie in memory,
    // which is little-endian only on a little-endian host. The sum of the sizes must stay within
    // kArgumentBytes, as it is not checked here.
    template <typename T>
    EventArguments &add(T value)
    {
        std::memcpy(_bytes + _size, &value, sizeof(T));
        _size += int(sizeof(T));
        return *this;
    }

    // Copies the whole buffer, so bytes never added reach the parser as zeros. The id is taken as
    // it is and must already hold the component in its top byte.
    events::RawEvent raw(uint32_t id, uint8_t logLevels = 6) const
    {
        events::RawEvent event;
        event.id = id;
        event.logLevels = logLevels;
        std::memcpy(event.arguments, _bytes, sizeof(_bytes));
        return event;
    }

    // The EVENT arguments field as the scripted vehicle takes it.
    QJsonArray json() const
    {
        // The unused tail is written too, because the message field has a fixed length.
        QJsonArray array;
        for (const uint8_t byte : _bytes) {
            array.append(int(byte));
        }
        return array;
    }

private:
    uint8_t _bytes[events::kArgumentBytes] = {};
    // Offset at which the next argument is written.
    int _size = 0;
};

// The scripted vehicle's command that sends event `number` of component 1 (log levels 6: info).
inline QJsonObject eventCommand(int sequence, uint32_t number, const EventArguments &arguments, int logLevels = 6)
{
    // The id has the component in its top 8 bits and the number in the low 24: number 9 becomes
    // 16777216 + 9 = 16777225. A number of 2^24 or more would spill into the component.
    return {{"do", "send"},
            {"name", "EVENT"},
            {"compid", 1},
            {"fields", QJsonObject{{"id", int((1u << 24) | number)},
                                   {"event_time_boot_ms", 1000},
                                   {"sequence", sequence},
                                   {"destination_component", 0},
                                   {"destination_system", 0},
                                   {"log_levels", logLevels},
                                   {"arguments", arguments.json()}}}};
}

// The shared event metadata files.
inline QString autopilotDataFile(const char *relativePath)
{
    // The separator is added here, so relative paths start without a slash.
    return QStringLiteral(OBK_AUTOPILOT_DATA_DIR "/") + QLatin1String(relativePath);
}

// One event of component 1 with the given message and argument types, beside an enumeration
// "bits" (uint8_t bitfield: A = 1, B = 4) and a plain one "kind" (uint8_t: 1 "one").
inline std::unique_ptr<events::parser::MetadataParser> singleEventParser(const QString &message, const QStringList &types)
{
    QJsonArray arguments;
    for (const QString &type : types) {
        // The arguments share one name, so only their position tells them apart.
        arguments.append(QJsonObject{{"name", "x"}, {"type", type}});
    }
    const QJsonObject root{
        {"version", 1},
        {"components",
         QJsonObject{{"1", QJsonObject{{"namespace", "t"},
                                       {"enums", QJsonObject{{"bits", QJsonObject{{"type", "uint8_t"},
                                                                                  {"is_bitfield", true},
                                                                                  {"entries", QJsonObject{
                                                                                       {"1", QJsonObject{{"name", "A"}, {"description", "a"}}},
                                                                                       {"4", QJsonObject{{"name", "B"}, {"description", "b"}}}}}}},
                                                             {"kind", QJsonObject{{"type", "uint8_t"},
                                                                                  {"entries", QJsonObject{
                                                                                       {"1", QJsonObject{{"name", "one"}, {"description", "1"}}}}}}}}},
                                       {"event_groups",
                                        QJsonObject{{"default", QJsonObject{{"events", QJsonObject{{"9", QJsonObject{
                                                                                                       {"name", "e"},
                                                                                                       {"message", message},
                                                                                                       {"arguments", arguments}}}}}}}}}}}}}};
    auto parser = std::make_unique<events::parser::MetadataParser>();
    // The parser takes nlohmann's JSON type, so the Qt object goes through text. Null means the
    // parser refused the metadata. An argument of unknown type does not cause that: the load
    // succeeds and the event is just absent.
    if (!parser->parseJson(nlohmann::json::parse(QJsonDocument(root).toJson().toStdString()))) {
        return nullptr;
    }
    return parser;
}

// The id of the event stored under key "9" of component "1" above.
inline constexpr uint32_t kSingleEventId = (1u << 24) | 9u;
