/*
 * Drives a LogViewerController with field lists and paths given by hand, without parsing a log,
 * and checks the rows, selection, colours and log kind it publishes. Each test function creates
 * its own controller, so expanded groups and selected fields cannot leak from one to the next.
 * Signal spies verify which calls count as a change and which stay silent.
 */
#include "AnalyzeView/LogViewer/LogViewerController.h"
#include "common/OBKTestMain.h"

#include <QtTest/QtTest>

// The log viewer's page state: grouped field rows, selection, colours and the log kind.
class LogViewerControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void rows();
    void selection();
    void colours_data();
    void colours();
    void logKind();
};

namespace {

// Flattens each row map to one line of text, so that a single comparison covers the order, kind
// and names of the rows. A row whose type is not "group" is described as a field.
QStringList describe(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        out.append(map.value("rowType") == "group"
                       ? "group " + map.value("group").toString()
                       : QStringLiteral("field %1 %2 %3").arg(map.value("group").toString(),
                                                              map.value("shortName").toString(),
                                                              map.value("fullName").toString()));
    }
    return out;
}

} // namespace

void LogViewerControllerTest::rows()
{
    LogViewerController controller;
    // The part before the dot is the group. A name without a dot, or with nothing before it, goes
    // to Other and keeps its whole text as the short name. Groups start collapsed, so only their
    // headings appear, with the capital O sorted ahead of the lower-case names.
    controller.setPlottableFields({"b.y", "a.x", "b.x", "plain", ".dot"});
    QCOMPARE(describe(controller.fieldRows()), QStringList({"group Other", "group a", "group b"}));
    controller.toggleGroupExpanded("b");
    controller.toggleGroupExpanded("Other");
    QCOMPARE(describe(controller.fieldRows()),
             QStringList({"group Other", "field Other .dot .dot", "field Other plain plain", "group a", "group b",
                          "field b x b.x", "field b y b.y"}));
    // Expanded groups outlive a new field list, not a clear().
    controller.setPlottableFields({"b.z"});
    QCOMPARE(describe(controller.fieldRows()), QStringList({"group b", "field b z b.z"}));
    controller.clear();
    controller.setPlottableFields({"b.z"});
    QCOMPARE(describe(controller.fieldRows()), QStringList({"group b"}));
}

void LogViewerControllerTest::selection()
{
    LogViewerController controller;
    QSignalSpy selected(&controller, &LogViewerController::selectedFieldsChanged);
    QSignalSpy rows(&controller, &LogViewerController::fieldRowsChanged);
    controller.setFieldSelected("a.x", true);
    controller.setFieldSelected("a.x", true);
    // Neither selecting a selected field nor deselecting an unselected one is a change, so three
    // calls give one signal.
    controller.setFieldSelected("b.y", false);
    QCOMPARE(selected.size(), 1);
    controller.setFieldSelected("b.y", true);
    QCOMPARE(controller.selectedFields(), QStringList({"a.x", "b.y"}));
    QVERIFY(controller.isFieldSelected("b.y"));
    // The same list again still empties the selection and rebuilds the rows.
    controller.setPlottableFields({"a.x"});
    controller.setPlottableFields({"a.x"});
    // Two signals came from selecting a.x and b.y, and one from each setPlottableFields call, even
    // the second, which finds nothing selected. clearSelection() differs: on an empty selection it
    // stays silent.
    QCOMPARE(selected.size(), 4);
    QCOMPARE(rows.size(), 2);
    controller.clearSelection();
    QCOMPARE(selected.size(), 4);
}

void LogViewerControllerTest::colours_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("colour");
    QTest::newRow("empty field") << "field" << "" << "#3776D6";
    QTest::newRow("mode") << "event" << "mode" << "#4A6CD4";
    QTest::newRow("error") << "event" << "error" << "#D64E8B";
    QTest::newRow("event") << "event" << "event" << "#2FA9A2";
    QTest::newRow("warning") << "event" << "warning" << "#D96A2D";
    // An unknown kind of event falls back to the colour of a warning.
    QTest::newRow("other") << "event" << "something" << "#D96A2D";
}

void LogViewerControllerTest::colours()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, colour);
    LogViewerController controller;
    QCOMPARE(kind == "field" ? controller.fieldColor(key) : controller.eventColor(key), colour);
}

void LogViewerControllerTest::logKind()
{
    LogViewerController controller;
    QSignalSpy type(&controller, &LogViewerController::sourceTypeChanged);
    QSignalSpy path(&controller, &LogViewerController::currentLogPathChanged);
    QSignalSpy rows(&controller, &LogViewerController::fieldRowsChanged);
    controller.clear();
    QCOMPARE(type.size() + path.size(), 0);
    // Clearing a fresh controller still announces the rows, while the log kind and path, which do
    // not change, send nothing.
    QCOMPARE(rows.size(), 1);
    controller.openULogFile("/tmp/a.ulg");
    QCOMPARE(controller.sourceType(), LogViewerController::ULog);
    QVERIFY(controller.hasLoadedLog());
    // The path is the same on purpose: only the kind changes, so the type signal reaches 2 while
    // the path signal stays at 1.
    controller.openBinLog("/tmp/a.ulg");
    QCOMPARE(type.size(), 2);
    QCOMPARE(path.size(), 1);
    controller.clear();
    QCOMPARE(controller.sourceType(), LogViewerController::None);
    QVERIFY(!controller.hasLoadedLog());
}

OBK_REGISTER_TEST(LogViewerControllerTest);
#include "LogViewerControllerTest.moc"
