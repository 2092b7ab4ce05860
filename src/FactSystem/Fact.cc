#include "Fact.h"

#include "Utilities/Logging/OBKLoggingCategory.h"

#include <QtCore/QSettings>

OBK_LOGGING_CATEGORY(FactLog, "FactSystem.Fact")

Fact::Fact(const QString &settingsGroup, const QString &name, const QVariant &defaultValue, QObject *parent)
    : QObject(parent)
    , _settingsGroup(settingsGroup)
    , _name(name)
    , _defaultValue(defaultValue)
{
}

QString Fact::_key() const
{
    return _settingsGroup.isEmpty() ? _name : (_settingsGroup + QLatin1Char('/') + _name);
}

QVariant Fact::rawValue() const
{
    QVariant value = QSettings().value(_key(), _defaultValue);
    if (_defaultValue.isValid() && value.metaType() != _defaultValue.metaType()) {
        (void) value.convert(_defaultValue.metaType());
    }
    return value;
}

void Fact::setRawValue(const QVariant &value)
{
    if (rawValue() == value) {
        return;
    }
    QSettings settings;
    settings.setValue(_key(), value);
    settings.sync();
    qCDebug(FactLog) << _key() << value;
    emit rawValueChanged(value);
    emit valueChanged(value);
}
