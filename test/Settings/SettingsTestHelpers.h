#pragma once

#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"
#include "FactSystem/Fact.h"
#include "Settings/SecretSettingsStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Settings tests run against the real INI file under the test's private HOME.
namespace SettingsTestHelpers {

inline void useIniSettingsFile()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tollmark"));
    QCoreApplication::setApplicationName(QStringLiteral("OBKSettingsTest"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

// The manager lives as long as the application object; announcing the
// application's end drops it the way the program's exit does.
inline void dropSettingsManager()
{
    QCoreApplication *app = QCoreApplication::instance();
    emit app->destroyed(app);
}

// A manager that starts from scratch on the same INI file, as a new run would.
inline SettingsManager *restartSettingsManager()
{
    dropSettingsManager();
    SettingsManager *manager = SettingsManager::instance();
    manager->init();
    return manager;
}

inline void clearSettingsFile()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

// Points the save directory at a folder, so the next start reads its "Settings" folder.
inline void setSavePath(const QString &path)
{
    QDir().mkpath(path);
    SettingsManager::instance()->appSettings()->savePath()->setRawValue(path);
}

// With no credential store: the map token is asked for and typed once; both
// answers say "not stored", the value lives for the run and never reaches the
// settings file's key. Callers check QTest::currentTestFailed().
inline void typeTokenWithoutStore()
{
    const QRegularExpression warning(QStringLiteral("credential store did not answer for \"mapboxToken\""));
    QSignalSpy loaded(SecretSettingsStore::instance(), &SecretSettingsStore::secretLoaded);
    QSignalSpy stored(SecretSettingsStore::instance(), &SecretSettingsStore::secretStored);

    QTest::ignoreMessage(QtWarningMsg, warning);
    Fact *token = SettingsManager::instance()->appSettings()->mapboxToken();
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.first().at(1).toBool(), false);
    QVERIFY(!SecretSettingsStore::instance()->available());

    QTest::ignoreMessage(QtWarningMsg, warning);
    token->setRawValue(QStringLiteral("typed-this-run"));
    QVERIFY(stored.wait(10000));
    QCOMPARE(stored.first().at(1).toBool(), false);
    QCOMPARE(token->rawValue().toString(), QStringLiteral("typed-this-run"));
    QVERIFY(!QSettings().contains(QStringLiteral("mapboxToken")));
}

} // namespace SettingsTestHelpers
