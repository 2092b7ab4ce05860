#include "common/OBKTestMain.h"

#include "Utilities/Logging/OBKLogRedaction.h"

#include <QtCore/QUrl>
#include <QtTest/QTest>

class OBKLogRedactionTest : public QObject
{
    Q_OBJECT

private slots:
    void redactsSecrets_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");

        QTest::newRow("user, password, query, fragment")
            << "http://user:secret@example.com:8080/p?token=secret#secret" << "http://example.com:8080/p?<redacted>";
        QTest::newRow("password only") << "tcp://:secret@10.0.0.2:5760" << "tcp://10.0.0.2:5760";
        QTest::newRow("user only") << "https://secret@example.com/" << "https://example.com/";
        QTest::newRow("encoded password") << "rtsp://admin:se%20cret@10.0.0.1/stream" << "rtsp://10.0.0.1/stream";
        QTest::newRow("no scheme, credentials") << "user:secret@caster.example.com:2101/MOUNT"
                                                << "caster.example.com:2101/MOUNT";
        QTest::newRow("no scheme, query") << "example.com/tiles?key=secret" << "example.com/tiles?<redacted>";
        QTest::newRow("empty query still marked") << "https://example.com/a?" << "https://example.com/a?<redacted>";
        QTest::newRow("plain url unchanged") << "https://example.com/a/b.json" << "https://example.com/a/b.json";
        QTest::newRow("ipv6 host") << "http://u:secret@[::1]:80/?a=secret" << "http://[::1]:80/?<redacted>";
        QTest::newRow("local file with @ in path") << "file:///home/me/a@b/log.txt" << "file:///home/me/a@b/log.txt";
        QTest::newRow("line break cannot split the log line") << "http://example.com/a\nb" << "http://example.com/a%0Ab";
        QTest::newRow("empty") << "" << "<invalid url>";
    }

    void redactsSecrets()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(OBKLogRedaction::redactedUrl(url), expected);
        QCOMPARE(OBKLogRedaction::redactedUrl(QUrl(url)), expected);
        QVERIFY(!OBKLogRedaction::redactedUrl(url).contains(QLatin1String("secret")));
    }
};

OBK_REGISTER_TEST(OBKLogRedactionTest);

#include "OBKLogRedactionTest.moc"
