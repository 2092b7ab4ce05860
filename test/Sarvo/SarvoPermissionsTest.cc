/*
 * Checks how a user record becomes a role, a permission list and the two admin flags. Each row
 * holds the record as JSON text with the expected values; the test parses it and compares them
 * all. What canOperate() and canManageOwnOrg() should say is worked out from the same row, so the
 * rows need no columns for them.
 */
#include "Sarvo/SarvoPermissions.h"

#include "common/OBKTestMain.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QTest>

// The role and permissions of the signed-in user, from the user record the service gets.
class SarvoPermissionsTest : public QObject
{
    Q_OBJECT

private slots:
    void fromUserRecord_data();
    void fromUserRecord();
};

void SarvoPermissionsTest::fromUserRecord_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("permissions");
    QTest::addColumn<bool>("superAdmin");
    QTest::addColumn<bool>("guestAdmin");

    // In alphabetical order, because the test compares it with sorted().
    const QStringList all = {"org:manage", "terminal:operate", "terminal:view"};
    // An empty record is nobody, with no role and no permissions, while the bare id in the next
    // row already makes a viewer.
    QTest::newRow("nobody") << QByteArray("{}") << "" << QStringList{} << false << false;
    QTest::newRow("bare record") << QByteArray(R"({"_id":"u1"})") << "viewer" << QStringList{"terminal:view"} << false << false;
    // Roles are compared with their case: "Admin" is unknown and falls back to viewer.
    QTest::newRow("role in other case") << QByteArray(R"({"role":"Admin"})") << "viewer" << QStringList{"terminal:view"} << false << false;
    // is_admin decides only where the role is null. In the next row the role is there but is a
    // number, and the result is a viewer in spite of is_admin.
    QTest::newRow("null role, is_admin") << QByteArray(R"({"role":null,"is_admin":true})") << "admin" << all << false << false;
    QTest::newRow("role not text") << QByteArray(R"({"role":1,"is_admin":true})") << "viewer" << QStringList{"terminal:view"} << false << false;
    QTest::newRow("pilot") << QByteArray(R"({"role":"pilot"})") << "pilot" << QStringList{"terminal:operate", "terminal:view"} << false << false;
    // A super admin gets all permissions while the role stays viewer, and the two different
    // organisations do not make a guest admin here.
    QTest::newRow("super admin viewer") << QByteArray(R"({"role":"viewer","is_super_admin":true,"organization":"a","original_organization":"b"})")
                                        << "viewer" << all << true << false;
    // A capabilities list takes the place of the role's permissions, even when it is empty.
    QTest::newRow("no capabilities") << QByteArray(R"({"role":"admin","capabilities":[]})") << "admin" << QStringList{} << false << false;
    // The repeated entry counts once and the number is dropped. The viewer's usual terminal:view
    // is not added.
    QTest::newRow("capabilities repeated, a number") << QByteArray(R"({"role":"viewer","capabilities":["terminal:operate","terminal:operate",3]})")
                                                     << "viewer" << QStringList{"terminal:operate"} << false << false;
    QTest::newRow("guest admin") << QByteArray(R"({"role":"admin","organization":"o2","original_organization":"o1"})") << "admin" << all
                                 << false << true;
    QTest::newRow("own organisation") << QByteArray(R"({"role":"admin","organization":"o1","original_organization":"o1"})") << "admin"
                                      << all << false << false;
    // Empty text, 0, false and null all count as no original organisation, so an admin in o2 is no
    // guest.
    for (const char *original : {R"("")", "0", "false", "null"}) {
        QTest::addRow("original organisation %s", original)
            << QByteArray(R"({"role":"admin","organization":"o2","original_organization":)") + original + "}" << "admin" << all << false
            << false;
    }
    // The original organisation is the text that JavaScript makes of a plain object; this pair
    // must not count as a guest admin either.
    QTest::newRow("organisation as object") << QByteArray(R"({"role":"admin","organization":{"_id":"o2"},"original_organization":"[object Object]"})")
                                            << "admin" << all << false << false;
}

void SarvoPermissionsTest::fromUserRecord()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, role);
    QFETCH(QStringList, permissions);
    QFETCH(bool, superAdmin);
    QFETCH(bool, guestAdmin);
    const SarvoPermissions result = SarvoPermissions::fromUserRecord(QJsonDocument::fromJson(record).object());
    QCOMPARE(result.role, role);
    QCOMPARE(result.sorted(), permissions);
    QCOMPARE(result.isSuperAdmin, superAdmin);
    QCOMPARE(result.isGuestAdmin, guestAdmin);
    QCOMPARE(result.canOperate(), permissions.contains(QStringLiteral("terminal:operate")));
    // A guest admin holds org:manage too, but not for an organisation of their own.
    QCOMPARE(result.canManageOwnOrg(), permissions.contains(QStringLiteral("org:manage")) && !guestAdmin);
    // The record is parsed a second time, so == has to compare contents.
    QVERIFY(result == SarvoPermissions::fromUserRecord(QJsonDocument::fromJson(record).object()));
}

OBK_REGISTER_TEST(SarvoPermissionsTest);
#include "SarvoPermissionsTest.moc"
