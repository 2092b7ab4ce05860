/*
 * Pins down two answers of the tile cache: the path of its database file and the number of bytes
 * the maps may keep in memory. The first test plants folders under the generic cache location,
 * then asks for the paths, which is what sets off the clean-up and the message to the operator. A
 * presenter installed in initTestCase catches that message in _messages. The data-driven test
 * feeds pairs of parameter and setting and compares the resulting byte count.
 */
#include "common/OBKTestMain.h"

#include "FactSystem/Fact.h"
#include "MapEngine/QGeoFileTileCacheOBK.h"
#include "Settings/MapsSettings.h"
#include "Settings/SettingsManager.h"
#include "Utilities/OBKAppMessages.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

// Where the tile cache lives and how much decoded memory the maps may hold. The folders are
// chosen once per process, so the old caches are laid out before anything asks.
class QGeoFileTileCacheOBKTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void oldCachesAreRemovedAndTheOperatorTold();
    void memoryCacheBytes_data();
    void memoryCacheBytes();

private:
    // Creates the missing parent folders, then a file of one byte. It returns false if a step
    // fails, because a folder that was never there would let the later removal checks pass for
    // nothing.
    static bool makeFile(const QString &path);

    QStringList _messages;
    // The presenter found at the start. It has to be put back because the replacement captures
    // this and appends to _messages.
    OBKAppMessages::Presenter _previous;
    QTemporaryDir _outside;
};

bool QGeoFileTileCacheOBKTest::makeFile(const QString &path)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

void QGeoFileTileCacheOBKTest::initTestCase()
{
    SettingsManager::instance()->init();
    _previous = OBKAppMessages::setPresenter(
        [this](OBKAppMessages::Kind, const QString &message, const QString &) { _messages.append(message); });
}

void QGeoFileTileCacheOBKTest::cleanupTestCase()
{
    OBKAppMessages::setPresenter(_previous);
}

void QGeoFileTileCacheOBKTest::oldCachesAreRemovedAndTheOperatorTold()
{
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QVERIFY(makeFile(generic + QStringLiteral("/OBKMapCache55/a/b/tile")));
    // A hidden entry is planted because a folder listing skips such entries unless asked, and a
    // folder with something left in it cannot be removed.
    QVERIFY(makeFile(generic + QStringLiteral("/OBKMapCache300/.hidden")));
    // A link in an old cache leads out of it: the link goes, what it points at stays.
    QVERIFY(makeFile(_outside.filePath(QStringLiteral("keep/me"))));
    QVERIFY(QFile::link(_outside.filePath(QStringLiteral("keep")), generic + QStringLiteral("/OBKMapCache300/link")));
    // 54 stays while 55 and 300 go, so a number after the name is not enough to have a folder
    // removed.
    QVERIFY(makeFile(generic + QStringLiteral("/OBKMapCache54/kept")));

    const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/OBKMapCache");
    QCOMPARE(QGeoFileTileCacheOBK::databaseFilePath(), root + QStringLiteral("/obkMapCache.db"));
    QCOMPARE(QGeoFileTileCacheOBK::cacheRootDirectory(), root);
    QVERIFY(QDir(root).exists());
    QVERIFY(!QDir(generic + QStringLiteral("/OBKMapCache55")).exists());
    QVERIFY(!QDir(generic + QStringLiteral("/OBKMapCache300")).exists());
    QVERIFY(QFile::exists(_outside.filePath(QStringLiteral("keep/me"))));
    QVERIFY(QFile::exists(generic + QStringLiteral("/OBKMapCache54/kept")));
    QCOMPARE(_messages, QStringList{QStringLiteral("The Offline Map Cache database has been upgraded. Your old map cache "
                                                   "sets have been reset.")});

    // Chosen once: a later old cache is neither looked for nor announced.
    QVERIFY(makeFile(generic + QStringLiteral("/OBKMapCache100/tile")));
    QCOMPARE(QGeoFileTileCacheOBK::databaseFilePath(), root + QStringLiteral("/obkMapCache.db"));
    QCOMPARE(_messages.size(), 1);
}

void QGeoFileTileCacheOBKTest::memoryCacheBytes_data()
{
    QTest::addColumn<QVariant>("parameter");
    QTest::addColumn<int>("settingMegabytes");
    QTest::addColumn<quint32>("bytes");
    // An invalid QVariant stands for no parameter; 128 * 1048576 gives 134217728.
    QTest::newRow("setting's default") << QVariant() << 128 << quint32(128u * 1048576u);
    QTest::newRow("parameter in bytes") << QVariant(QStringLiteral("8388608")) << 128 << quint32(8388608u);
    QTest::newRow("parameter 0: the setting") << QVariant(QStringLiteral("0")) << 64 << quint32(64u * 1048576u);
    // The whole text has to be a number: 12MB is not read as 12, so the setting's 64 gives
    // 67108864.
    QTest::newRow("parameter not a number: the setting") << QVariant(QStringLiteral("12MB")) << 64 << quint32(64u * 1048576u);
    QTest::newRow("parameter below 1 MiB") << QVariant(QStringLiteral("5000")) << 128 << quint32(1048576u);
    // 4000000000 still fits in 32 bits, so this row meets the upper limit of 1073741824 and not an
    // overflow.
    QTest::newRow("parameter above 1 GiB") << QVariant(QStringLiteral("4000000000")) << 128 << quint32(1073741824u);
    QTest::newRow("setting 1024 MB") << QVariant() << 1024 << quint32(1073741824u);
    QTest::newRow("setting 1 MB") << QVariant() << 1 << quint32(1048576u);
}

void QGeoFileTileCacheOBKTest::memoryCacheBytes()
{
    QFETCH(QVariant, parameter);
    QFETCH(int, settingMegabytes);
    QFETCH(quint32, bytes);
    Fact *setting = SettingsManager::instance()->mapsSettings()->maxCacheMemorySize();
    // The setting is shared by the whole process, so the row puts back the value it found.
    const QVariant before = setting->rawValue();
    setting->setRawValue(settingMegabytes);
    QCOMPARE(QGeoFileTileCacheOBK::memoryCacheBytes(parameter), bytes);
    setting->setRawValue(before);
}

OBK_REGISTER_TEST(QGeoFileTileCacheOBKTest);
#include "QGeoFileTileCacheOBKTest.moc"
