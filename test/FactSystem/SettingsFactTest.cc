/*
 * Makes saving a setting fail in two ways and counts what the operator sees. The INI root is
 * pointed at a blocked folder, then a writable one, then the blocked one again, while one
 * SettingsFact is changed after each move. Each failed save logs a warning, but the operator's
 * message appears once per run of failures.
 */
#include "FactSystem/FactMetaData.h"
#include "FactSystem/SettingsFact.h"

#include "common/AppMessageRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <unistd.h>

// A setting whose save fails: the operator is told once, until a save works again.
class SettingsFactTest : public QObject
{
    Q_OBJECT

private:
    // Where the INI file of this test lives below `configDir`.
    static QString settingsFile(const QString &configDir)
    {
        return QDir(configDir).filePath(QStringLiteral("Tollmark/OBKSettingsFactTest.ini"));
    }

    static void useConfigDir(const QString &configDir)
    {
        // QSettings applies a new path to objects created afterwards, not to those already open.
        // Switching folders between two saves works here because the later save goes to the new
        // path.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir);
    }

private slots:
    void initTestCase()
    {
        // These two names make up the "Tollmark/OBKSettingsFactTest.ini" that settingsFile()
        // rebuilds, so they must change together with it.
        QCoreApplication::setOrganizationName(QStringLiteral("Tollmark"));
        QCoreApplication::setApplicationName(QStringLiteral("OBKSettingsFactTest"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
    }

    // Runs after a failed case as well, so that the process does not keep a path into a temporary
    // folder that is gone.
    void cleanup() { useConfigDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)); }

    void failedSaveIsToldOnce_data()
    {
        QTest::addColumn<QString>("blockage");
        QTest::newRow("folder cannot be made") << QStringLiteral("folder is a file");
        QTest::newRow("read-only file") << QStringLiteral("read-only");
    }

    void failedSaveIsToldOnce()
    {
        QFETCH(QString, blockage);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString blocked = root.filePath(QStringLiteral("blocked"));
        const QString file = settingsFile(blocked);
        if (blockage == QLatin1String("folder is a file")) {
            // The root exists, but a plain file takes the name of the "Tollmark" folder, so the
            // folder for the INI file cannot be created.
            QDir().mkpath(blocked);
            QFile folder(QFileInfo(file).path());
            QVERIFY(folder.open(QIODevice::WriteOnly));
        } else {
            if (::geteuid() == 0) {
                QSKIP("the superuser writes read-only files");
            }
            QDir().mkpath(QFileInfo(file).path());
            QFile ini(file);
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.close();
            QVERIFY(ini.setPermissions(QFile::ReadOwner));
            // The folder loses its write permission too: in a writable folder a read-only file can
            // still be replaced by a new one.
            QVERIFY(QFile(QFileInfo(file).path()).setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }

        const QString writable = root.filePath(QStringLiteral("writable"));
        useConfigDir(blocked);
        auto *metaData = new FactMetaData(FactMetaData::valueTypeUint32, QStringLiteral("speed"));
        metaData->setRawDefaultValue(1u);
        SettingsFact fact(QStringLiteral("Group"), metaData);
        // Ties the heap-allocated metadata to the fact on the stack, which deletes it at the end
        // of the case.
        metaData->setParent(&fact);

        AppMessageRecorder recorder;
        const QRegularExpression logged(QStringLiteral("^Could not save setting \"Group\" \"speed\""));
        // One call covers one message, and an expected message that does not come fails the test.
        // Two calls therefore demand a log line for both failed saves, 2 and 3, while the recorder
        // below holds a single text.
        QTest::ignoreMessage(QtWarningMsg, logged);
        QTest::ignoreMessage(QtWarningMsg, logged);
        fact.setRawValue(2u);
        fact.setRawValue(3u);
        QCOMPARE(recorder.texts().size(), 1);
        QVERIFY2(recorder.texts().first().contains(file), qPrintable(recorder.texts().first()));
        QCOMPARE(recorder.messages().first().title, QStringLiteral("Settings not saved"));

        // A save that works clears the state; the next failure is told again.
        useConfigDir(writable);
        fact.setRawValue(4u);
        QCOMPARE(QSettings().value(QStringLiteral("Group/speed")).toUInt(), 4u);
        QCOMPARE(recorder.texts().size(), 1);
        useConfigDir(blocked);
        QTest::ignoreMessage(QtWarningMsg, logged);
        fact.setRawValue(5u);
        QCOMPARE(recorder.texts().size(), 2);

        // Gives the owner write access again, without which the temporary folder could not delete
        // the INI file in it.
        QFile(QFileInfo(file).path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

OBK_REGISTER_TEST(SettingsFactTest);
#include "SettingsFactTest.moc"
