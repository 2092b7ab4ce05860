/*
 * Checks how the four service addresses are built from one server name, how an environment
 * variable replaces each of them, and how a base URL is prepared for relative REST paths. Both
 * tests are table-driven, and derived() writes the process environment before it builds the
 * endpoints. cleanup() runs after every row and clears those variables, so no override reaches the
 * next row.
 */
#include "Sarvo/SarvoEndpoints.h"

#include "common/OBKTestMain.h"

#include <QtTest/QTest>

// The service's addresses from its server address and the environment's overrides.
class SarvoEndpointsTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void derived_data();
    void derived();
    void trailingSlash_data();
    void trailingSlash();
};

namespace {

// The order is a contract: the lists in derived_data() and the comparisons in derived() use the
// same positions, API, websocket, RTSP, WHEP.
const char *const kVariables[] = {"OBK_SARVO_API_URL", "OBK_SARVO_WS_URL", "OBK_SARVO_RTSP_URL", "OBK_SARVO_WHEP_URL"};

} // namespace

void SarvoEndpointsTest::cleanup()
{
    for (const char *variable : kVariables) {
        qunsetenv(variable);
    }
}

void SarvoEndpointsTest::derived_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("expected");

    // An empty entry means no override, so each address comes from the server name.
    QTest::newRow("from the server address") << QStringList{"", "", "", ""}
                                             << QStringList{"https://api.ops.example/api/v1",
                                                            "wss://ws.ops.example:11055/socket.io/?EIO=4&transport=websocket",
                                                            "rtsp://app.ops.example:8554", "wheps://app.ops.example:8889"};
    // Overrides act one by one: positions 0 and 2 are replaced, while 1 and 3 still follow the
    // server name.
    QTest::newRow("overrides, one each") << QStringList{"http://127.0.0.1:4000/api/v1", "", "rtsp://127.0.0.1:8554", ""}
                                         << QStringList{"http://127.0.0.1:4000/api/v1",
                                                        "wss://ws.ops.example:11055/socket.io/?EIO=4&transport=websocket",
                                                        "rtsp://127.0.0.1:8554", "wheps://app.ops.example:8889"};
    QTest::newRow("all overridden") << QStringList{"http://h/a", "ws://h/s", "rtsp://h", "whep://h"}
                                    << QStringList{"http://h/a", "ws://h/s", "rtsp://h", "whep://h"};
}

void SarvoEndpointsTest::derived()
{
    QFETCH(QStringList, environment);
    QFETCH(QStringList, expected);
    for (int i = 0; i < 4; ++i) {
        // Has to come before fromServerAddress(), which takes the overrides into account while it
        // builds the result.
        qputenv(kVariables[i], environment.at(i).toUtf8());
    }
    const SarvoEndpoints endpoints = SarvoEndpoints::fromServerAddress(QStringLiteral("ops.example"));
    QCOMPARE(endpoints.apiBaseUrl.toString(), expected.at(0));
    QCOMPARE(endpoints.websocketUrl.toString(), expected.at(1));
    QCOMPARE(endpoints.rtspBaseUrl.toString(), expected.at(2));
    QCOMPARE(endpoints.whepBaseUrl.toString(), expected.at(3));
    QVERIFY(endpoints == SarvoEndpoints::fromServerAddress(QStringLiteral("ops.example")));
    // Another server name gives equal endpoints only if all four addresses are overridden. With
    // two empty entries, as in the second row, count() is 2 and the results must differ.
    QCOMPARE(endpoints == SarvoEndpoints::fromServerAddress(QStringLiteral("other.example")), environment.count(QString()) == 0);
}

// REST paths are relative: with the slash they resolve below the base's path, not beside it.
void SarvoEndpointsTest::trailingSlash_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("resolved");

    // Without the added slash, resolving "towers/" would replace the last segment and give
    // /api/towers/.
    QTest::newRow("no slash") << "https://api.ops.example/api/v1" << "https://api.ops.example/api/v1/towers/";
    QTest::newRow("slash kept") << "http://127.0.0.1:4000/api/v1/" << "http://127.0.0.1:4000/api/v1/towers/";
    QTest::newRow("no path") << "http://127.0.0.1:4000" << "http://127.0.0.1:4000/towers/";
    // The escape %20 has to survive, and the base's query does not carry over to the resolved
    // address.
    QTest::newRow("encoded path") << "http://h/a%20b?x=1" << "http://h/a%20b/towers/";
}

void SarvoEndpointsTest::trailingSlash()
{
    QFETCH(QString, base);
    QFETCH(QString, resolved);
    const QUrl url = sarvoEnsureTrailingSlash(QUrl(base));
    QCOMPARE(url.resolved(QUrl(QStringLiteral("towers/"))).toString(QUrl::FullyEncoded), resolved);
    // Applying it a second time changes nothing, so callers need not know whether a base was
    // already prepared.
    QCOMPARE(sarvoEnsureTrailingSlash(url), url);
}

OBK_REGISTER_TEST(SarvoEndpointsTest);
#include "SarvoEndpointsTest.moc"
