/*
 * Gives the QML tests their settings, style, renderer and two helper objects. Qt Quick Test calls
 * applicationAvailable once the application object exists, then qmlEngineAvailable for each engine
 * it makes, before that engine loads its test. The second call publishes the helpers as the
 * context properties testFacts and testAppUpdate, through which the QML code builds facts and
 * drives the update manager.
 */
#include "QmlTestSetup.h"

#include "AppUpdate/AppUpdateManager.h"
#include "../common/AppUpdateManagerTestAccess.h"
#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "QmlControls/ColoredSvgImageProvider.h"
#include "QmlControls/OBKControlsStyle.h"
#include "Settings/AppSettings.h"
#include "Settings/SettingsManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

Fact *TestFactFactory::make(const QVariantMap &metaData, const QVariant &rawValue)
{
    QJsonObject json = QJsonObject::fromVariantMap(metaData);
    // A map without a name, such as {type: "double"}, yields a fact named TEST_FACT; a given name
    // is kept.
    if (!json.contains(QStringLiteral("name"))) {
        json.insert(QStringLiteral("name"), QStringLiteral("TEST_FACT"));
    }
    FactMetaData *meta = FactMetaData::createFromJsonObject(json, {}, this);
    auto *fact = new Fact(-1, meta->name(), meta->type(), this);
    fact->setMetaData(meta);
    fact->setRawValue(rawValue);
    // Fact and metadata are children of the factory, itself a child of the engine, so they live
    // until the engine goes. Explicit C++ ownership keeps the JavaScript garbage collector from
    // deleting the fact.
    QQmlEngine::setObjectOwnership(fact, QQmlEngine::CppOwnership);
    return fact;
}

void TestAppUpdate::set(int state, bool criticalUpdate, bool minVersionSatisfied, const QString &minimumVersion,
                        const QString &errorString, bool criticalBannerRequired)
{
    // The manager is one instance for the process, so a state set here outlasts the case until the
    // next set or reset.
    AppUpdateManagerTestAccess::show(AppUpdateManager::instance(),
                                     {.state = static_cast<AppUpdateManager::State>(state),
                                      .criticalUpdate = criticalUpdate,
                                      .criticalBannerRequired = criticalBannerRequired,
                                      .minVersionSatisfied = minVersionSatisfied,
                                      .minimumVersion = minimumVersion,
                                      .errorString = errorString});
}

void TestAppUpdate::reset()
{
    set(AppUpdateManager::UpToDate, false, true, QString(), QString(), false);
}

void QmlTestSetup::applicationAvailable()
{
    // A QSettings built without arguments takes its names and format from these three calls, so
    // they come before the settings are initialised.
    QCoreApplication::setOrganizationName(QStringLiteral("Tollmark"));
    QCoreApplication::setApplicationName(QStringLiteral("OBKQmlTest"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    SettingsManager::instance()->init();
    // English, whatever the machine's language.
    SettingsManager::instance()->appSettings()->qLocaleLanguage()->setRawValue(75);
    OBKControlsStyle::apply();
    // Qt requires this choice before the first Quick window is created.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/qml"));
    // The engine takes ownership of the provider.
    engine->addImageProvider(QStringLiteral("coloredsvg"), new ColoredSvgImageProvider());
    engine->rootContext()->setContextProperty(QStringLiteral("testFacts"), new TestFactFactory(engine));
    engine->rootContext()->setContextProperty(QStringLiteral("testAppUpdate"), new TestAppUpdate(engine));
}
