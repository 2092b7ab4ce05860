#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"
#include "common/OrbiskProcess.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

#include <memory>

// The real program in a real X server: where its main window opens on a
// first start and after a stored state. Screenshots of each run are kept in
// the build tree (test/artefacts) for a person to look at; the checks are on
// geometry and settings keys only.
class MainWindowXvfbTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartIsCentredAndLimitedToTheScreen_data();
    void firstStartIsCentredAndLimitedToTheScreen();
    void storedStateReopensThere();

private:
    struct Display
    {
        Display() = default;
        Display(Display &&) = default;
        ~Display()
        {
            if (server) {
                server->terminate();
                server->waitForFinished(OrbiskProcess::kTimeoutMs);
            }
        }
        std::unique_ptr<QProcess> server;
        QString name;
    };

    static Display startXvfb(const QSize &size, int dpi);
    // The main window's geometry as the X server has it; empty until mapped.
    static QRect windowGeometry(const QString &display);
    // Shoots the screen once the program has drawn on it; reads the program's output meanwhile.
    static void screenshot(OrbiskProcess &orbisk, const QString &display, const QString &name);
    // Starts the program on the display and waits until its window is mapped.
    static bool startOn(OrbiskProcess &orbisk, const QString &display, QRect *geometry);
    static QStringList fontWarnings(const QString &output);

    static constexpr char kTitle[] = "Orbisk - Brakka Mod";
};

void MainWindowXvfbTest::initTestCase()
{
    for (const char *tool : {"Xvfb", "xwininfo", "import", "identify"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            QFAIL(qPrintable(QStringLiteral("%1 is missing: scripts/setup.sh installs it").arg(QLatin1String(tool))));
        }
    }
    QDir().mkpath(QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts"));
}

MainWindowXvfbTest::Display MainWindowXvfbTest::startXvfb(const QSize &size, int dpi)
{
    Display display;
    display.server = std::make_unique<QProcess>();
    // The server picks a free display itself and writes its number to us.
    display.server->start(QStringLiteral("Xvfb"),
                          {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                           QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), QStringLiteral("-dpi"),
                           QString::number(dpi)});
    QString error;
    const QByteArray number = OBKTest::waitForPeerLine(*display.server, {}, OBKTest::peerStartMs, &error);
    if (!number.isEmpty()) {
        display.name = QLatin1Char(':') + QString::fromLatin1(number);
    } else {
        qWarning() << "Xvfb did not start:" << error;
    }
    return display;
}

QRect MainWindowXvfbTest::windowGeometry(const QString &display)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-name"), QLatin1String(kTitle)});
    if (!xwininfo.waitForFinished(OrbiskProcess::kTimeoutMs) || xwininfo.exitCode() != 0) {
        return {};
    }
    const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    if (!out.contains(QLatin1String("Map State: IsViewable"))) {
        return {};
    }
    const auto number = [&out](const char *label) {
        const QRegularExpression pattern(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return pattern.match(out).captured(1).toInt();
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
}

void MainWindowXvfbTest::screenshot(OrbiskProcess &orbisk, const QString &display, const QString &name)
{
    const QString file = QStringLiteral(OBK_TEST_BINARY_DIR "/artefacts/") + name + QStringLiteral(".png");
    // A window is mapped before its first frame is drawn: shoot again until the
    // screen is no longer all black, or give up and keep the last picture.
    QDeadlineTimer deadline(OrbiskProcess::kTimeoutMs);
    do {
        QProcess import;
        import.start(QStringLiteral("import"),
                     {QStringLiteral("-display"), display, QStringLiteral("-window"), QStringLiteral("root"), file});
        if (!import.waitForFinished(OrbiskProcess::kTimeoutMs) || import.exitCode() != 0) {
            qWarning() << "screenshot failed:" << import.readAllStandardError();
            return;
        }
        QProcess identify;
        identify.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%[max]"), file});
        if (identify.waitForFinished(OrbiskProcess::kTimeoutMs) && identify.readAllStandardOutput().trimmed() != "0") {
            return;
        }
        // Between shots the program's output is read: left in the pipe it would fill it and stop
        // the program at its next write, before it draws. The pause leaves the slow program (a
        // sanitized one on a busy machine) the processor the shots would take.
        orbisk.waitForOutput(QStringLiteral("\x01never\x01"), 500);
    } while (!deadline.hasExpired());
}

bool MainWindowXvfbTest::startOn(OrbiskProcess &orbisk, const QString &display, QRect *geometry)
{
    orbisk.setEnvironmentVariable(QStringLiteral("DISPLAY"), display);
    orbisk.setEnvironmentVariable(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!OBKTest::xServerQuickBackend().isEmpty()) {
        // Where the window opens does not depend on how it is drawn.
        orbisk.setEnvironmentVariable(QStringLiteral("QT_QUICK_BACKEND"), OBKTest::xServerQuickBackend());
    }
    if (!orbisk.start({QStringLiteral("--allow-multiple"), QStringLiteral("--logging:Main,API.OBKApplication")})) {
        return false;
    }
    if (!orbisk.waitForOutput(QStringLiteral("Starting application event loop"))) {
        return false;
    }
    QDeadlineTimer deadline(OrbiskProcess::kTimeoutMs);
    while (!deadline.hasExpired()) {
        *geometry = windowGeometry(display);
        if (geometry->isValid()) {
            return true;
        }
        // The X server tells no outside client when a window maps: ask it again
        // after at most 100 ms of the program's output, within the bound above.
        orbisk.waitForOutput(QStringLiteral("\x01never\x01"), 100);
    }
    return false;
}

QStringList MainWindowXvfbTest::fontWarnings(const QString &output)
{
    return output.split(QLatin1Char('\n')).filter(QRegularExpression(
        QStringLiteral("(Warning|Critical):.*font|Could not load.*font"), QRegularExpression::CaseInsensitiveOption));
}

void MainWindowXvfbTest::firstStartIsCentredAndLimitedToTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("size"); // 250 × 150 mm at the dpi, limited to the screen

    QTest::newRow("roomy screen") << QSize(1600, 1200) << 96 << QSize(945, 567);
    QTest::newRow("narrow screen") << QSize(800, 1000) << 96 << QSize(800, 567);
    QTest::newRow("small screen") << QSize(800, 500) << 96 << QSize(800, 500);
}

void MainWindowXvfbTest::firstStartIsCentredAndLimitedToTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(int, dpi);
    QFETCH(QSize, size);

    const Display display = startXvfb(screen, dpi);
    QVERIFY(!display.name.isEmpty());
    const OrbiskProcess::Home home;
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("qLocaleLanguage"), 75);
    }
    OrbiskProcess orbisk(home);
    QRect geometry;
    const bool started = startOn(orbisk, display.name, &geometry);
    screenshot(orbisk, display.name, QStringLiteral("mainwindow-first-start-%1x%2-%3dpi").arg(screen.width()).arg(screen.height()).arg(dpi));
    QVERIFY2(orbisk.quit() && started, qPrintable(orbisk.endReport()));

    // The X server rounds the screen's millimetres, so the density is off by a pixel or two.
    QVERIFY2(qAbs(geometry.width() - size.width()) <= 3 && qAbs(geometry.height() - size.height()) <= 3,
             qPrintable(QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height())));
    QVERIFY2(qAbs(geometry.x() - (screen.width() - geometry.width()) / 2) <= 1, qPrintable(QString::number(geometry.x())));
    QVERIFY2(qAbs(geometry.y() - (screen.height() - geometry.height()) / 2) <= 1, qPrintable(QString::number(geometry.y())));
    const QStringList warnings = fontWarnings(orbisk.output());
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
}

void MainWindowXvfbTest::storedStateReopensThere()
{
    const Display display = startXvfb(QSize(1280, 1024), 96);
    QVERIFY(!display.name.isEmpty());
    const OrbiskProcess::Home home;
    const QRect stored(120, 90, 900, 600);
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("SettingsVersion"), 9);
        settings.setValue(QStringLiteral("qLocaleLanguage"), 75);
        settings.setValue(QStringLiteral("firstRunPromptIdsShown"), QStringLiteral("3"));
        settings.beginGroup(QStringLiteral("MainWindowState"));
        settings.setValue(QStringLiteral("x"), stored.x());
        settings.setValue(QStringLiteral("y"), stored.y());
        settings.setValue(QStringLiteral("width"), stored.width());
        settings.setValue(QStringLiteral("height"), stored.height());
        settings.setValue(QStringLiteral("visibility"), 2);
    }
    OrbiskProcess orbisk(home);
    QRect geometry;
    const bool started = startOn(orbisk, display.name, &geometry);
    screenshot(orbisk, display.name, QStringLiteral("mainwindow-stored-state"));
    QVERIFY2(orbisk.quit() && started, qPrintable(orbisk.endReport()));
    QCOMPARE(geometry, stored);

    // What the run left in the settings file is the same windowed state.
    QSettings settings(home.settingsFile(), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("MainWindowState"));
    QCOMPARE(QRect(settings.value(QStringLiteral("x")).toInt(), settings.value(QStringLiteral("y")).toInt(),
                   settings.value(QStringLiteral("width")).toInt(), settings.value(QStringLiteral("height")).toInt()),
             stored);
    QCOMPARE(settings.value(QStringLiteral("visibility")).toInt(), 2);
}

OBK_REGISTER_TEST(MainWindowXvfbTest);
#include "MainWindowXvfbTest.moc"
