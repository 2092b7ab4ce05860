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
    QTest::newRow("quoted app-token") << R"({"app-token": "s3cr3t", "id": 4})"
                                      << R"({"app-token": [REDACTED], "id": 4})";
    QTest::newRow("bearer") << "Authorization: bearer abc.def.ghi" << "Authorization: bearer [REDACTED]";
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
