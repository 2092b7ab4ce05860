/*
 * Runs short recordings into a temporary directory and checks the .ass subtitle file that
 * SubtitleWriter leaves beside them. Time passes when a test advances its clock, and one second of
 * recording with a vehicle present is expected to give a block of seven Dialogue lines: names and
 * values for three columns, then one more line. Three of the tests hand the writer their own facts
 * and vehicle check; the last keeps the writer's own sources and compares the subtitle names with
 * the saved telemetry bar. The reading helpers depend on that fixed line order.
 */
#include "VideoManager/SubtitleWriter.h"

#include "FactSystem/Fact.h"
#include "FactSystem/FactMetaData.h"
#include "QmlControls/HorizontalFactValueGrid.h"
#include "QmlControls/InstrumentValueData.h"
#include "QmlControls/QmlObjectListModel.h"
#include "Utilities/Time/OBKClockScope.h"
#include "Utilities/Time/OBKManualClock.h"
#include "Vehicle/PeerVehicleFixture.h"
#include "common/OBKTestHelpers.h"
#include "common/OBKTestMain.h"

#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

// The telemetry subtitle file beside a recording, driven by a manual clock.
class SubtitleWriterTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs this slot with layoutPerRecording by its _data suffix and runs that test once
    // for each row.
    void layoutPerRecording_data();
    void layoutPerRecording();
    void blocksFollowTheRecordingClock();
    void removedVehicleDoesNoHarm();
    void followsSavedTelemetryBarLayout();

private:
    // A "vehicle" owning `count` facts with units and one decimal.
    static QObject *vehicleWithFacts(int count, QList<Fact *> &facts);
    static QStringList dialogues(const QString &path);
    // The names of the first block, column after column.
    static QStringList firstBlockNames(const QString &path);
};

// The vehicle is the parent of the facts and a fact is the parent of its metadata, so deleting the
// returned object deletes them all. The caller owns it, and the pointers added to facts dangle
// once it is gone.
QObject *SubtitleWriterTest::vehicleWithFacts(int count, QList<Fact *> &facts)
{
    auto *vehicle = new QObject;
    for (int index = 0; index < count; ++index) {
        auto *fact = new Fact(0, QStringLiteral("f%1").arg(index), FactMetaData::valueTypeDouble, vehicle);
        auto *meta = new FactMetaData(FactMetaData::valueTypeDouble, fact->name(), fact);
        meta->setShortDescription(QStringLiteral("F%1").arg(index));
        meta->setRawUnits(QStringLiteral("m"));
        meta->setDecimalPlaces(1);
        fact->setMetaData(meta);
        // Fact 0 holds 0.25, exactly halfway between two values of one decimal, which is why the
        // layout test accepts either 0.2 or 0.3.
        fact->setRawValue(index + 0.25);
        facts.append(fact);
    }
    return vehicle;
}

QStringList SubtitleWriterTest::dialogues(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty list, so the failure shows up in the caller's
    // check of the line count.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Dialogue:"))) {
            lines.append(line);
        }
    }
    return lines;
}

QStringList SubtitleWriterTest::firstBlockNames(const QString &path)
{
    QStringList names;
    const QStringList lines = dialogues(path);
    for (int column = 0; column < 3 && 2 * column < lines.size(); ++column) {
        // The text follows the first closing brace, which ends the position tag: "{...}F0:\NF1:"
        // leaves "F0:\NF1:", and \N is the line break within a subtitle.
        const QString text = lines[2 * column].section(QLatin1Char('}'), 1);
        // Splitting an empty string gives one empty entry, so without this check an empty column
        // would add a blank name.
        if (!text.isEmpty()) {
            names += text.split(QStringLiteral("\\N"));
        }
    }
    return names;
}

void SubtitleWriterTest::layoutPerRecording_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("factCount");
    QTest::addColumn<QStringList>("nameX");
    QTest::addColumn<QStringList>("columnSizes");
    QTest::addColumn<QString>("fontSize");

    // Facts fill the columns from the left, with a third of their number, rounded up, as the
    // height: 7 facts stand as 3, 3, 1 and 4 facts as 2, 2, 0. The font size follows the width in
    // these rows: 1280 gives 24 and 640 gives 12, although the heights are 720 and 480.
    QTest::newRow("1280x720, 7 facts") << QSize(1280, 720) << 7 << QStringList{"285", "630", "975"}
                                       << QStringList{"3", "3", "1"} << "24";
    QTest::newRow("640x480, 4 facts") << QSize(640, 480) << 4 << QStringList{"125", "310", "495"}
                                      << QStringList{"2", "2", "0"} << "12";
    // Without facts the block keeps its lines and positions; just the texts of the columns are
    // empty.
    QTest::newRow("1280x720, no facts") << QSize(1280, 720) << 0 << QStringList{"285", "630", "975"}
                                        << QStringList{"0", "0", "0"} << "24";
}

void SubtitleWriterTest::layoutPerRecording()
{
    QFETCH(QSize, size);
    QFETCH(int, factCount);
    QFETCH(QStringList, nameX);
    QFETCH(QStringList, columnSizes);
    QFETCH(QString, fontSize);

    OBKManualClock clock;
    OBKClockScope scope(&clock);
    QTemporaryDir dir;
    QList<Fact *> facts;
    std::unique_ptr<QObject> vehicle(vehicleWithFacts(factCount, facts));
    // Declared last, so it is destroyed first, while the facts, the directory and the clock are
    // still there.
    SubtitleWriter writer;
    writer.setFactSource([&facts] { return facts; });
    writer.setVehicleCheck([] { return true; });

    // A wide recording first: the second one must not keep its columns.
    writer.startCapturingTelemetry(dir.filePath(QStringLiteral("wide.mkv")), QSize(1920, 1080));
    clock.advance(1000);
    writer.stopCapturingTelemetry();

    writer.startCapturingTelemetry(dir.filePath(QStringLiteral("flight.mkv")), size);
    clock.advance(1000);
    writer.stopCapturingTelemetry();

    QFile file(dir.filePath(QStringLiteral("flight.ass")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(QLatin1String("[Script Info]\nTitle: Orbisk Subtitle Telemetry file\n")));
    QVERIFY(text.contains(QStringLiteral("PlayResX: %1\nPlayResY: %2\n").arg(size.width()).arg(size.height())));
    QVERIFY(text.contains(QStringLiteral("Style: Default,Monospace,%1,&H00FFFFFF").arg(fontSize)));

    const QStringList lines = dialogues(file.fileName());
    // One second makes one block: three pairs of names and values, and the seventh line checked at
    // the end.
    QCOMPARE(lines.size(), 7);
    for (int column = 0; column < 3; ++column) {
        const QString names = lines[2 * column];
        const QString values = lines[2 * column + 1];
        // The \an3 tag puts the bottom right corner of the names at this point, so they end there
        // and the values begin 10 further right. At 1280x720 the first pair stands at (285,690)
        // and (295,690).
        QVERIFY2(names.contains(QStringLiteral("{\\an3\\pos(%1,%2)}").arg(nameX[column]).arg(size.height() - 30)),
                 qPrintable(names));
        QVERIFY2(values.contains(QStringLiteral("{\\pos(%1,%2)}").arg(nameX[column].toInt() + 10).arg(size.height() - 30)),
                 qPrintable(values));
        const int entries = columnSizes[column].toInt();
        const QString namesText = names.section(QLatin1Char('}'), 1);
        QCOMPARE(namesText.isEmpty() ? 0 : int(namesText.split(QStringLiteral("\\N")).size()), entries);
    }
    if (factCount > 0) {
        // Three names in the first column are expected of the row with 7 facts; the second
        // condition lets the row with 4 facts pass, as its column holds two.
        QVERIFY2(lines[0].endsWith(QLatin1String("}F0:\\NF1:\\NF2:")) || factCount < 7, qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(QLatin1String("0.2 m")) || lines[1].contains(QLatin1String("0.3 m")), qPrintable(lines[1]));
    }
    QVERIFY(lines[6].contains(QLatin1String("{\\pos(10,35)}")));
}

void SubtitleWriterTest::blocksFollowTheRecordingClock()
{
    // A start other than zero shows that subtitle times count from the start of the recording: the
    // clock's own reading would put the first block at five seconds.
    OBKManualClock clock(5000);
    OBKClockScope scope(&clock);
    QTemporaryDir dir;
    QList<Fact *> facts;
    std::unique_ptr<QObject> vehicle(vehicleWithFacts(2, facts));
    bool vehiclePresent = true;
    SubtitleWriter writer;
    writer.setFactSource([&facts] { return facts; });
    writer.setVehicleCheck([&vehiclePresent] { return vehiclePresent; });

    // The file of an earlier recording of the same name is replaced, not appended to.
    const QString path = dir.filePath(QStringLiteral("flight.ass"));
    {
        // The inner scope closes this file before the writer opens the same path. Had the writer
        // appended, the # bytes would still stand at the front.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, '#'));
    }
    writer.startCapturingTelemetry(dir.filePath(QStringLiteral("flight.mp4")), QSize(1280, 720));
    clock.advance(1000);
    vehiclePresent = false;
    clock.advance(1000);
    vehiclePresent = true;
    clock.advance(1000);
    writer.stopCapturingTelemetry();
    clock.advance(3000);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains('#'));
    const QStringList lines = dialogues(path);
    // Three seconds were recorded and the middle one had no vehicle, so two blocks of seven lines
    // remain. The three seconds after the stop add nothing.
    QCOMPARE(lines.size(), 14);
    QVERIFY2(lines[0].startsWith(QLatin1String("Dialogue: 0,0:00:00.0,0:00:01.0,Default")), qPrintable(lines[0]));
    // The second without a vehicle leaves a gap; the clock went on.
    QVERIFY2(lines[7].startsWith(QLatin1String("Dialogue: 0,0:00:02.0,0:00:03.0,Default")), qPrintable(lines[7]));
}

void SubtitleWriterTest::removedVehicleDoesNoHarm()
{
    OBKManualClock clock;
    OBKClockScope scope(&clock);
    QTemporaryDir dir;
    QList<Fact *> facts;
    QPointer<QObject> vehicle(vehicleWithFacts(3, facts));
    SubtitleWriter writer;
    writer.setFactSource([&facts] { return facts; });
    writer.setVehicleCheck([] { return true; });

    writer.startCapturingTelemetry(dir.filePath(QStringLiteral("flight.mp4")), QSize(1280, 720));
    clock.advance(1000);
    // This deletes the three facts too, while facts keeps their old addresses, so nothing here may
    // read through that list any more. The vehicle check still answers true, so a second block is
    // due, but with no names in it.
    delete vehicle.data();
    clock.advance(1000);
    writer.stopCapturingTelemetry();

    const QStringList lines = dialogues(dir.filePath(QStringLiteral("flight.ass")));
    QCOMPARE(lines.size(), 14);
    // Three facts over three columns make one each, which leaves F0 alone in the first.
    QVERIFY(lines[0].endsWith(QLatin1String("}F0:")));
    QVERIFY2(lines[7].endsWith(QLatin1String("}")), qPrintable(lines[7]));
}

void SubtitleWriterTest::followsSavedTelemetryBarLayout()
{
    // A layout left in the settings would otherwise decide what the first recording shows.
    QSettings().clear();
    PeerVehicleFixture vehicle;
    QString error;
    QVERIFY2(vehicle.start(QJsonObject(), &error, false, MAV_AUTOPILOT_PX4, MAV_TYPE_QUADROTOR), qPrintable(error));
    OBKTest::setActiveVehicleNow(vehicle.vehicle());
    QTemporaryDir dir;
    // The writer's own sources: the user's telemetry-bar layout and the active vehicle.
    const auto record = [&](const QString &name) {
        SubtitleWriter writer;
        writer.startCapturingTelemetry(dir.filePath(name + QStringLiteral(".mp4")), QSize(1280, 720));
        // The fixture's clock drives the writer here, and one second gives the single block that
        // firstBlockNames reads.
        vehicle.advance(1000);
        writer.stopCapturingTelemetry();
        return firstBlockNames(dir.filePath(name + QStringLiteral(".ass")));
    };
    const QStringList before = record(QStringLiteral("before"));

    // The operator edits the telemetry bar; its grid saves the layout under the vehicle's class.
    QStringList saved;
    {
        HorizontalFactValueGrid grid;
        grid.setSettingsGroup(grid.telemetryBarSettingsGroup());
        // The QML engine makes this call for items it creates; a grid built in C++ needs it by
        // hand, after the settings group has been set.
        grid.componentComplete();
        grid.deleteLastColumn();
        auto *first = grid.columns()->value<QmlObjectListModel *>(0)->value<InstrumentValueData *>(0);
        first->setFactName(QStringLiteral("GroundSpeed"));
        for (int column = 0; column < grid.columns()->count(); ++column) {
            const auto *cells = grid.columns()->value<QmlObjectListModel *>(column);
            for (int row = 0; row < cells->count(); ++row) {
                const auto *cell = cells->value<InstrumentValueData *>(row);
                QVERIFY(cell->fact());
                // Collected column after column, as firstBlockNames reads the file. Both lists are
                // flat, so they match even when the bar and the subtitle split the same names into
                // columns of different heights.
                saved.append(cell->fact()->shortDescription() + QLatin1Char(':'));
            }
        }
    }
    const QStringList after = record(QStringLiteral("after"));
    QCOMPARE(after, saved);
    // Without a difference between the two recordings, the comparison above would not show that
    // the edit reached the subtitles.
    QVERIFY2(after != before, qPrintable(before.join(QLatin1Char(' '))));

    // The fixture is a local object that goes away at the end of this function, so its vehicle
    // stops being the active one first.
    OBKTest::setActiveVehicleNow(nullptr);
    QSettings().clear();
}

OBK_REGISTER_TEST(SubtitleWriterTest);
#include "SubtitleWriterTest.moc"
