#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

class QByteArray;
class QJsonObject;

namespace JsonParsing {
struct KeyValidateInfo;
}

// What one plan file may hold, and the ranges its places lie in. Run over the parsed plan before
// any item is built, so that a broken or hostile file is refused at once with a short message
// saying what was wrong, instead of taking the machine while its items are made. Messages quote
// at most quotedCharacters of any text from the file.
class PlanFileCheck
{
    Q_DECLARE_TR_FUNCTIONS(PlanFileCheck)

public:
    // A 65,535-item plan as this program writes it takes about 40 MB; a compressed file is held
    // to the same once expanded.
    static constexpr qint64 maxFileBytes = 64LL * 1024 * 1024;
    // What a vehicle takes in one mission (the transfer counts items in 16 bits); the items a
    // pattern stores for the vehicle count too.
    static constexpr int maxMissionItems = 65535;
    // One fence polygon is as many fence items, held to the same count.
    static constexpr int maxShapeVertices = 65535;
    static constexpr int maxPlanVertices = 262144;
    // Far above any name, camera or path a plan stores.
    static constexpr int maxTextLength = 4096;
    // From the deepest dive to above the highest balloon, with room, either way round a home.
    static constexpr double maxAltitudeMeters = 100000;
    static constexpr double maxRadiusMeters = 1000000;
    static constexpr int quotedCharacters = 32;

    static bool checkFileSize(qint64 bytes, QString &errorString);
    // Expands compressed bytes here, held to maxFileBytes, so that the parser never sees more.
    // Bytes that do not expand are passed on as they are, for the parser to report.
    static bool expand(const QByteArray &bytes, QByteArray &content, QString &errorString);
    static bool checkPlan(const QJsonObject &plan, QString &errorString);
    // The count so far and one item of a legacy waypoint file; index from 1.
    static bool checkLegacyItemCount(int count, QString &errorString);
    static bool checkLegacyItem(int index, int command, int frame, double param5, double param6, double param7,
                                QString &errorString);
    // Whether every key of `keys` is where and as JsonParsing::validateKeys wants it, found without
    // a copy of any key: items are read by the thousand, and only a refused one needs the full
    // check for its message.
    static bool keysAsExpected(const QJsonObject &object, const QList<JsonParsing::KeyValidateInfo> &keys);
    // Text from a file as a message may carry it: its first quotedCharacters, then "…".
    static QString quoted(const QString &text);
};
