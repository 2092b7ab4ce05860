#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "Settings/LogManagerSettings.h"
#include "Settings/SettingsTestHelpers.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtTest/QTest>

// The "LogManager" settings group on the real INI file: what a fresh file
// gives, what a later run reads back, and what the limits keep out.
class LogManagerSettingsTest : public QObject
{
    Q_OBJECT

private:
    static LogManagerSettings *group() { return SettingsManager::instance()->logManagerSettings(); }

    static Fact *fact(const QString &key)
    {
        return group()->property(key.toLatin1().constData()).value<Fact *>();
    }

private slots:
    void initTestCase() { SettingsTestHelpers::useIniSettingsFile(); }

    void init()
    {
        SettingsTestHelpers::clearSettingsFile();
        SettingsTestHelpers::restartSettingsManager();
    }

    void defaults()
    {
        // QML reaches the group through the manager's property.
        QCOMPARE(SettingsManager::instance()->property("logManagerSettings").value<QObject *>(),
                 static_cast<QObject *>(group()));
        QCOMPARE(group()->diskLoggingEnabled()->rawValue(), QVariant(false));
        QCOMPARE(group()->diskLoggingMaxFileSizeMB()->rawValue(), QVariant(10u));
        QCOMPARE(group()->diskLoggingMaxBackupFiles()->rawValue(), QVariant(5u));
        QCOMPARE(group()->saveFormat()->rawValue(), QVariant(0u));
        QCOMPARE(group()->saveFormat()->enumStrings(), (QStringList{"Text (.txt)", "CSV (.csv)"}));
        // Each accessor keeps its fact.
        QCOMPARE(group()->diskLoggingEnabled(), group()->diskLoggingEnabled());
        QCOMPARE(group()->diskLoggingMaxFileSizeMB()->label(), QStringLiteral("Max File Size (MB)"));
    }

    void valuesPersistAcrossRestart()
    {
        group()->diskLoggingEnabled()->setRawValue(true);
        group()->diskLoggingMaxFileSizeMB()->setRawValue(100);
        group()->diskLoggingMaxBackupFiles()->setRawValue(0);
        group()->saveFormat()->setRawValue(1);
        // In the group's own section of the file.
        QCOMPARE(QSettings().value(QStringLiteral("LogManager/diskLoggingMaxFileSizeMB")).toUInt(), 100u);

        SettingsTestHelpers::restartSettingsManager();
        QCOMPARE(group()->diskLoggingEnabled()->rawValue(), QVariant(true));
        QCOMPARE(group()->diskLoggingMaxFileSizeMB()->rawValue(), QVariant(100u));
        QCOMPARE(group()->diskLoggingMaxBackupFiles()->rawValue(), QVariant(0u));
        QCOMPARE(group()->saveFormat()->rawValue(), QVariant(1u));
    }

    // Out-of-range input is refused where the user enters it, and a value
    // edited into the file is replaced by the default at the next start.
    void limits_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QVariant>("afterRestart");
        QTest::newRow("0 MB") << "diskLoggingMaxFileSizeMB" << "0" << false << QVariant(10u);
        QTest::newRow("1 MB") << "diskLoggingMaxFileSizeMB" << "1" << true << QVariant(1u);
        QTest::newRow("100 MB") << "diskLoggingMaxFileSizeMB" << "100" << true << QVariant(100u);
        QTest::newRow("101 MB") << "diskLoggingMaxFileSizeMB" << "101" << false << QVariant(10u);
        QTest::newRow("no backups") << "diskLoggingMaxBackupFiles" << "0" << true << QVariant(0u);
        QTest::newRow("20 backups") << "diskLoggingMaxBackupFiles" << "20" << true << QVariant(20u);
        QTest::newRow("21 backups") << "diskLoggingMaxBackupFiles" << "21" << false << QVariant(5u);
        QTest::newRow("CSV format") << "saveFormat" << "1" << true << QVariant(1u);
        QTest::newRow("unknown format") << "saveFormat" << "2" << false << QVariant(0u);
    }

    void limits()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QFETCH(QVariant, afterRestart);

        // A choice key is set from its list of choices, the others through validation.
        const QVariantList choices = fact(key)->enumValues();
        QCOMPARE(choices.isEmpty() ? fact(key)->validate(value, false).isEmpty() : choices.contains(value.toUInt()),
                 accepted);

        QSettings().setValue(QStringLiteral("LogManager/") + key, value);
        if (!accepted) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("Stored value out of bounds.*%1").arg(key)));
        }
        SettingsTestHelpers::restartSettingsManager();
        QCOMPARE(fact(key)->rawValue(), afterRestart);
        QCOMPARE(QSettings().value(QStringLiteral("LogManager/") + key).toUInt(), afterRestart.toUInt());
    }
};

OBK_REGISTER_TEST(LogManagerSettingsTest);

#include "LogManagerSettingsTest.moc"
