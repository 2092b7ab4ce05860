/*
 * Keeps a registry of named facts and subgroups and decides when their value changes are
 * signalled. The constructor loads the metadata map first, so that _addFact can attach an entry by
 * name as each fact is registered. Lookups take a plain name or "group.fact" and pass the second
 * part on to the subgroup. With a positive update rate a repeating timer flushes the held-back
 * signals; setLiveUpdates(true) stops it and lets the facts signal at once.
 */
#include "FactGroup.h"

#include "Fact.h"
#include "FactMetaData.h"
#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtQml/QJSEngine>

OBK_LOGGING_CATEGORY(FactGroupLog, "FactSystem.FactGroup")

FactGroup::FactGroup(int updateRateMsecs, const QString &metaDataFile, QObject *parent)
    : QObject(parent)
    , _updateRateMSecs(updateRateMsecs)
{
    if (_updateRateMSecs > 0) {
        // The slot is virtual, so a subclass override is what the timer calls.
        connect(&_updateTimer, &QTimer::timeout, this, &FactGroup::_updateAllValues);
        _updateTimer.setSingleShot(false);
        _updateTimer.setInterval(_updateRateMSecs);
        _updateTimer.start();
    }
    if (!metaDataFile.isEmpty()) {
        _nameToFactMetaDataMap = FactMetaData::createMapFromJsonFile(metaDataFile, this);
    }
}

FactGroup::~FactGroup() = default;

void FactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle)
    Q_UNUSED(message)
}

QString FactGroup::_foldName(const QString &name) const
{
    // Lookups accept "Lat" for the fact registered as "lat".
    if (name.isEmpty() || _exactNames) {
        return name;
    }
    QString folded = name;
    folded[0] = folded[0].toLower();
    return folded;
}

bool FactGroup::_splitDottedName(const QString &name, FactGroup *&factGroup, QString &factName) const
{
    if (!name.contains(QLatin1Char('.'))) {
        return false;
    }
    factGroup = nullptr;
    const QStringList parts = name.split(QLatin1Char('.'));
    // True with a null factGroup tells the callers that "a.b.c" is a failed path, not a plain name
    // to look up.
    if (parts.count() != 2) {
        qCWarning(FactGroupLog) << "Only single level of hierarchy supported";
        return true;
    }
    factGroup = getFactGroup(parts[0]);
    if (!factGroup) {
        qCWarning(FactGroupLog) << "Unknown FactGroup" << parts[0];
    }
    factName = parts[1];
    return true;
}

Fact *FactGroup::getFact(const QString &name) const
{
    FactGroup *factGroup = nullptr;
    QString factName;
    if (_splitDottedName(name, factGroup, factName)) {
        return factGroup ? factGroup->getFact(factName) : nullptr;
    }

    const QString folded = _foldName(name);
    Fact *fact = _nameToFactMap.value(folded, nullptr);
    if (!fact) {
        qCWarning(FactGroupLog) << "Unknown Fact" << folded;
    }
    return fact;
}

// Unlike getFact, a missing plain name gives no warning here.
bool FactGroup::factExists(const QString &name) const
{
    FactGroup *factGroup = nullptr;
    QString factName;
    if (_splitDottedName(name, factGroup, factName)) {
        return factGroup && factGroup->factExists(factName);
    }
    return _nameToFactMap.contains(_foldName(name));
}

FactGroup *FactGroup::getFactGroup(const QString &name) const
{
    const QString folded = _foldName(name);
    FactGroup *factGroup = _nameToFactGroupMap.value(folded, nullptr);
    if (!factGroup) {
        qCWarning(FactGroupLog) << "Unknown FactGroup" << folded;
    }
    return factGroup;
}

// Names are stored as given while lookups fold the first letter, so register "lat", not "Lat",
// unless exact names are on. The first of two duplicates stays.
void FactGroup::_addFact(Fact *fact, const QString &name)
{
    if (_nameToFactMap.contains(name)) {
        qCWarning(FactGroupLog) << "Duplicate Fact" << name;
        return;
    }
    // The QML engine could otherwise take ownership of a parentless fact returned by getFact and
    // delete it.
    QJSEngine::setObjectOwnership(fact, QJSEngine::CppOwnership);
    fact->setSendValueChangedSignals(_updateRateMSecs == 0);
    if (FactMetaData *metaData = _nameToFactMetaDataMap.value(name, nullptr)) {
        fact->setMetaData(metaData, true /* setDefaultFromMetaData */);
    }
    _nameToFactMap[name] = fact;
    _factNames.append(name);
    emit factNamesChanged();
}

void FactGroup::_addFactGroup(FactGroup *factGroup, const QString &name)
{
    if (_nameToFactGroupMap.contains(name)) {
        qCWarning(FactGroupLog) << "Duplicate FactGroup" << name;
        return;
    }
    _nameToFactGroupMap[name] = factGroup;
    emit factGroupNamesChanged();
}

// Subgroups are not visited; each runs on its own timer.
void FactGroup::_updateAllValues()
{
    for (Fact *fact : std::as_const(_nameToFactMap)) {
        fact->sendDeferredValueChangedSignal();
    }
}

void FactGroup::setLiveUpdates(bool liveUpdates)
{
    // A group without batching never configured its timer.
    if (_updateTimer.interval() == 0) {
        return;
    }
    if (liveUpdates) {
        _updateTimer.stop();
    } else {
        _updateTimer.start();
    }
    for (Fact *fact : std::as_const(_nameToFactMap)) {
        if (fact->sendValueChangedSignals() != liveUpdates) {
            fact->setSendValueChangedSignals(liveUpdates);
        }
    }
}

// Only raises the flag, so repeated calls signal once.
void FactGroup::_setTelemetryAvailable()
{
    if (!_telemetryAvailable) {
        _telemetryAvailable = true;
        emit telemetryAvailableChanged(true);
    }
}
