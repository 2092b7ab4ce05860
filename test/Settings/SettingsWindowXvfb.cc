/*
 * Drives the main window's settings view by clicks for the test classes that derive from it. A
 * case may call startVehicle() before opening the window, and closeCase() undoes both.
 */
#include "SettingsWindowXvfb.h"

#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/XvfbRun.h"

#include <QtCore/QJsonObject>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

SettingsWindowXvfb::SettingsWindowXvfb(const char *envFlag, const char *testClass, const char *screenshotPrefix)
    : MainWindowFixture(envFlag, testClass, screenshotPrefix, kWaitMs)
    , _envFlag(envFlag)
{
}

// Defined here, where PeerVehicleFixture is a complete type, as destroying the unique_ptr
// requires.
SettingsWindowXvfb::~SettingsWindowXvfb() = default;

void SettingsWindowXvfb::closeCase()
{
    if (!XvfbRun::onDisplay(_envFlag)) {
        return;
    }
    // The window goes first, then the active vehicle is cleared, and only then is the fixture that
    // supplied it destroyed.
    closeWindow();
    OBKTest::setActiveVehicleNow(nullptr);
    _peer.reset();
}

bool SettingsWindowXvfb::openSettings(int height)
{
    if (!openWindow(QSize(1280, height))) {
        return false;
    }
    return clickShown(QStringLiteral("viewSelectButton")) && clickShown(QStringLiteral("selectView_settings"))
           && shown(QStringLiteral("settingsPage_General"));
}

bool SettingsWindowXvfb::clickInList(const QString &name)
{
    QQuickItem *entry = shown(name);
    QQuickItem *list = find(QStringLiteral("settings_buttonList"));
    if (!entry || !list) {
        return false;
    }
    const qreal top = entry->mapToItem(list, QPointF(0, 0)).y();
    if (top < 0 || top + entry->height() > list->height()) {
        const qreal end = qMax<qreal>(0, list->property("contentHeight").toReal() - list->height());
        // Aims to put the entry's top at mid-list, within the scroll range. With list height 600,
        // content height 1500, contentY 0 and top 700, contentY becomes 0 + 700 - 300 = 400, under
        // the end of 900.
        list->setProperty("contentY", qBound<qreal>(0, list->property("contentY").toReal() + top - list->height() / 2, end));
    }
    return clickShown(name);
}

bool SettingsWindowXvfb::startVehicle(MAV_AUTOPILOT autopilot, QString *error)
{
    _peer = std::make_unique<PeerVehicleFixture>();
    if (!_peer->start(QJsonObject(), error, false, autopilot, MAV_TYPE_QUADROTOR)) {
        return false;
    }
    OBKTest::setActiveVehicleNow(_peer->vehicle());
    return true;
}
