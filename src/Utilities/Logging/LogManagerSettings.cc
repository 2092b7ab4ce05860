#include "LogManagerSettings.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>

#include <limits>

struct LogManagerSettings::Key
{
    bool isBool = false;
    QVariant defaultValue;
    qint64 min = 0;
    qint64 max = std::numeric_limits<quint32>::max();
    QList<qint64> choices; // empty: any value within min..max

    // The stored or offered value in this key's type, or an invalid QVariant
    // when it does not convert or lies outside the range.
    QVariant checked(const QVariant &value) const
    {
        if (!value.isValid()) {
            return QVariant();
        }
        if (isBool) {
            if (value.typeId() == QMetaType::Bool) {
                return value;
            }
            const QString text = value.toString().toLower();
            if (text == QLatin1String("true") || text == QLatin1String("1")) {
                return true;
            }
            if (text == QLatin1String("false") || text == QLatin1String("0")) {
                return false;
            }
            return QVariant();
        }
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (!ok || number < min || number > max || (!choices.isEmpty() && !choices.contains(number))) {
            return QVariant();
        }
        return static_cast<int>(number);
    }
};

struct LogManagerSettings::Private
{
    QHash<QString, Key> keys;
    QHash<QString, QVariant> values;
};

LogManagerSettings::LogManagerSettings(QObject *parent)
    : QObject(parent)
    , _d(std::make_unique<Private>())
{
    QFile file(QString::fromLatin1(metaDataFile));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("LogManagerSettings: cannot open %s", metaDataFile);
    }
    const QJsonArray facts = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("OBK.MetaData.Facts")).toArray();
    for (const QJsonValue &fact : facts) {
        const QJsonObject object = fact.toObject();
        Key key;
        key.isBool = object.value(QLatin1String("type")).toString().compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0;
        if (object.contains(QLatin1String("min"))) {
            key.min = object.value(QLatin1String("min")).toInteger();
        }
        if (object.contains(QLatin1String("max"))) {
            key.max = object.value(QLatin1String("max")).toInteger();
        }
        const QStringList enumValues = object.value(QLatin1String("enumValues")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &choice : enumValues) {
            key.choices.append(choice.trimmed().toLongLong());
        }
        key.defaultValue = key.checked(object.value(QLatin1String("default")).toVariant());
        _d->keys.insert(object.value(QLatin1String("name")).toString(), key);
    }

    // A stored value that no longer fits the key (edited file, older range)
    // falls back to the default rather than, say, rotating at 0 MB.
    QSettings settings;
    settings.beginGroup(QLatin1String(settingsGroup));
    for (auto it = _d->keys.cbegin(); it != _d->keys.cend(); ++it) {
        const QVariant stored = it.value().checked(settings.value(it.key()));
        _d->values.insert(it.key(), stored.isValid() ? stored : it.value().defaultValue);
    }
}

LogManagerSettings::~LogManagerSettings() = default;

bool LogManagerSettings::diskLoggingEnabled() const
{
    return _value(QStringLiteral("diskLoggingEnabled")).toBool();
}

int LogManagerSettings::diskLoggingMaxFileSizeMB() const
{
    return _value(QStringLiteral("diskLoggingMaxFileSizeMB")).toInt();
}

int LogManagerSettings::diskLoggingMaxBackupFiles() const
{
    return _value(QStringLiteral("diskLoggingMaxBackupFiles")).toInt();
}

int LogManagerSettings::saveFormat() const
{
    return _value(QStringLiteral("saveFormat")).toInt();
}

bool LogManagerSettings::setDiskLoggingEnabled(bool enabled)
{
    return _setValue(QStringLiteral("diskLoggingEnabled"), enabled, &LogManagerSettings::diskLoggingEnabledChanged);
}

bool LogManagerSettings::setDiskLoggingMaxFileSizeMB(int megabytes)
{
    return _setValue(QStringLiteral("diskLoggingMaxFileSizeMB"), megabytes,
                     &LogManagerSettings::diskLoggingMaxFileSizeMBChanged);
}

bool LogManagerSettings::setDiskLoggingMaxBackupFiles(int count)
{
    return _setValue(QStringLiteral("diskLoggingMaxBackupFiles"), count,
                     &LogManagerSettings::diskLoggingMaxBackupFilesChanged);
}

bool LogManagerSettings::setSaveFormat(int format)
{
    return _setValue(QStringLiteral("saveFormat"), format, &LogManagerSettings::saveFormatChanged);
}

QVariant LogManagerSettings::_value(const QString &name) const
{
    return _d->values.value(name);
}

bool LogManagerSettings::_setValue(const QString &name, const QVariant &value, void (LogManagerSettings::*changed)())
{
    const auto key = _d->keys.constFind(name);
    if (key == _d->keys.cend()) {
        return false;
    }
    const QVariant checked = key->checked(value);
    if (!checked.isValid()) {
        return false;
    }
    if (checked == _d->values.value(name)) {
        return true;
    }
    _d->values.insert(name, checked);
    QSettings settings;
    settings.beginGroup(QLatin1String(settingsGroup));
    settings.setValue(name, checked);
    emit(this->*changed)();
    return true;
}
