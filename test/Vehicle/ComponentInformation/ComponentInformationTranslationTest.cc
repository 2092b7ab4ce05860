/*
 * Runs ComponentInformationTranslation on small metadata and TS files written to a temporary
 * folder and checks which strings come out translated. The helper translate() saves the metadata
 * as JSON, passes it with a TS table to translateJsonUsingTS() and reads the resulting file back,
 * so an empty object stands for a refused translation. The rules under test travel inside the
 * metadata, under its "translation" member. The locale test calls downloadAndTranslate() instead
 * and looks only at whether a download starts and what is logged. The files share one folder and
 * fixed names, so a later call overwrites the files of an earlier one.
 */
#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include "Utilities/Network/OBKCachedFileDownload.h"
#include "Vehicle/ComponentInformation/ComponentInformationTranslation.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

class ComponentInformationTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void rulesAddressStrings_data();
    void rulesAddressStrings();
    void cyclicReferenceKeepsEnglish();
    void tsContexts();
    void localeChoice_data();
    void localeChoice();

private:
    QString write(const QString &name, const QByteArray &content);
    QString ts(const QList<std::pair<QString, QString>> &contexts);
    QJsonObject translate(const QJsonObject &metadata, const QString &tsFile);

    QTemporaryDir _dir;
};

void ComponentInformationTranslationTest::initTestCase()
{
    QVERIFY(_dir.isValid());
    // Enables debug output for these categories, so that lines logged at debug level can reach the
    // LogLineRecorder that the tests search.
    QLoggingCategory::setFilterRules(QStringLiteral("ComponentInformation.*.debug=true"));
}

void ComponentInformationTranslationTest::cleanup()
{
    // Runs after each test function and each data row, so the locale set by localeChoice() does
    // not leak into the next one.
    ComponentInformationTranslation::setLocaleNameForTesting(QString());
}

// Truncates an existing file, so a name can be used again with shorter content. The QFile closes
// when it goes out of scope, which puts the content on disk before the caller passes the path on.
QString ComponentInformationTranslationTest::write(const QString &name, const QByteArray &content)
{
    const QString path = _dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    return path;
}

// Builds a TS table with one context per pair: the first string is the address of a metadata
// string, the second its translation. The source text is "English" throughout and matches no
// string of the metadata, so a hit in the tests proves that the context name alone selects the
// string.
QString ComponentInformationTranslationTest::ts(const QList<std::pair<QString, QString>> &contexts)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"de_DE\">\n";
    for (const auto &[name, text] : contexts) {
        // Names and texts are escaped because a bare "<" or "&" in them would make the XML
        // unreadable.
        xml += "<context><name>" + name.toHtmlEscaped().toUtf8() + "</name><message><location filename=\"x\"/>"
               "<source>English</source><translation>" + text.toHtmlEscaped().toUtf8() +
               "</translation></message></context>\n";
    }
    xml += "</TS>\n";
    return write(QStringLiteral("table.ts"), xml);
}

// Uses a new translator on each call, so nothing is carried over between translations. An empty
// result path becomes an empty object; the metadata of these tests always has members, so the
// callers can take isEmpty() as failure.
QJsonObject ComponentInformationTranslationTest::translate(const QJsonObject &metadata, const QString &tsFile)
{
    ComponentInformationTranslation translation(nullptr, nullptr, [this] { return _dir.path(); });
    const QString json = write(QStringLiteral("metadata.json"), QJsonDocument(metadata).toJson());
    const QString result = translation.translateJsonUsingTS(json, tsFile);
    if (result.isEmpty()) {
        return {};
    }
    QFile file(result);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Each row gives the rules, the context name used in the TS table and the place in the result
// where the translation must land. The last two differ when the rules address a list element by a
// key and not by its index.
void ComponentInformationTranslationTest::rulesAddressStrings_data()
{
    QTest::addColumn<QJsonObject>("translation");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("pointer");

    // With "key" set to "name", the element is addressed by the value of its name: FOO is element
    // 0, so /parameters/FOO/shortDesc lands in parameters/0/shortDesc.
    const QJsonObject byName{{"items", QJsonObject{{"parameters", QJsonObject{{"list", QJsonObject{
                                  {"key", "name"}, {"translate", QJsonArray{"shortDesc"}},
                                  {"translate-global", QJsonArray{"category"}}}}}}}}};
    QTest::newRow("list element by key") << byName << "/parameters/FOO/shortDesc" << "parameters/0/shortDesc";
    // A global string is addressed by its English text and not by its position. Only BAR, element
    // 1, has the category Standard, so the Advanced of FOO must stay as it is.
    QTest::newRow("global text") << byName << "$globals/category/Standard" << "parameters/1/category";
    // Without "key" the same list is addressed by position, so the context carries 0 where it had
    // FOO.
    const QJsonObject byIndex{{"items", QJsonObject{{"parameters", QJsonObject{{"list", QJsonObject{
                                   {"translate", QJsonArray{"shortDesc"}}}}}}}}};
    QTest::newRow("list element by index") << byIndex << "/parameters/0/shortDesc" << "parameters/0/shortDesc";
    // The star rule reaches "added", which no rule names. Its "translate" list covers a plain
    // string (label) as well as an array of strings (names), whose elements are addressed by
    // index.
    const QJsonObject star{{"items", QJsonObject{{"*", QJsonObject{{"translate", QJsonArray{"label", "names"}}}}}}};
    QTest::newRow("star covers later attributes") << star << "/added/label" << "added/label";
    QTest::newRow("string array element") << star << "/added/names/1" << "added/names/1";
    // The list takes its "translate" names from $defs through "$ref", while the "key" beside the
    // reference still applies: BAR is found by name and is element 1.
    const QJsonObject viaRef{{"$defs", QJsonObject{{"param", QJsonObject{{"translate", QJsonArray{"shortDesc"}}}}}},
                             {"items", QJsonObject{{"parameters", QJsonObject{{"list", QJsonObject{
                                 {"key", "name"}, {"$ref", "#/$defs/param"}}}}}}}};
    QTest::newRow("rule by reference") << viaRef << "/parameters/BAR/shortDesc" << "parameters/1/shortDesc";
}

void ComponentInformationTranslationTest::rulesAddressStrings()
{
    QFETCH(QJsonObject, translation);
    QFETCH(QString, context);
    QFETCH(QString, pointer);
    const QJsonObject metadata{
        {"version", 1},
        {"parameters", QJsonArray{QJsonObject{{"name", "FOO"}, {"shortDesc", "Foo"}, {"category", "Advanced"}},
                                  QJsonObject{{"name", "BAR"}, {"shortDesc", "Bar"}, {"category", "Standard"}}}},
        {"added", QJsonObject{{"label", "Label"}, {"names", QJsonArray{"One", "Two", "Three"}}}},
        {"translation", translation}};

    // The table holds a single context, so exactly one string of the metadata may change.
    const QJsonObject result = translate(metadata, ts({{context, QStringLiteral("Übersetzt")}}));
    QVERIFY(!result.isEmpty());
    QJsonValue value = result;
    // Walks the result along the pointer: a step that reads as a number indexes an array, another
    // one looks up a member. For added/names/1 this ends at the second name. A wrong step gives an
    // undefined value, which compares as an empty string and fails the check below.
    for (const QString &step : pointer.split('/')) {
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(step);
    }
    QCOMPARE(value.toString(), QStringLiteral("Übersetzt"));
    // Everything else stays English.
    QCOMPARE(QJsonDocument(result).toJson().count(QStringLiteral("Übersetzt").toUtf8()), 1);
}

// The definitions a and b refer to each other, so following them never arrives at a rule. The
// translator must notice this, log it and return no file. The table does hold a text for FOO, so
// the empty result cannot be put down to a missing translation.
void ComponentInformationTranslationTest::cyclicReferenceKeepsEnglish()
{
    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    const QJsonObject metadata{
        {"parameters", QJsonArray{QJsonObject{{"name", "FOO"}, {"shortDesc", "Foo"}}}},
        {"translation", QJsonObject{{"$defs", QJsonObject{{"a", QJsonObject{{"$ref", "#/$defs/b"}}},
                                                          {"b", QJsonObject{{"$ref", "#/$defs/a"}}}}},
                                    {"items", QJsonObject{{"parameters", QJsonObject{{"$ref", "#/$defs/a"}}}}}}}};
    QVERIFY(translate(metadata, ts({{"/parameters/FOO/shortDesc", "Übersetzt"}})).isEmpty());
    QVERIFY(log.contains(QStringLiteral("Cyclic")));
}

// Covers three states of a translation in one table: a text marked unfinished is still used, while
// an empty or absent translation leaves the English string. The file as a whole is accepted in
// spite of the gaps.
void ComponentInformationTranslationTest::tsContexts()
{
    const QJsonObject rules{{"items", QJsonObject{{"root", QJsonObject{{"translate", QJsonArray{"a", "b", "c"}}}}}}};
    const QJsonObject wrapped{{"root", QJsonObject{{"a", "A"}, {"b", "B"}, {"c", "C"}}}, {"translation", rules}};
    QByteArray xml = "<TS version=\"2.1\">"
                     "<context><name>/root/a</name><message><source>A</source>"
                     "<translation type=\"unfinished\">A-de</translation></message></context>"
                     "<context><name>/root/b</name><message><source>B</source><translation></translation></message></context>"
                     "<context><name>/root/c</name><message><source>C</source></message></context>"
                     "</TS>";
    const QJsonObject result = translate(wrapped, write(QStringLiteral("contexts.ts"), xml));
    QCOMPARE(result.value("root").toObject().value("a").toString(), QStringLiteral("A-de"));
    QCOMPARE(result.value("root").toObject().value("b").toString(), QStringLiteral("B"));
    QCOMPARE(result.value("root").toObject().value("c").toString(), QStringLiteral("C"));

    LogLineRecorder log(QStringLiteral("ComponentInformation."));
    // The XML ends with its elements still open. Such a table is refused as a whole, which differs
    // from the gaps above, where a result is still written.
    QVERIFY(translate(wrapped, write(QStringLiteral("broken.ts"), "<TS><context>")).isEmpty());
    QVERIFY(log.contains(QStringLiteral("Badly formed TS (XML)")));
}

// The column "started" is the expected return value, and "log" is a text that must be logged; it
// stays empty where no particular line is expected.
void ComponentInformationTranslationTest::localeChoice_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("log");
    QTest::newRow("English") << "en_US" << false << "Skipping translation for English locale";
    QTest::newRow("English elsewhere") << "en_AU" << false << "Skipping translation for English locale";
    QTest::newRow("not in summary") << "fr_FR" << false << "not found in translation json for";
    // Unlike fr_FR, it_IT is listed in the summary below, but with an empty url, so the two rows
    // reach different refusals.
    QTest::newRow("no url") << "it_IT" << false << "has no url in translation json for";
    // "en" later in the name is no English locale: the download starts.
    QTest::newRow("de_DE") << "de_DE" << true << "";
}

void ComponentInformationTranslationTest::localeChoice()
{
    QFETCH(QString, locale);
    QFETCH(bool, started);
    QFETCH(QString, log);
    ComponentInformationTranslation::setLocaleNameForTesting(locale);
    // Only the start of the download matters here: the url points to the local machine and the
    // test never waits for an answer.
    const QString summary = write(
        QStringLiteral("summary.json"),
        QJsonDocument(QJsonObject{{"de_DE", QJsonObject{{"url", "http://127.0.0.1:9/de.ts"}}},
                                  {"it_IT", QJsonObject{{"url", ""}}}})
            .toJson());
    OBKCachedFileDownload download(_dir.filePath(QStringLiteral("http-cache")));
    // Declared after the download object it points to, so it is destroyed first.
    ComponentInformationTranslation translation(nullptr, &download, [this] { return _dir.path(); });
    LogLineRecorder recorder(QStringLiteral("ComponentInformation."));
    QCOMPARE(translation.downloadAndTranslate(summary, summary, 0, QStringLiteral("TYPE")), started);
    QVERIFY(log.isEmpty() || recorder.contains(log));
    // Ends the download that the de_DE row has started, before the objects involved go out of
    // scope.
    translation.cancel();
}

OBK_REGISTER_TEST(ComponentInformationTranslationTest);
#include "ComponentInformationTranslationTest.moc"
