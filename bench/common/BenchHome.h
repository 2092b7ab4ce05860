#pragma once

// A private home folder and settings store for one benchmark run, so that a run neither reads
// nor writes the operator's own settings.

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

class BenchHome
{
public:
    // Before the application object exists: the environment is read when it is made.
    BenchHome()
    {
        qputenv("HOME", _home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (_home.path() + QStringLiteral("/.config")).toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
    }

    // Once the application object exists.
    static void nameApplication(const QString &name)
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Tollmark"));
        QCoreApplication::setApplicationName(name);
        QSettings::setDefaultFormat(QSettings::IniFormat);
    }

private:
    QTemporaryDir _home;
};
