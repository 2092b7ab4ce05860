/*
 * Holds one switchable state and tells apart changes made by a user, which go on to the manager,
 * from states the manager computed itself.
 */
#include "OBKLoggingCategoryItem.h"

#include "OBKLoggingCategoryManager.h"

OBKLoggingCategoryItem::OBKLoggingCategoryItem(const QString &shortName, const QString &fullName, bool enabled,
                                               QObject *parent)
    : QObject(parent)
    , _shortName(shortName)
    , _fullName(fullName)
    , _enabled(enabled)
{
    connect(this, &OBKLoggingCategoryItem::enabledChanged, this, &OBKLoggingCategoryItem::_enabledChanged);
}

void OBKLoggingCategoryItem::setEnabled(bool enabled)
{
    // Stops the loop when the manager's refresh comes back to an item that already has this state.
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    emit enabledChanged();
}

void OBKLoggingCategoryItem::applyState(bool enabled)
{
    if (enabled == _enabled) {
        return;
    }
    // The slot runs directly inside setEnabled, so the flag is still set when _enabledChanged
    // tests it.
    _applyingState = true;
    setEnabled(enabled);
    _applyingState = false;
}

void OBKLoggingCategoryItem::_enabledChanged()
{
    if (!_applyingState) {
        OBKLoggingCategoryManager::instance()->setCategoryEnabled(_fullName, _enabled);
    }
}
