#include "common/OBKTestMain.h"

#include "Utilities/Logging/LogManagerSettings.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class LogManagerSettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QSettings().remove(QLatin1String(LogManagerSettings::settingsGroup));
    }

    // The resource follows the fact-metadata file form the settings groups load.
    void metaDataResourceIsAFactMetaDataFile()
    {
        QFile file(QString::fromLatin1(LogManagerSettings::metaDataFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(root.value(QLatin1String("fileType")).toString(), QStringLiteral("FactMetaData"));
        QCOMPARE(root.value(QLatin1String("version")).toInt(), 1);
        QStringList names;
        const QStringList allowed{"name", "label", "type", "shortDesc", "default", "mobileDefault", "min", "max",
                                  "group", "enumStrings", "enumValues"};
        for (const QJsonValue &fact : root.value(QLatin1String("OBK.MetaData.Facts")).toArray()) {
            const QJsonObject object = fact.toObject();
            names.append(object.value(QLatin1String("name")).toString());
            for (const QString &key : object.keys()) {
                QVERIFY2(allowed.contains(key), qPrintable(key));
            }
        }
        QCOMPARE(names, (QStringList{"diskLoggingEnabled", "diskLoggingMaxFileSizeMB", "diskLoggingMaxBackupFiles",
                                     "saveFormat"}));
    }

    void defaults()
    {
        LogManagerSettings settings;
        QCOMPARE(settings.diskLoggingEnabled(), false);
        QCOMPARE(settings.diskLoggingMaxFileSizeMB(), 10);
        QCOMPARE(settings.diskLoggingMaxBackupFiles(), 5);
        QCOMPARE(settings.saveFormat(), int(LogManagerSettings::SaveFormatText));
    }

    void valuesPersist()
    {
        {
            LogManagerSettings settings;
            QSignalSpy changed(&settings, &LogManagerSettings::diskLoggingMaxFileSizeMBChanged);
            QVERIFY(settings.setDiskLoggingEnabled(true));
            QVERIFY(settings.setDiskLoggingMaxFileSizeMB(100));
            QVERIFY(settings.setDiskLoggingMaxFileSizeMB(100));
            QVERIFY(settings.setDiskLoggingMaxBackupFiles(0));
            QVERIFY(settings.setSaveFormat(LogManagerSettings::SaveFormatCsv));
            QCOMPARE(changed.count(), 1);
        }
        QCOMPARE(QSettings().value(QStringLiteral("LogManager/diskLoggingMaxFileSizeMB")).toInt(), 100);
        LogManagerSettings settings;
        QCOMPARE(settings.diskLoggingEnabled(), true);
        QCOMPARE(settings.diskLoggingMaxFileSizeMB(), 100);
        QCOMPARE(settings.diskLoggingMaxBackupFiles(), 0);
        QCOMPARE(settings.saveFormat(), int(LogManagerSettings::SaveFormatCsv));
    }

    void outOfRangeIsRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::newRow("0 MB") << "diskLoggingMaxFileSizeMB" << 0;
        QTest::newRow("101 MB") << "diskLoggingMaxFileSizeMB" << 101;
        QTest::newRow("21 backups") << "diskLoggingMaxBackupFiles" << 21;
        QTest::newRow("negative backups") << "diskLoggingMaxBackupFiles" << -1;
        QTest::newRow("unknown format") << "saveFormat" << 2;
    }

    void outOfRangeIsRefused()
    {
        QFETCH(QString, key);
        QFETCH(int, value);
        LogManagerSettings settings;
        const QVariant before = settings.property(key.toLatin1());
        const bool accepted = key == QLatin1String("saveFormat") ? settings.setSaveFormat(value)
                              : key == QLatin1String("diskLoggingMaxFileSizeMB")
                                  ? settings.setDiskLoggingMaxFileSizeMB(value)
                                  : settings.setDiskLoggingMaxBackupFiles(value);
        QVERIFY(!accepted);
        QCOMPARE(settings.property(key.toLatin1()), before);

        // A stored value out of range (edited file) falls back to the default.
        QSettings().setValue(QStringLiteral("LogManager/") + key, value);
        LogManagerSettings reloaded;
        QCOMPARE(reloaded.property(key.toLatin1()), before);
    }
};

OBK_REGISTER_TEST(LogManagerSettingsTest);

#include "LogManagerSettingsTest.moc"
