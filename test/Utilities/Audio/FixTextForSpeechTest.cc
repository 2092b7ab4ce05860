/*
 * Feeds texts to the static AudioOutput::fixTextForSpeech() and compares the whole result, blanks
 * included. The table covers abbreviations, signs, decimal points, metres and durations with the
 * English words. A second test installs a small translator and shows that the inserted words are
 * looked up through Qt's translation at the time of the call.
 */
#include "Utilities/Audio/AudioOutput.h"

#include "common/OBKTestMain.h"

#include <QtCore/QTranslator>
#include <QtTest/QtTest>

namespace {

// Answers only for the context "AudioOutput": the plural forms only with the
// disambiguation "spoken duration", so a missing context or disambiguation
// leaves the English text in place.
class SpokenWordsTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        if (qstrcmp(context, "AudioOutput") != 0) {
            // A null string means "no translation", and Qt then falls back to the source text.
            return {};
        }
        // QByteArray compares by content and turns a null disambiguation into an empty one, so the
        // tests below need no null checks.
        const QByteArray source(sourceText);
        const QByteArray comment(disambiguation);
        if (source == "E.K.F." && comment.isEmpty()) {
            return QStringLiteral("E-K-F");
        }
        if (source == "negative" && comment.isEmpty()) {
            return QStringLiteral("minus");
        }
        if (source == "%n seconds" && comment == "spoken duration") {
            // Puts the count in itself: n = 3 gives "3 Sekunden".
            return QStringLiteral("%n Sekunden").replace(QLatin1String("%n"), QString::number(n));
        }
        return {};
    }

    // A QTranslator with no file loaded reports itself as empty, and installTranslator() would
    // then return false.
    bool isEmpty() const override { return false; }
};

} // namespace

class FixTextForSpeechTest : public QObject
{
    Q_OBJECT

private slots:
    void rewrites_data();
    void rewrites();
    void followsTranslation();
};

void FixTextForSpeechTest::rewrites_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("abbreviations") << "PREARM EKF check fails" << "pre arm E.K.F. check fails";
    QTest::newRow("colon blocks a word") << "PREARM: EKF" << "PREARM: E.K.F.";
    QTest::newRow("comma blocks a word") << "RTL, WP" << "RTL, waypoint";
    QTest::newRow("any case") << "rtl Rtl AUTO_RTL" << "return To launch return To launch auto return to launch";
    // Both the outer blanks and the double one survive, so words are replaced in place rather than
    // split and joined again.
    QTest::newRow("spacing kept") << " CMD  REJ " << " command  rejected ";
    QTest::newRow("parameter word") << "SERVOX_FUNCTION RC_MAP_MODE_SW" << "Servo X Function RC mode switch";
    // Three rewrites meet in one number: the sign becomes "negative", the point between digits "
    // point " and the trailing m " meters".
    QTest::newRow("negative decimal metres") << "Altitude -12.5m" << "Altitude negative 12 point 5 meters";
    QTest::newRow("minus then blanks") << "Offset - 3" << "Offset negative 3";
    QTest::newRow("range") << "1-2" << "1negative 2";
    QTest::newRow("spaced metres keep both blanks") << "Climb 5 m/s" << "Climb 5  meters/s";
    QTest::newRow("metres at the end") << "Distance 40m" << "Distance 40 meters";
    // The letter after the m rules out metres here, while the slash in "5 m/s" above does not.
    QTest::newRow("minutes not metres") << "5min" << "5min";
    QTest::newRow("decimal") << "3.14" << "3 point 14";
    QTest::newRow("every point") << "1.2.3" << "1 point 2 point 3";
    // A point is spoken only with a digit before it as well as after it.
    QTest::newRow("lone point") << ".5" << ".5";
    QTest::newRow("lone point metres") << ".5m" << ".5 meters";
    // 1500 ms splits into 1 second and a rest of 500 milliseconds; 1001 below leaves a rest of 1
    // and so takes the singular.
    QTest::newRow("seconds and milliseconds") << "Delay 1500ms" << "Delay 1 second and 500 milliseconds";
    QTest::newRow("one millisecond") << "1001ms" << "1 second and 1 millisecond";
    QTest::newRow("whole seconds") << "2000ms" << "2 seconds";
    QTest::newRow("minute and second") << "61000ms" << "1 minute and 1 second";
    // 60500 ms is 1 minute, 0 seconds and 500 ms: from a minute on the milliseconds are left out,
    // and a part that is zero is not spoken.
    QTest::newRow("milliseconds dropped past a minute") << "60500ms" << "1 minute";
    // 150000 = 2 * 60000 + 30 * 1000.
    QTest::newRow("minutes and seconds") << "150000ms" << "2 minutes and 30 seconds";
    QTest::newRow("under a second") << "500ms" << "500ms";
    // The first duration, 500ms, is under a second and stays; the search ends there, so 1500ms
    // stays too.
    QTest::newRow("only the first duration counts") << "Wait 500ms then 1500ms" << "Wait 500ms then 1500ms";
    // The replacement goes by the text of the first duration: both copies of "1500ms" change,
    // while "2500ms" does not match.
    QTest::newRow("every copy of the first duration") << "1500ms, 1500ms and 2500ms"
                                                      << "1 second and 500 milliseconds, 1 second and 500 "
                                                         "milliseconds and 2500ms";
}

void FixTextForSpeechTest::rewrites()
{
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QCOMPARE(AudioOutput::fixTextForSpeech(text), spoken);
}

void FixTextForSpeechTest::followsTranslation()
{
    SpokenWordsTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // One text for three lookups: the abbreviation, the sign and the duration, where 3000 ms gives
    // the plural form with n = 3.
    const QString spoken = AudioOutput::fixTextForSpeech(QStringLiteral("EKF -3000ms"));
    // Taken off before the comparison, since a failing QCOMPARE leaves the function at once.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(spoken, QStringLiteral("E-K-F minus 3 Sekunden"));
}

OBK_REGISTER_TEST(FixTextForSpeechTest);
#include "FixTextForSpeechTest.moc"
