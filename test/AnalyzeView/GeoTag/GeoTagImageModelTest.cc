/*
 * Exercises GeoTagImageModel by itself, without a controller. Rows are added through addImage and
 * changed through setStatus and setCoordinate, while signal spies record what the model announces,
 * so a test can tell a real change from a call that must stay silent. Roles are written as their
 * numbers, 257 to 262, which makes a renumbering fail here. Each test builds a model of its own
 * and shares nothing with the others.
 */
#include "AnalyzeView/GeoTag/GeoTagImageModel.h"
#include "common/OBKTestMain.h"

#include <QtCore/QStringListModel>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

// The image list of a geotagging run: its rows and roles, and which changes it announces.
class GeoTagImageModelTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndRoles();
    void dataOutsideTheRows_data();
    void dataOutsideTheRows();
    void statusChanges();
    void coordinateChanges();
    void clearing();
};

namespace {

using Roles = QList<int>;

// Makes indexes the model would not hand out itself.
class IndexMaker : public GeoTagImageModel
{
public:
    using GeoTagImageModel::createIndex;
};

Roles changedRoles(const QSignalSpy &spy, int at)
{
    // The arguments of dataChanged are the first index, the last index and the list of roles, so
    // the roles are at position 2.
    return spy.at(at).at(2).value<Roles>();
}

} // namespace

void GeoTagImageModelTest::rowsAndRoles()
{
    GeoTagImageModel model;
    // Watches the model from here on and fails the test if a signal or an index breaks the rules
    // of Qt's item models. It has to exist before the first row is added.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy count(&model, &GeoTagImageModel::countChanged);
    for (const char *name : {"a.jpg", "b.JPG", "c.jpeg"}) {
        model.addImage(QStringLiteral("/images/run/") + QLatin1String(name));
    }
    QCOMPARE(inserted.size(), 3);
    QCOMPARE(count.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Arguments 1 and 2 of rowsInserted are the first and last new row. Both equal i, so each
        // image is appended as a single row.
        QCOMPARE(inserted.at(i).at(1).toInt(), i);
        QCOMPARE(inserted.at(i).at(2).toInt(), i);
    }
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.count(), 3);

    // The numbers start at Qt::UserRole + 1, which is 257. The whole hash is compared, so Qt's
    // default names such as "display" must be absent.
    QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{257, "fileName"}, {258, "filePath"}, {259, "status"},
                                                         {260, "statusString"}, {261, "errorMessage"}, {262, "coordinate"}}));
    const QModelIndex second = model.index(1);
    // The file name is the last part of the path with its case kept. A new row starts as Pending,
    // with no message and an invalid coordinate.
    QCOMPARE(second.data(257).toString(), QStringLiteral("b.JPG"));
    QCOMPARE(second.data(258).toString(), QStringLiteral("/images/run/b.JPG"));
    QCOMPARE(second.data(259).toInt(), int(GeoTagImageModel::Pending));
    QCOMPARE(second.data(260).toString(), QStringLiteral("Pending"));
    QCOMPARE(second.data(261).toString(), QString());
    QVERIFY(!second.data(262).value<QGeoCoordinate>().isValid());

    // The list follows the numeric order of the statuses, from 0 for Pending to 4 for Failed;
    // inserting a status in between would break the match.
    const QStringList texts{"Pending", "Processing", "Tagged", "Skipped", "Failed"};
    for (int status = 0; status < texts.size(); ++status) {
        QCOMPARE(GeoTagImageModel::statusText(status), texts.at(status));
    }
    // One step past either end gives an empty string.
    QCOMPARE(GeoTagImageModel::statusText(5), QString());
    QCOMPARE(GeoTagImageModel::statusText(-1), QString());
}

void GeoTagImageModelTest::dataOutsideTheRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("foreign");
    // Roles 256 and 263 lie just outside the table of 257 to 262. The last two rows use the valid
    // role 257, so there only the index can be the reason for an empty result.
    QTest::newRow("display role") << 0 << int(Qt::DisplayRole) << false;
    QTest::newRow("role below the table") << 0 << 256 << false;
    QTest::newRow("role above the table") << 0 << 263 << false;
    QTest::newRow("row past the end") << 1 << 257 << false;
    QTest::newRow("another model's index") << 0 << 257 << true;
}

void GeoTagImageModelTest::dataOutsideTheRows()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(bool, foreign);
    IndexMaker model;
    model.addImage("/images/a.jpg");
    QStringListModel other({"x", "y"});
    // index(1) on a model with one row returns an invalid index, which would not test the row
    // check in data(). createIndex, protected in Qt and opened up by IndexMaker, makes an index
    // that belongs to the model but points past its end.
    const QModelIndex index = foreign ? other.index(row) : model.createIndex(row, 0);
    QVERIFY(!model.data(index, role).isValid());
    QVERIFY(!model.data(QModelIndex(), 257).isValid());
}

void GeoTagImageModelTest::statusChanges()
{
    GeoTagImageModel model;
    model.addImage("/images/a.jpg");
    model.addImage("/images/b.jpg");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Only row 1 may be announced, and row 0 has to stay Pending.
    model.setStatus(1, GeoTagImageModel::Skipped, "No matching trigger");
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 1);
    // The status, its text and the message are announced together, because one call can change all
    // three.
    QCOMPARE(changedRoles(changed, 0), (Roles{259, 260, 261}));
    QCOMPARE(model.index(1).data(260).toString(), QStringLiteral("Skipped"));
    QCOMPARE(model.index(1).data(261).toString(), QStringLiteral("No matching trigger"));
    QCOMPARE(model.index(0).data(259).toInt(), int(GeoTagImageModel::Pending));

    // The same status and message again: nothing to announce.
    model.setStatus(1, GeoTagImageModel::Skipped, "No matching trigger");
    QCOMPARE(changed.size(), 1);
    // The same status with another message is a change.
    model.setStatus(1, GeoTagImageModel::Skipped, "Time outside the log");
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changedRoles(changed, 1), (Roles{259, 260, 261}));
    QCOMPARE(model.index(1).data(261).toString(), QStringLiteral("Time outside the log"));

    // With two rows, -1 and 2 are the nearest rows outside; both calls are ignored without a
    // signal.
    model.setStatus(-1, GeoTagImageModel::Failed, "x");
    model.setStatus(2, GeoTagImageModel::Failed, "x");
    QCOMPARE(changed.size(), 2);
}

void GeoTagImageModelTest::coordinateChanges()
{
    GeoTagImageModel model;
    model.addImage("/images/a.jpg");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QGeoCoordinate position(-33.5, 151.25, 40.0);
    model.setCoordinate(0, position);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changedRoles(changed, 0), (Roles{262}));
    QCOMPARE(model.index(0).data(262).value<QGeoCoordinate>(), position);
    // None of these three calls may signal: the first repeats the stored position, the others name
    // rows outside a model with one row.
    model.setCoordinate(0, position);
    model.setCoordinate(1, QGeoCoordinate(1, 2));
    model.setCoordinate(-1, QGeoCoordinate(1, 2));
    QCOMPARE(changed.size(), 1);
}

void GeoTagImageModelTest::clearing()
{
    GeoTagImageModel model;
    QSignalSpy count(&model, &GeoTagImageModel::countChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Clearing an empty model changes nothing, so neither a reset nor a count change is announced.
    model.clear();
    QCOMPARE(count.size(), 0);
    QCOMPARE(reset.size(), 0);

    model.addImage("/images/a.jpg");
    model.addImage("/images/b.jpg");
    // Drops the two signals that addImage caused, so that the spy counts only what clear() sends.
    count.clear();
    model.clear();
    QCOMPARE(count.size(), 1);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0).isValid());
}

// The moc output follows the class, which is defined in this .cc.
OBK_REGISTER_TEST(GeoTagImageModelTest);
#include "GeoTagImageModelTest.moc"
