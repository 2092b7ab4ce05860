/*
 * Drives an OBKFileDialog in a real 800 by 600 window over a temporary folder that holds two .plan
 * files and one .txt file. init() makes the folder and the QML fixture afresh for each data row.
 * showDialog() then builds the window from QML source with the row's filters and stores it in
 * _window, so it has to run before item(), text() and click(), which work on that window. Pattern
 * extraction is checked by calling the dialog's own function, while saving, loading and deleting
 * go through mouse clicks, with signal spies catching what the dialog reports.
 */
#include "QuickControlFixture.h"
#include "common/OBKTestMain.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// OBKFileDialog: the patterns it takes from name filters, and the list-based
// pickers over one folder.
class FileDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void patternsFromFilters_data();
    void patternsFromFilters();
    void savePicker_data();
    void savePicker();
    void openPickerListsPicksAndDeletes();

private:
    // Returns null if the window could not be made or exposed. The filters are the source text of
    // a JavaScript array, not a list of filters.
    QObject *showDialog(const QByteArray &filters);
    QQuickItem *item(const QString &objectName) const;
    QQuickItem *text(const QString &text) const;
    void click(QQuickItem *item);

    std::unique_ptr<QuickControlFixture> _fixture;
    std::unique_ptr<QTemporaryDir> _folder;
    // Set by showDialog(), and cleared in cleanup() before the fixture it came from is reset.
    QQuickWindow *_window = nullptr;
};

void FileDialogTest::initTestCase()
{
    QuickControlFixture::initTestCase();
}

void FileDialogTest::init()
{
    _fixture = std::make_unique<QuickControlFixture>();
    _folder = std::make_unique<QTemporaryDir>();
    // The files stay empty since the tests look at names alone. Two match *.plan, and notes.txt is
    // the one a picker has to leave out.
    for (const char *name : {"mission.plan", "survey.plan", "notes.txt"}) {
        QFile file(_folder->filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void FileDialogTest::cleanup()
{
    _window = nullptr;
    // The fixture goes before the folder, so the directory the dialog was pointed at exists for as
    // long as the fixture does. QTemporaryDir then deletes it with the files left in it.
    _fixture.reset();
    _folder.reset();
}

QObject *FileDialogTest::showDialog(const QByteArray &filters)
{
    // The folder path is put between quotes, but the filters are inserted bare, so they must
    // already read as a QML expression such as ["Plan (*.plan)"].
    _window = _fixture->showWindow("Window { width: 800; height: 600\n"
                                   "    property int validationErrorCount: 0\n"
                                   "    OBKFileDialog { objectName: \"dialog\"; title: \"Plan\"; _useListPicker: true\n"
                                   "        folder: \"" + _folder->path().toUtf8() + "\"\n"
                                   "        nameFilters: " + filters + " } }");
    if (!_window || !QTest::qWaitForWindowExposed(_window)) {
        return nullptr;
    }
    return _window->findChild<QObject *>(QStringLiteral("dialog"));
}

QQuickItem *FileDialogTest::item(const QString &objectName) const
{
    // A null result is part of the contract: callers poll until an item turns up, or until it is
    // gone.
    return QuickControlFixture::findItem(_window->contentItem(), objectName);
}

QQuickItem *FileDialogTest::text(const QString &text) const
{
    return QuickControlFixture::findText(_window->contentItem(), text);
}

void FileDialogTest::click(QQuickItem *item)
{
    // The frame wait lets a pending layout settle before the item's centre is computed. A QVERIFY
    // failing here leaves click() alone, and the calling test runs on.
    QVERIFY(QuickControlFixture::waitForFrame(_window));
    QTest::mouseClick(_window, Qt::LeftButton, {}, QuickControlFixture::centreOf(item));
}

void FileDialogTest::patternsFromFilters_data()
{
    // "native" is what _patterns gives for the argument false, "listPicker" what it gives for
    // true.
    QTest::addColumn<QByteArray>("filters");
    QTest::addColumn<QStringList>("native");
    QTest::addColumn<QStringList>("listPicker");

    QTest::newRow("described") << QByteArray(R"js(["Plan Files (*.plan *.json)"])js") << QStringList{"*.plan", "*.json"}
                               << QStringList{"*.plan", "*.json"};
    // Without parentheses the whole filter is split at its spaces.
    QTest::newRow("bare patterns") << QByteArray(R"js(["*.kml *.shp"])js") << QStringList{"*.kml", "*.shp"}
                                   << QStringList{"*.kml", "*.shp"};
    // Both forms of match-all, * and *.*, are kept for the native case and dropped for the list
    // picker, which leaves *.plan alone.
    QTest::newRow("match-all") << QByteArray(R"js(["Plan (*.plan)", "All Files (*)", "*.*"])js")
                               << QStringList{"*.plan", "*", "*.*"} << QStringList{"*.plan"};
    // A parenthesised part counts only at the end of the filter. Here the text goes on after it,
    // so all three words come out as patterns.
    QTest::newRow("parentheses not at the end") << QByteArray(R"js(["Logs (old) *.bin"])js")
                                                << QStringList{"Logs", "(old)", "*.bin"}
                                                << QStringList{"Logs", "(old)", "*.bin"};
}

void FileDialogTest::patternsFromFilters()
{
    QFETCH(QByteArray, filters);
    QFETCH(QStringList, native);
    QFETCH(QStringList, listPicker);

    QObject *dialog = showDialog(filters);
    QVERIFY(dialog);
    QVariant result;
    // Functions declared in QML take and return QVariant when invoked from C++, hence the QVariant
    // arguments for a plain bool. The dialog need not be open for this call.
    QVERIFY(QMetaObject::invokeMethod(dialog, "_patterns", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, false)));
    QCOMPARE(result.toStringList(), native);
    QVERIFY(QMetaObject::invokeMethod(dialog, "_patterns", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, true)));
    QCOMPARE(result.toStringList(), listPicker);
}

void FileDialogTest::savePicker_data()
{
    // "name:<text>" types a name, "ok" presses Ok, "warned" and "quiet" check the replacement warning.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("saved"); // file name saved, empty: none and the picker stays

    // The extension comes from the filter: "flight" is saved as flight.plan.
    QTest::newRow("new name, one Ok") << QStringList{"name:flight", "quiet", "ok"} << "flight.plan";
    QTest::newRow("existing name: second Ok replaces") << QStringList{"name:mission", "ok", "warned", "ok"} << "mission.plan";
    // Any edit withdraws the warning, even from "mission" to "mission.plan", which names the same
    // file.
    QTest::newRow("edit hides the warning") << QStringList{"name:mission", "ok", "warned", "name:mission.plan", "quiet"} << QString();
    // Confirmation belongs to one name. The second Ok comes after the change to "survey", so it
    // warns about survey.plan instead of saving.
    QTest::newRow("edited to another existing name, warns again")
        << QStringList{"name:mission", "ok", "name:survey", "ok", "warned"} << QString();
    QTest::newRow("empty name stays open") << QStringList{"ok", "quiet"} << QString();
}

void FileDialogTest::savePicker()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, saved);

    QObject *dialog = showDialog(R"js(["Plan Files (*.plan)"])js");
    QVERIFY(dialog);
    // The dialog is known here only as a QObject, so its signal is named by string. The spy is in
    // place before the picker opens and can miss nothing.
    QSignalSpy acceptedForSave(dialog, SIGNAL(acceptedForSave(QString)));
    QVERIFY(QMetaObject::invokeMethod(dialog, "openForSave"));
    QQuickItem *nameField = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((nameField = item(QStringLiteral("fileDialog_nameField"))) != nullptr, 10000);
    // The existing files are offered too.
    QVERIFY(text(QStringLiteral("mission.plan")));
    // Meaningful only after mission.plan was found: the list is filled by then, so a missing entry
    // means it was filtered out.
    QVERIFY(!text(QStringLiteral("notes.txt")));

    QString typed;
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("name:"))) {
            // Skips the five characters of "name:", so "name:flight" types "flight". The text is
            // set as a property, without key events.
            typed = step.mid(5);
            nameField->setProperty("text", typed);
        } else if (step == QLatin1String("ok")) {
            click(item(QStringLiteral("popupDialog_acceptButton")));
        } else {
            QQuickItem *warning = item(QStringLiteral("fileDialog_warning"));
            QCOMPARE(warning->isVisible(), step == QLatin1String("warned"));
            if (warning->isVisible()) {
                // The warning quotes the name as typed, "mission" and not "mission.plan", so the
                // last typed text is kept for it.
                QCOMPARE(warning->property("text").toString(),
                         QStringLiteral("The file %1 exists. Click Save again to replace it.").arg(typed));
            }
            QCOMPARE(acceptedForSave.count(), 0);
        }
    }
    if (saved.isEmpty()) {
        QCOMPARE(acceptedForSave.count(), 0);
        QVERIFY(item(QStringLiteral("fileDialog_nameField")));
    } else {
        QCOMPARE(acceptedForSave.count(), 1);
        QCOMPARE(acceptedForSave.at(0).at(0).toString(), _folder->filePath(saved));
        // Closing may take some frames, so the field's disappearance is polled.
        QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("fileDialog_nameField")), 10000);
    }
}

void FileDialogTest::openPickerListsPicksAndDeletes()
{
    // "All Files (*)" would let notes.txt in, but the list picker drops match-all patterns when it
    // has *.plan as well, so the file stays hidden below.
    QObject *dialog = showDialog(R"js(["Plan Files (*.plan)", "All Files (*)"])js");
    QVERIFY(dialog);
    QSignalSpy acceptedForLoad(dialog, SIGNAL(acceptedForLoad(QString)));
    QSignalSpy rejected(dialog, SIGNAL(rejected()));

    QVERIFY(QMetaObject::invokeMethod(dialog, "openForLoad"));
    QTRY_VERIFY_WITH_TIMEOUT(text(QStringLiteral("survey.plan")), 10000);
    QVERIFY(text(QStringLiteral("Path: %1").arg(_folder->path())));
    QVERIFY(!text(QStringLiteral("notes.txt")));

    // "Delete" from an entry's menu removes the file and the entry.
    QQuickItem *mission = text(QStringLiteral("mission.plan"))->parentItem();
    // The menu opens from the right end of an entry, so the click lands 2 pixels inside its right
    // edge at half height. A click in the centre would pick the file, as is done with survey.plan
    // further down.
    QVERIFY(QuickControlFixture::waitForFrame(_window));
    QTest::mouseClick(_window, Qt::LeftButton, {},
                      mission->mapToScene(QPointF(mission->width() - 2, mission->height() / 2)).toPoint());
    QQuickItem *deleteItem = nullptr;
    // The menu item can exist before it is shown, so both are awaited. The null check comes first
    // in the condition.
    QTRY_VERIFY_WITH_TIMEOUT((deleteItem = item(QStringLiteral("fileDialog_deleteItem"))) != nullptr && deleteItem->isVisible(), 10000);
    click(deleteItem);
    QTRY_VERIFY_WITH_TIMEOUT(!text(QStringLiteral("mission.plan")), 10000);
    QVERIFY(!QFile::exists(_folder->filePath(QStringLiteral("mission.plan"))));

    click(text(QStringLiteral("survey.plan")));
    QCOMPARE(acceptedForLoad.count(), 1);
    QCOMPARE(acceptedForLoad.at(0).at(0).toString(), _folder->filePath(QStringLiteral("survey.plan")));
    QTRY_VERIFY_WITH_TIMEOUT(!text(QStringLiteral("survey.plan")), 10000);

    // With nothing left to list it says so, and Cancel rejects.
    QVERIFY(QFile::remove(_folder->filePath(QStringLiteral("survey.plan"))));
    // notes.txt is still in the folder, so the text below means that nothing matches the filters,
    // not that the folder is empty.
    QVERIFY(QMetaObject::invokeMethod(dialog, "openForLoad"));
    QTRY_VERIFY_WITH_TIMEOUT(text(QStringLiteral("No files")) && text(QStringLiteral("No files"))->isVisible(), 10000);
    click(item(QStringLiteral("popupDialog_rejectButton")));
    // The spy has watched since before the first opening, so a count of 1 also shows that deleting
    // and picking did not reject.
    QCOMPARE(rejected.count(), 1);
}

// The .moc file has to be included below because the Q_OBJECT class is declared in a .cc file.
OBK_REGISTER_TEST(FileDialogTest);
#include "FileDialogTest.moc"
