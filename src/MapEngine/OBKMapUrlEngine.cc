/*
 * Translates between map ids, type strings, providers and tile hashes by walking one shared
 * provider list from front to back. The first match wins. A miss is logged and answered with an
 * empty value or -1, though the neutral inputs (-1 or an empty type) stay quiet in most look-ups.
 * It also resolves service origins, letting the environment override the built-in ones.
 */
#include "OBKMapUrlEngine.h"

#include "MapProvider.h"
#include "MapProviderCatalogue.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QHash>

OBK_LOGGING_CATEGORY(OBKMapUrlEngineLog, "QtLocationPlugin.OBKMapUrlEngine")

namespace OBKMapUrlEngine {

const QList<SharedMapProvider> &providerList()
{
    // Built on the first call and kept for the life of the process. C++ makes this initialisation
    // thread-safe.
    static const QList<SharedMapProvider> list = MapProviderCatalogue::build();
    return list;
}

QString typeForMapId(int mapId)
{
    for (const SharedMapProvider &provider : providerList()) {
        if (provider->mapId() == mapId) {
            return provider->type();
        }
    }
    if (mapId != -1) {
        qCWarning(OBKMapUrlEngineLog) << "map id not found:" << mapId;
    }
    return {};
}

QString typeForHash(const QString &hash)
{
    bool ok = false;
    // The first ten characters are the zero-padded map id written by tileHash(). Text that is no
    // number is looked up as id 0.
    int mapId = hash.left(10).toInt(&ok);
    if (!ok) {
        mapId = 0;
    }
    for (const SharedMapProvider &provider : providerList()) {
        if (provider->mapId() == mapId) {
            return provider->type();
        }
    }
    qCWarning(OBKMapUrlEngineLog) << "provider not found from hash:" << mapId;
    return {};
}

SharedMapProvider providerForMapId(int mapId)
{
    for (const SharedMapProvider &provider : providerList()) {
        if (provider->mapId() == mapId) {
            return provider;
        }
    }
    if (mapId != -1) {
        qCWarning(OBKMapUrlEngineLog) << "provider not found from id:" << mapId;
    }
    return {};
}

SharedMapProvider providerForType(const QString &type)
{
    for (const SharedMapProvider &provider : providerList()) {
        if (provider->type() == type) {
            return provider;
        }
    }
    if (!type.isEmpty()) {
        qCWarning(OBKMapUrlEngineLog) << "type not found:" << type;
    }
    return {};
}

int mapIdForType(const QString &type)
{
    for (const SharedMapProvider &provider : providerList()) {
        if (provider->type() == type) {
            return provider->mapId();
        }
    }
    if (!type.isEmpty()) {
        qCWarning(OBKMapUrlEngineLog) << "type not found:" << type;
    }
    return -1;
}

int tileHashMapId(const QString &type)
{
    for (const SharedMapProvider &provider : providerList()) {
        if (provider->type() == type) {
            return provider->mapId();
        }
    }
    qCWarning(OBKMapUrlEngineLog) << "provider not found for type:" << type;
    return -1;
}

QString tileHash(int mapId, int x, int y, int zoom)
{
    // Fixed widths keep the id at the front where typeForHash() reads it: id 3, x 5, y 9, zoom 4
    // give "00000000030000000500000009004". Stored hashes depend on this layout.
    return QString::asprintf("%010d%08d%08d%03d", mapId, x, y, zoom);
}

QString tileHash(const QString &type, int x, int y, int zoom)
{
    return tileHash(tileHashMapId(type), x, y, zoom);
}

QString origin(const QString &key, const QString &builtIn)
{
    // The variable is read once, at the first call. "a = x//;=y" yields one override, a to x:
    // blanks and trailing slashes go, and an entry without a key is skipped. A repeated key keeps
    // its last value.
    static const QHash<QString, QString> overrides = [] {
        QHash<QString, QString> result;
        const QString text = qEnvironmentVariable("OBK_MAP_ORIGINS");
        for (const QString &entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            if (eq > 0) {
                QString value = entry.mid(eq + 1).trimmed();
                while (value.endsWith(QLatin1Char('/'))) {
                    value.chop(1);
                }
                result.insert(entry.left(eq).trimmed(), value);
            }
        }
        return result;
    }();
    return overrides.value(key, builtIn);
}

} // namespace OBKMapUrlEngine
