/*
 * Walks the process-wide service along data-driven paths and checks what one further call does to
 * its state, its signals and its log. Both tests first take the row's `path` of allowed steps,
 * then note the state and the length of the recorded log, so that what they compare afterwards
 * belongs to the call under test alone. The service is a single shared instance that outlives each
 * row, so it is put back to signed out, with no stored error, before and after every one.
 */
#include "Sarvo/SarvoService.h"

#include "common/LogLineRecorder.h"
#include "common/OBKTestMain.h"

#include <QtCore/QLoggingCategory>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

Q_DECLARE_METATYPE(QList<SarvoService::State>)

// The service's one state machine: the moves it makes, those it refuses, and its errors.
class SarvoServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void transitions_data();
    void transitions();
    void errors_data();
    void errors();

private:
    // The result of the move is dropped because a service that is already in LoggedOut answers
    // false, which is no failure here.
    void reset()
    {
        (void)_service->transitionTo(SarvoService::LoggedOut);
        _service->_clearError();
    }

    SarvoService *_service = nullptr;
    std::unique_ptr<LogLineRecorder> _log;
};

using S = SarvoService;

void SarvoServiceTest::init()
{
    QLoggingCategory::setFilterRules(QStringLiteral("Sarvo.debug=true"));
    _service = SarvoService::instance();
    reset();
    // Created after reset(), so the lines of that clean-up move are not in the record.
    _log = std::make_unique<LogLineRecorder>(QStringLiteral("Sarvo"));
}

void SarvoServiceTest::cleanup()
{
    reset();
    _log.reset();
    QLoggingCategory::setFilterRules(QString());
}

// `path` leads from LoggedOut to the state under test, every step allowed.
void SarvoServiceTest::transitions_data()
{
    QTest::addColumn<QList<S::State>>("path");
    QTest::addColumn<S::State>("target");
    QTest::addColumn<bool>("moved");

    QTest::newRow("signed out to ready") << QList<S::State>{} << S::Ready << false;
    QTest::newRow("sign-in starts") << QList<S::State>{} << S::Authenticating << true;
    // Ready is refused straight from Awaiting2FA; the next row shows the way out, back to
    // Authenticating.
    QTest::newRow("two-factor passes through authenticating") << QList{S::Authenticating, S::Awaiting2FA} << S::Ready << false;
    QTest::newRow("code sent") << QList{S::Authenticating, S::Awaiting2FA} << S::Authenticating << true;
    QTest::newRow("ready cannot skip to connected") << QList{S::Authenticating, S::Ready} << S::Connected << false;
    QTest::newRow("tower released") << QList{S::Authenticating, S::Ready, S::AcquiringControl, S::Provisioning, S::Connected,
                                             S::Releasing}
                                    << S::Ready << true;
    QTest::newRow("connected cannot go back to ready") << QList{S::Authenticating, S::Ready, S::AcquiringControl, S::Provisioning,
                                                               S::Connected}
                                                       << S::Ready << false;
    QTest::newRow("sign-out from a tower") << QList{S::Authenticating, S::Ready, S::AcquiringControl} << S::LoggedOut << true;
    QTest::newRow("error recovers to ready") << QList{S::Authenticating, S::Error} << S::Ready << true;
    QTest::newRow("error cannot take control") << QList{S::Authenticating, S::Error} << S::AcquiringControl << false;
}

void SarvoServiceTest::transitions()
{
    QFETCH(QList<S::State>, path);
    QFETCH(S::State, target);
    QFETCH(bool, moved);
    for (const S::State step : path) {
        QVERIFY(_service->transitionTo(step));
    }
    const S::State before = _service->state();
    // Attached after the path was walked, so its count covers the tested move only: 1 when it is
    // made, 0 when it is refused.
    QSignalSpy changed(_service, &SarvoService::stateChanged);
    qsizetype from = _log->lines().size();
    QCOMPARE(_service->transitionTo(target), moved);
    QCOMPARE(_service->state(), moved ? target : before);
    QCOMPARE(changed.count(), moved ? 1 : 0);
    const QString logged = _log->lines().mid(from).join('\n');
    // "status" carries the number of the requested state even when the move is refused. The comma
    // after %2 ends the number: a target of 1 looks for `"status":1,` and cannot match a 12.
    QVERIFY2(logged.contains(QStringLiteral(R"("operation":"service.%1","reconnectCount":0,"status":%2,)")
                                 .arg(moved ? "transition" : "transitionRejected")
                                 .arg(int(target))),
             qPrintable(logged));
    // Signed in means every state but LoggedOut and Error, so Authenticating already counts.
    QCOMPARE(_service->loggedIn(), _service->state() != S::LoggedOut && _service->state() != S::Error);

    // The state it is in: no move, nothing said.
    from = _log->lines().size();
    // Unlike a refused move to another state, which logs service.transitionRejected, this one
    // returns false without a line.
    QVERIFY(!_service->transitionTo(_service->state()));
    QCOMPARE(_log->lines().size(), from);
}

void SarvoServiceTest::errors_data()
{
    QTest::addColumn<QList<S::State>>("path");
    QTest::addColumn<QString>("errorType");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("storedType");

    QTest::newRow("while signed out") << QList<S::State>{} << "ping_timeout" << false << "";
    // Error is entered here by a plain transition, not by a report, so no type is stored.
    QTest::newRow("already failed") << QList{S::Authenticating, S::Error} << "" << false << "";
    QTest::newRow("during sign-in") << QList{S::Authenticating} << "missing_organization" << true << "missing_organization";
    // An empty type is replaced by "service_error" when the report is taken; a refused report is
    // logged with the type as given, as in the row "already failed".
    QTest::newRow("no type given") << QList{S::Authenticating, S::Ready} << "" << true << "service_error";
}

void SarvoServiceTest::errors()
{
    QFETCH(QList<S::State>, path);
    QFETCH(QString, errorType);
    QFETCH(bool, taken);
    QFETCH(QString, storedType);
    for (const S::State step : path) {
        QVERIFY(_service->transitionTo(step));
    }
    const S::State before = _service->state();
    QSignalSpy errorChanged(_service, &SarvoService::errorChanged);
    const qsizetype from = _log->lines().size();
    QCOMPARE(_service->_reportError(errorType, QStringLiteral("It failed")), taken);
    QCOMPARE(_service->state(), taken ? S::Error : before);
    QCOMPARE(_service->errorType(), storedType);
    QCOMPARE(_service->errorMessage(), taken ? QStringLiteral("It failed") : QString());
    QCOMPARE(errorChanged.count(), taken ? 1 : 0);
    const QString logged = _log->lines().mid(from).join('\n');
    // Here "status" is the state before the report, not the one after it: "during sign-in" logs
    // service.error with the number of Authenticating although the service is in Error by then.
    QVERIFY2(logged.contains(QStringLiteral(R"("errorType":"%1","operation":"service.%2","reconnectCount":0,"status":%3,)")
                                 .arg(taken ? storedType : errorType, taken ? "error" : "errorRejected")
                                 .arg(int(before))),
             qPrintable(logged));
    if (taken) {
        // Once failed, a second error is refused and changes nothing.
        QVERIFY(!_service->_reportError(QStringLiteral("other"), QStringLiteral("Again")));
        // Still the one signal of the first report.
        QCOMPARE(errorChanged.count(), 1);
        QCOMPARE(_service->errorType(), storedType);
    }
}

OBK_REGISTER_TEST(SarvoServiceTest);
#include "SarvoServiceTest.moc"
