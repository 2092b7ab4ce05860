#include "common/OBKTestMain.h"

#include "AppUpdate/UpdaterBackend.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>

// The back end over the updater library, run from the build tree: not a
// managed installation, so nothing is checked, downloaded or handed over.
class UpdaterBackendTest : public QObject
{
    Q_OBJECT

private slots:
    void outsideAManagedInstallation();
};

void UpdaterBackendTest::outsideAManagedInstallation()
{
    AppUpdate::UpdaterBackend backend;
    QVERIFY(!backend.isAvailable());

    const AppUpdate::CheckResult check = backend.checkForUpdates("http://127.0.0.1:9/updates/linux-stable", "", false);
    QCOMPARE(check.status, AppUpdate::CheckStatus::NotInstalled);
    QVERIFY2(check.errorString.endsWith("is not part of a managed installation"), qPrintable(check.errorString));
    QVERIFY(check.errorString.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));

    // A check that found nothing leaves nothing to download or hand over.
    int progressCalls = 0;
    const AppUpdate::DownloadResult download = backend.downloadUpdates("1.1.0", [&](int) { ++progressCalls; });
    QVERIFY(!download.success);
    QCOMPARE(download.errorString, "no update has been checked for");
    QCOMPARE(progressCalls, 0);
    QString error;
    QVERIFY(!backend.waitExitThenApplyUpdates("1.1.0", false, true, &error));
    QCOMPARE(error, "no update has been downloaded");
    QVERIFY(!backend.waitExitThenApplyUpdates("1.1.0", false, true, nullptr));
}

OBK_REGISTER_TEST(UpdaterBackendTest);
#include "UpdaterBackendTest.moc"
