/*
 * Turns the airframe XML into the group table that the airframe page reads. loadAirframeMetaData
 * picks the file, checks its size, reads it whole and hands the bytes to parse, which walks the
 * tokens and passes each airframe to _insert. The table and the completed flag are static and
 * shared by the process, so after a successful load later calls return at once. groups and
 * displayOrder load nothing, so the load has to come first.
 */
#include "PX4AirframeLoader.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QXmlStreamReader>

OBK_LOGGING_CATEGORY(PX4AirframeLoaderLog, "AutoPilotPlugins.PX4AirframeLoader")

namespace {

PX4AirframeLoader::GroupTable &airframeTable()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // files are set up.
    static PX4AirframeLoader::GroupTable groups;
    return groups;
}

bool &airframeLoadCompleted()
{
    static bool completed = false;
    return completed;
}

// Far above the 56 airframes PX4 ships: a larger file is not an airframe list.
constexpr qint64 kMaxAirframeFileBytes = 8 * 1024 * 1024;
// Counted over all groups of one document: airframe 10000 is still accepted, the next one ends the
// parse.
constexpr int kMaxAirframeEntries = 10000;

} // namespace

PX4AirframeLoader::PX4AirframeLoader(QObject *parent)
    : QObject(parent)
{
}

const PX4AirframeLoader::GroupTable &PX4AirframeLoader::groups()
{
    return airframeTable();
}

// The path follows QSettings, so the organization and application names must be set before this is
// called.
QString PX4AirframeLoader::overrideFile()
{
    return QFileInfo(QSettings().fileName()).dir().filePath(QStringLiteral("PX4AirframeFactMetaData.xml"));
}

void PX4AirframeLoader::_insert(GroupTable &groups, const QString &group, const QString &image, const QString &name, int id)
{
    auto it = groups.find(group);
    // A group comes into being with its first airframe, so a group element without airframes
    // leaves no entry. Its image is settled here too; later airframes of the same group do not
    // change it.
    if (it == groups.end()) {
        AirframeGroup created;
        created.name = group;
        if (image.isEmpty()) {
            created.imageResource = QStringLiteral("qrc:/qmlimages/Airframe/AirframeUnknown.svg");
        } else {
            const QString path = QStringLiteral(":/qmlimages/Airframe/%1.svg").arg(image);
            // QFile wants the ":/" form and QML the "qrc:/" form of the same path. An image
            // "Plane" is looked up as ":/qmlimages/Airframe/Plane.svg" and stored with "qrc" in
            // front. A named picture that does not exist gives an empty string, not the unknown
            // picture.
            created.imageResource = QFile::exists(path) ? QStringLiteral("qrc") + path : QString();
        }
        it = groups.insert(group, created);
    }
    it->airframes.append({name, id});
}

QStringList PX4AirframeLoader::displayOrder(const GroupTable &groups)
{
    QStringList order;
    // Kinds the table lacks are left out, so each name returned has an entry. Groups "Balloon",
    // "Standard VTOL" and "Quadrotor x" come out as "Quadrotor x", "Standard VTOL", "Balloon".
    for (const char *first : {"Quadrotor x", "Standard Plane", "Standard VTOL"}) {
        if (groups.contains(QString::fromLatin1(first))) {
            order << QString::fromLatin1(first);
        }
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        if (!order.contains(it.key())) {
            order << it.key();
        }
    }
    return order;
}

bool PX4AirframeLoader::parse(const QByteArray &xml, const QString &fileName, GroupTable &groups)
{
    // The state says which elements may come next: airframes, then version, then groups, then the
    // airframes within a group. Start tags move it inward and end tags move it back out. An
    // airframe placed directly under airframes, for example, matches no branch and ends the parse
    // with false.
    enum class State { None, InAirframes, VersionSeen, InGroup, InAirframe };
    QXmlStreamReader reader(xml);
    if (reader.hasError()) {
        qCWarning(PX4AirframeLoaderLog) << "Badly formed XML" << reader.errorString();
        return false;
    }
    State state = State::None;
    QString groupName;
    QString groupImage;
    int airframes = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString element = reader.name().toString();
            if (element == QLatin1String("airframes") && state == State::None) {
                state = State::InAirframes;
            } else if (element == QLatin1String("version") && state == State::InAirframes) {
                bool ok = false;
                // This also consumes the closing tag, so the loop goes on behind the version
                // element.
                const int version = reader.readElementText().toInt(&ok);
                if (!ok) {
                    qCWarning(PX4AirframeLoaderLog) << "Badly formed XML";
                    return false;
                }
                if (version < 1) {
                    qCDebug(PX4AirframeLoaderLog) << "Airframe version stamp too old, skipping load. Found:" << version << fileName;
                    return false;
                }
                state = State::VersionSeen;
            } else if (element == QLatin1String("airframe_version_major") || element == QLatin1String("airframe_version_minor")) {
                reader.skipCurrentElement();
            } else if (element == QLatin1String("airframe_group")) {
                if (state != State::VersionSeen) {
                    qCDebug(PX4AirframeLoaderLog) << "Parameter version stamp not found, skipping load" << fileName;
                    return false;
                }
                const QXmlStreamAttributes attributes = reader.attributes();
                if (!attributes.hasAttribute(QStringLiteral("name")) || !attributes.hasAttribute(QStringLiteral("image"))) {
                    qCWarning(PX4AirframeLoaderLog) << "Badly formed XML";
                    return false;
                }
                groupName = attributes.value(QStringLiteral("name")).toString();
                groupImage = attributes.value(QStringLiteral("image")).toString();
                qCDebug(PX4AirframeLoaderLog) << "Found group: " << groupName << groupImage;
                state = State::InGroup;
            } else if (element == QLatin1String("airframe") && state == State::InGroup) {
                const QXmlStreamAttributes attributes = reader.attributes();
                if (!attributes.hasAttribute(QStringLiteral("name")) || !attributes.hasAttribute(QStringLiteral("id"))) {
                    qCWarning(PX4AirframeLoaderLog) << "Badly formed XML";
                    return false;
                }
                if (++airframes > kMaxAirframeEntries) {
                    qCWarning(PX4AirframeLoaderLog) << "Badly formed XML" << "too many airframes";
                    return false;
                }
                const QString name = attributes.value(QStringLiteral("name")).toString();
                const int id = attributes.value(QStringLiteral("id")).toInt();
                qCDebug(PX4AirframeLoaderLog) << "Found airframe name:" << name << groupName << id;
                _insert(groups, groupName, groupImage, name, id);
                state = State::InAirframe;
            } else if (state == State::InAirframe) {
                // Details inside an airframe are skipped whole; the state holds until the closing
                // airframe tag.
                reader.skipCurrentElement();
            } else {
                qCWarning(PX4AirframeLoaderLog) << "Badly formed XML" << element;
                return false;
            }
        } else if (reader.isEndElement()) {
            const QStringView element = reader.name();
            if (element == QLatin1String("airframe")) {
                state = State::InGroup;
            } else if (element == QLatin1String("airframe_group")) {
                state = State::VersionSeen;
            } else if (element == QLatin1String("airframes")) {
                state = State::InAirframes;
            }
        }
    }
    return true;
}

void PX4AirframeLoader::loadAirframeMetaData()
{
    if (airframeLoadCompleted()) {
        return;
    }
    qCDebug(PX4AirframeLoaderLog) << "Loading PX4 airframe fact meta data";
    // Rows without the completed flag are what a parse that gave up halfway leaves behind. Parsing
    // again would append the same airframes a second time.
    if (!airframeTable().isEmpty()) {
        qCWarning(PX4AirframeLoaderLog) << "Internal error";
        return;
    }
    // An existing override replaces the embedded list entirely; the two are not merged.
    QString path = overrideFile();
    if (!QFileInfo::exists(path)) {
        path = QStringLiteral(":/AutoPilotPlugins/PX4/AirframeFactMetaData.xml");
    }
    qCDebug(PX4AirframeLoaderLog) << "Loading meta data file:" << path;
    QFile file(path);
    if (!file.exists()) {
        qCWarning(PX4AirframeLoaderLog) << "Internal error";
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(PX4AirframeLoaderLog) << "Failed opening airframe XML";
        return;
    }
    // Checked before readAll, so an oversized file is never pulled into memory.
    if (file.size() > kMaxAirframeFileBytes) {
        qCWarning(PX4AirframeLoaderLog) << "Failed opening airframe XML" << "file too large";
        return;
    }
    const QByteArray xml = file.readAll();
    file.close();
    if (parse(xml, path, airframeTable())) {
        airframeLoadCompleted() = true;
    }
}
