#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariant>

class Fact;
class QQmlEngine;

// Makes facts for the QML tests from the fact metadata JSON form, so a test
// states a fact's type, range, choices and value in one line.
class TestFactFactory : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // metaData: one entry of a metadata file ("name" may be left out); value: the raw value.
    Q_INVOKABLE Fact *make(const QVariantMap &metaData, const QVariant &rawValue);
};

// Puts the update manager into the states the update banner and dialog show.
class TestAppUpdate : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // state: an AppUpdateManager::State value.
    Q_INVOKABLE void set(int state, bool criticalUpdate, bool minVersionSatisfied, const QString &minimumVersion,
                         const QString &errorString, bool criticalBannerRequired = false);
    // Back to the manager's state at start-up.
    Q_INVOKABLE void reset();
};

// Prepares each QML test engine the way the application prepares its own.
class QmlTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine *engine);
};
