/*
 * Checks how graphics settings are taken from environment variables before a window exists: the
 * hex and flag parsers on their own, then their effect through prepareBeforeWindow. The
 * environment belongs to the whole process, so the variables involved are cleared before and after
 * each test and data row. Results are read back either from the QSG variables that the call sets
 * or from the exact warning it logs.
 */
#include "Utilities/Platform/GraphicsSetup.h"

#include "common/OBKTestMain.h"

#include <QtCore/QStandardPaths>
#include <QtTest/QtTest>

class GraphicsSetupTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void parseHexUInt_data();
    void parseHexUInt();
    void isEnvFlagOn_data();
    void isEnvFlagOn();
    void forcedAdapter_data();
    void forcedAdapter();
    void pipelineCache();
    void nullWindow();

private:
    // Holds both the OBK variables the tests set and the QSG ones they read back. A variable used
    // in a new test belongs here as well, or its value leaks into the tests that follow.
    static constexpr const char *kVariables[] = {"OBK_RHI_PIPELINE_CACHE", "OBK_FORCE_VIDEO_GPU", "OBK_RHI_DEBUG",
                                                 "OBK_HDR_OUTPUT", "OBK_TEST_FLAG", "QSG_RHI_PIPELINE_CACHE_LOAD",
                                                 "QSG_RHI_PIPELINE_CACHE_SAVE", "QSG_RHI_DEBUG_LAYER", "QSG_RHI_PROFILE"};
};

void GraphicsSetupTest::init()
{
    for (const char *name : kVariables) {
        qunsetenv(name);
    }
}

void GraphicsSetupTest::cleanup()
{
    // The same clearing again, so that the last test leaves nothing behind for other tests run in
    // this process.
    init();
}

void GraphicsSetupTest::parseHexUInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("value");

    QTest::newRow("plain") << "1a2b" << true << quint32(0x1a2b);
    QTest::newRow("0x prefix") << "0x1A2B" << true << quint32(0x1a2b);
    QTest::newRow("0X prefix") << "0Xff" << true << quint32(0xff);
    // Blanks are accepted around the number, tabs included, but not inside it, as the last row
    // shows.
    QTest::newRow("blanks around") << "  0x10 \t" << true << quint32(0x10);
    QTest::newRow("largest") << "ffffffff" << true << quint32(0xffffffff);
    QTest::newRow("zero") << "0" << true << quint32(0);
    QTest::newRow("empty") << "" << false << quint32(0);
    QTest::newRow("prefix only") << "0x" << false << quint32(0);
    QTest::newRow("blank only") << "   " << false << quint32(0);
    QTest::newRow("not hex") << "0xzz" << false << quint32(0);
    // One more than the largest value: 0xffffffff + 1 = 0x100000000, which needs a 33rd bit and
    // must be refused, not cut down to 0.
    QTest::newRow("33 bits") << "100000000" << false << quint32(0);
    QTest::newRow("negative") << "-1" << false << quint32(0);
    QTest::newRow("blank inside") << "0x1 2" << false << quint32(0);
}

void GraphicsSetupTest::parseHexUInt()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint32, value);

    quint32 parsed = 0;
    QCOMPARE(GraphicsSetup::parseHexUInt(text, parsed), ok);
    // The output is compared only on success; what a failed parse leaves in it is not laid down
    // here.
    if (ok) {
        QCOMPARE(parsed, value);
    }
}

void GraphicsSetupTest::isEnvFlagOn_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("on");

    QTest::newRow("unset") << false << QByteArray() << false;
    // Only the exact text "0" switches a flag off. Being set is otherwise enough, so an empty
    // value, "00", "false" and " 0" all count as on.
    QTest::newRow("empty is on") << true << QByteArray("") << true;
    QTest::newRow("0 is off") << true << QByteArray("0") << false;
    QTest::newRow("00 is on") << true << QByteArray("00") << true;
    QTest::newRow("1") << true << QByteArray("1") << true;
    QTest::newRow("false is on") << true << QByteArray("false") << true;
    QTest::newRow("blank 0 is on") << true << QByteArray(" 0") << true;
}

void GraphicsSetupTest::isEnvFlagOn()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(bool, on);

    // For the unset row nothing is done, because init() has already removed the variable.
    if (set) {
        qputenv("OBK_TEST_FLAG", value);
    }
    QCOMPARE(GraphicsSetup::isEnvFlagOn("OBK_TEST_FLAG"), on);
}

void GraphicsSetupTest::forcedAdapter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("warning");

    // The malformed warning repeats the value just as it was given, whereas the other one prints
    // the two parsed numbers.
    const QString malformed = QStringLiteral("OBK_FORCE_VIDEO_GPU malformed (expected hex 'low:high'): %1");
    const QString unavailable = QStringLiteral(
        "OBK_FORCE_VIDEO_GPU: Direct3D adapter selection is unavailable on this platform; ignoring LUID low=0x%1 high=0x%2");
    QTest::newRow("plain") << QByteArray("1a:2") << unavailable.arg("1a", "2");
    // The numbers are printed afresh in lower-case hex without prefix or leading zeros: " 0X1A "
    // becomes 1a and " 0x0002 " becomes 2.
    QTest::newRow("prefixes, mixed case and blanks") << QByteArray(" 0X1A : 0x0002 ") << unavailable.arg("1a", "2");
    QTest::newRow("one part") << QByteArray("1a2") << malformed.arg("1a2");
    QTest::newRow("three parts") << QByteArray("1:2:3") << malformed.arg("1:2:3");
    QTest::newRow("empty part") << QByteArray("1:") << malformed.arg("1:");
    QTest::newRow("not hex") << QByteArray("1:xyz") << malformed.arg("1:xyz");
}

void GraphicsSetupTest::forcedAdapter()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, warning);

    qputenv("OBK_FORCE_VIDEO_GPU", value);
    // Chosen before any window exists, with the other graphics choices.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // The expected warning has to be announced before this call. QtTest fails the test if the
    // announced message does not come, so this line is the actual check.
    GraphicsSetup::prepareBeforeWindow();
}

void GraphicsSetupTest::pipelineCache()
{
    const QString file = QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                         + QStringLiteral("/obk_rhi_pipeline.cache");
    // A file left by an earlier run would make the first start below look like a later one and set
    // the load variable.
    QFile::remove(file);

    // First start: the cache is only saved.
    GraphicsSetup::prepareBeforeWindow();
    QCOMPARE(qEnvironmentVariable("QSG_RHI_PIPELINE_CACHE_SAVE"), file);
    QVERIFY(!qEnvironmentVariableIsSet("QSG_RHI_PIPELINE_CACHE_LOAD"));
    QVERIFY(!qEnvironmentVariableIsSet("QSG_RHI_DEBUG_LAYER"));

    // A later start loads what the first one wrote.
    QFile written(file);
    // An empty file will do: the load variable depends on the file being there, not on its
    // content.
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.close();
    // Clears the variables set by the first call, so that the values compared next can only come
    // from the second.
    init();
    GraphicsSetup::prepareBeforeWindow();
    QCOMPARE(qEnvironmentVariable("QSG_RHI_PIPELINE_CACHE_LOAD"), file);
    QCOMPARE(qEnvironmentVariable("QSG_RHI_PIPELINE_CACHE_SAVE"), file);

    // Switched off: neither.
    init();
    qputenv("OBK_RHI_PIPELINE_CACHE", "0");
    GraphicsSetup::prepareBeforeWindow();
    QVERIFY(!qEnvironmentVariableIsSet("QSG_RHI_PIPELINE_CACHE_LOAD"));
    QVERIFY(!qEnvironmentVariableIsSet("QSG_RHI_PIPELINE_CACHE_SAVE"));

    // Debugging on, even with an empty value.
    init();
    qputenv("OBK_RHI_DEBUG", "");
    GraphicsSetup::prepareBeforeWindow();
    QCOMPARE(qgetenv("QSG_RHI_DEBUG_LAYER"), QByteArray("1"));
    QCOMPARE(qgetenv("QSG_RHI_PROFILE"), QByteArray("1"));
    QFile::remove(file);
}

void GraphicsSetupTest::nullWindow()
{
    QTest::ignoreMessage(QtWarningMsg, "configureMainWindow: null window");
    GraphicsSetup::configureMainWindow(nullptr);
}

OBK_REGISTER_TEST(GraphicsSetupTest);
#include "GraphicsSetupTest.moc"
