/*
 * Checks SarvoLog::redact() on whole strings: the secret value becomes [REDACTED], while its key,
 * the separators and the rest of the text must come through unchanged.
 */
#include "Sarvo/SarvoLog.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// Tokens cut out of text before it is logged.
class SarvoLogTest : public QObject
{
    Q_OBJECT

private slots:
    void redact_data();
    void redact();
};

void SarvoLogTest::redact_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("video token") << "rtsp://media.example.com:8554/t1?vt=abc123&x=1"
                                 << "rtsp://media.example.com:8554/t1?vt=[REDACTED]&x=1";
    // The quotes go with the value, so the output is no longer valid JSON.
    QTest::newRow("quoted app-token") << R"({"app-token": "s3cr3t", "id": 4})"
                                      << R"({"app-token": [REDACTED], "id": 4})";
    QTest::newRow("bearer") << "Authorization: bearer abc.def.ghi" << "Authorization: bearer [REDACTED]";
    // The key matches in any case and keeps its spelling; the value ends at the # and the fragment
    // survives.
    QTest::newRow("upper-case vt") << "https://h/T1/whep?VT=tok#x" << "https://h/T1/whep?VT=[REDACTED]#x";
    QTest::newRow("unquoted app-token") << "app-token=s3cr3t; path=/" << "app-token=[REDACTED]; path=/";
    // The escaped quote in a\"b must not end the value early, or b would stay in the log. "tokens"
    // only begins like a secret key and keeps its value.
    QTest::newRow("JSON secrets") << R"({"token":"a\"b","tempToken": "t2","temp_token":"t3","video_token":"tok","stream_video_token":"s","password":"pw","tokens":1})"
                                  << R"({"token":[REDACTED],"tempToken": [REDACTED],"temp_token":[REDACTED],"video_token":[REDACTED],"stream_video_token":[REDACTED],"password":[REDACTED],"tokens":1})";
    // A cookie header loses everything up to the line break, theme=dark and HttpOnly included, and
    // the Host line stays.
    QTest::newRow("cookie headers") << "Cookie: sid=c00kie; theme=dark\nSet-Cookie: sid=n3w; HttpOnly\nHost: h"
                                    << "Cookie: [REDACTED]\nSet-Cookie: [REDACTED]\nHost: h";
    QTest::newRow("cookie member") << R"({"cookie":"sid=c00kie","host":"h"})" << R"({"cookie":[REDACTED],"host":"h"})";
    QTest::newRow("nothing secret") << "rtsp://cam.local/live" << "rtsp://cam.local/live";
}

void SarvoLogTest::redact()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SarvoLog::redact(text), expected);
}

OBK_REGISTER_TEST(SarvoLogTest);
#include "SarvoLogTest.moc"
