#include "AnalyzeView/MAVLinkConsole/MAVLinkConsoleController.h"
#include "QmlControls/OBKPalette.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QtTest>

// The console's screen laid out from the shell's output, its command history and HTML, and the
// shell of the scripted vehicle over SERIAL_CONTROL.
class MAVLinkConsoleControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void layout_data();
    void layout();
    void keepsTheNewestRows();
    void history();
    void html_data();
    void html();
    void shellOverTheVehicle();
    void unansweredCommand_data();
    void unansweredCommand();

private:
    std::unique_ptr<PeerVehicleFixture> _vehicle;
};

namespace {

constexpr uint8_t kShell = 10;

void feed(MAVLinkConsoleController &console, const QList<QByteArray> &pieces)
{
    for (const QByteArray &piece : pieces) {
        console._receiveData(kShell, 0, 0, 0, piece);
    }
}

} // namespace

void MAVLinkConsoleControllerTest::cleanup()
{
    if (_vehicle) {
        OBKTest::setActiveVehicleNow(nullptr);
        _vehicle.reset();
    }
}

void MAVLinkConsoleControllerTest::layout_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("a line over two messages") << QList<QByteArray>{"abc", "def\n", "x"} << QStringList{"abcdef", "x"};
    // The first cursor home only marks the row; the next returns there, and erase empties from it.
    QTest::newRow("home and erase display") << QList<QByteArray>{"a\n", "\x1b[H", "b\nc\n", "\x1b[H\x1b[2J", "d"}
                                            << QStringList{"a", "d", "", ""};
    // Erase to end of line at position 2 of a line written from column 2 cuts at column 4.
    QTest::newRow("erase to end of line") << QList<QByteArray>{"\x1b[H", "123456789", "\x1b[H", "xy", "ab\x1b[K"}
                                          << QStringList{"xyab"};
    QTest::newRow("escape held until the rest arrives") << QList<QByteArray>{"abc\x1b", "[", "2", "J\n"}
                                                        << QStringList{"abc", ""};
    // A broken escape inside a whole line is shown as it came, and the layout goes on.
    QTest::newRow("broken escapes are printed") << QList<QByteArray>{"a\x1b" "b\n", "c\x1b[\n", "d\x1b[2\n", "e\n"}
                                                << QStringList{"a\x1b" "b", "c\x1b[", "d\x1b[2", "e", ""};
    QTest::newRow("other devices") << QList<QByteArray>{} << QStringList{};
}

void MAVLinkConsoleControllerTest::layout()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, rows);
    MAVLinkConsoleController console;
    console._receiveData(kShell + 1, 0, 0, 0, "not the shell\n");
    feed(console, pieces);
    QCOMPARE(console.stringList(), rows);
}

void MAVLinkConsoleControllerTest::keepsTheNewestRows()
{
    MAVLinkConsoleController console;
    feed(console, {"\x1b[H"});
    for (int i = 0; i < 600; ++i) {
        feed(console, {QByteArray::number(i) + '\n'});
    }
    QCOMPARE(console.rowCount(), MAVLinkConsoleController::kMaxRows);
    QCOMPARE(console.stringList().at(498), QStringLiteral("599"));
    QCOMPARE(console.stringList().at(499), QString());
    // The home row went with the oldest rows; the next one marked moves up with them.
    feed(console, {"\x1b[Hz\n", "\x1b[Hy"});
    QCOMPARE(console.stringList().at(498), QStringLiteral("y"));
    QCOMPARE(console.stringList().at(499), QString());
}

void MAVLinkConsoleControllerTest::history()
{
    MAVLinkConsoleController console;
    console.sendCommand("ls");
    console.sendCommand("ls");
    console.sendCommand("ls\nps");
    console.sendCommand("");
    QCOMPARE(console.historyUp("typed"), QStringLiteral("ps"));
    QCOMPARE(console.historyUp("ps"), QStringLiteral("ls"));
    QCOMPARE(console.historyUp("ls"), QStringLiteral("ls"));
    QCOMPARE(console.historyDown("ls"), QStringLiteral("ps"));
    QCOMPARE(console.historyDown("ps"), QString());
    QCOMPARE(console.historyDown("typed"), QStringLiteral("typed"));

    // A paste sends its whole lines after what was typed and gives back the unfinished rest.
    QGuiApplication::clipboard()->setText(QStringLiteral("top\nfree\npar"));
    QCOMPARE(console.handleClipboard(QStringLiteral("ls ")), QStringLiteral("par"));
    QCOMPARE(console.historyUp(QString()), QStringLiteral("free"));
    QCOMPARE(console.historyUp(QString()), QStringLiteral("ls top"));

    MAVLinkConsoleController full;
    for (int i = 0; i <= MAVLinkConsoleController::kMaxHistory; ++i) {
        full.sendCommand(QStringLiteral("c%1").arg(i));
    }
    QCOMPARE(full.historyUp(QString()), QStringLiteral("c100"));
    QString oldest;
    for (int i = 0; i < 200; ++i) {
        oldest = full.historyUp(oldest);
    }
    QCOMPARE(oldest, QStringLiteral("c1"));
}

void MAVLinkConsoleControllerTest::html_data()
{
    const OBKPalette palette;
    const QString orange = palette.colorOrange().name().toLower();
    const QString red = palette.colorRed().name().toLower();
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("html");
    QTest::newRow("warning") << QByteArray("WARN foo") << QStringLiteral("<font color=\"%1\">WARN</font>&nbsp;foo").arg(orange);
    QTest::newRow("error") << QByteArray("ERROR bar") << QStringLiteral("<font color=\"%1\">ERROR</font>&nbsp;bar").arg(red);
    QTest::newRow("indented warning") << QByteArray(" WARN") << QStringLiteral("&nbsp;WARN");
    QTest::newRow("markup is text") << QByteArray("<b>&\"x\"\ty") << QStringLiteral("&lt;b&gt;&amp;&quot;x&quot;&nbsp;&nbsp;&nbsp;&nbsp;y");
}

void MAVLinkConsoleControllerTest::html()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, html);
    MAVLinkConsoleController console;
    QCOMPARE(console.text(), QString());
    feed(console, {"first\n", line + '\n'});
    QCOMPARE(console.text(), QStringLiteral("first<br>") + html + QStringLiteral("<br>"));
}

void MAVLinkConsoleControllerTest::shellOverTheVehicle()
{
    _vehicle = std::make_unique<PeerVehicleFixture>();
    // Apart, so that a swap of the vehicle's ids shows.
    _vehicle->setVehicleId(37);
    _vehicle->setComponentId(191);
    QString error;
    QVERIFY2(_vehicle->start(QJsonObject(), &error), qPrintable(error));
    OBKTest::setActiveVehicleNow(_vehicle->vehicle());
    MAVLinkConsoleController console;

    // 149 characters and the newline: three messages of 70, 70 and 10 bytes to the shell.
    console.sendCommand(QString(149, QLatin1Char('x')));
    const QList<QJsonObject> sent = _vehicle->fieldsAtPeer(QStringLiteral("SERIAL_CONTROL"));
    QCOMPARE(sent.size(), 3);
    QList<int> counts;
    for (const QJsonObject &fields : sent) {
        counts.append(fields.value("count").toInt());
        QCOMPARE(fields.value("device").toInt(), 10);
        QCOMPARE(fields.value("flags").toInt(), 22);
        QCOMPARE(fields.value("target_system").toInt(), 37);
        QCOMPARE(fields.value("target_component").toInt(), 191);
    }
    QCOMPARE(counts, QList<int>({70, 70, 10}));

    // The shell's echo, its warning and its prompt come back.
    console.sendCommand(QStringLiteral("warn foo"));
    const OBKPalette palette;
    const QString warning = QStringLiteral("<font color=\"%1\">WARN</font>&nbsp;foo").arg(palette.colorOrange().name().toLower());
    QTRY_VERIFY_WITH_TIMEOUT(console.text().contains(warning), OBKTest::peerStartMs);
    // The echo follows the prompt it answers.
    QVERIFY(console.stringList().contains(QStringLiteral("nsh> warn foo")));

    // A clear whose erase arrives in two messages: the escape waits for its rest, and the prompt
    // follows on the home row.
    console.sendCommand(QStringLiteral("clear"));
    QTRY_VERIFY_WITH_TIMEOUT(console.stringList().contains(QStringLiteral("nsh> clear")), OBKTest::peerStartMs);
    QTRY_COMPARE_WITH_TIMEOUT(console.stringList().last(), QStringLiteral("nsh> "), OBKTest::peerStartMs);
    QVERIFY(!console.stringList().join(QString()).contains(QLatin1Char('\x1b')));
}

void MAVLinkConsoleControllerTest::unansweredCommand_data()
{
    QTest::addColumn<bool>("hasShell");
    QTest::newRow("vehicle without a shell") << false;
    QTest::newRow("shell answers") << true;
}

void MAVLinkConsoleControllerTest::unansweredCommand()
{
    // The screen shows only what the shell sends: a vehicle without one must not leave the
    // operator's commands to vanish without a word.
    QFETCH(bool, hasShell);
    _vehicle = std::make_unique<PeerVehicleFixture>();
    QString error;
    QVERIFY2(_vehicle->start(hasShell ? QJsonObject() : QJsonObject{{"shell", false}}, &error), qPrintable(error));
    OBKTest::setActiveVehicleNow(_vehicle->vehicle());
    MAVLinkConsoleController console;
    QSignalSpy silent(&console, &MAVLinkConsoleController::shellSilentChanged);

    console.sendCommand(QStringLiteral("help"));
    QCOMPARE(_vehicle->fieldsAtPeer(QStringLiteral("SERIAL_CONTROL")).size(), 1);
    QVERIFY(_vehicle->flushFromPeer());
    if (hasShell) {
        QTRY_VERIFY_WITH_TIMEOUT(console.stringList().contains(QStringLiteral("help")), OBKTest::peerStartMs);
    }
    _vehicle->advance(MAVLinkConsoleController::kShellAnswerMsecs - 1);
    QVERIFY(!console.shellSilent());
    // A second command does not put off the notice: the first is still unanswered.
    console.sendCommand(QStringLiteral("ver"));
    QVERIFY(_vehicle->flushFromPeer());
    _vehicle->advance(1);
    QCOMPARE(console.shellSilent(), !hasShell);
    QCOMPARE(silent.size(), hasShell ? 0 : 1);
    if (hasShell) {
        return;
    }

    // Whatever the shell says later ends the notice.
    console._receiveData(kShell, 0, 0, 0, QByteArrayLiteral("nsh> "));
    QVERIFY(!console.shellSilent());
    QCOMPARE(silent.size(), 2);
}

OBK_REGISTER_TEST(MAVLinkConsoleControllerTest);
#include "MAVLinkConsoleControllerTest.moc"
