/*
 * Exercises a list model of QObject pointers with a fresh model for each test method, while Qt's
 * model tester listens to its signals and reports breaches of the model contract as test failures.
 * The tests change the rows, then compare the content with the number and arguments of the signals
 * sent. A small item class with a dirty property stands in for editable objects and lets the tests
 * follow the flag from child to model and back. The model is expected not to own its rows, so most
 * items simply live on the stack of a test.
 */
#include "QmlControls/QmlObjectListModel.h"

#include "common/OBKTestMain.h"

#include <QtCore/QPointer>
#include <QtQml/QJSEngine>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// An editable object that takes part in "unsaved changes" tracking.
class ListModelTestItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY dirtyChanged)

public:
    explicit ListModelTestItem(const QString &name = QString(), QObject *parent = nullptr)
        : QObject(parent)
    {
        setObjectName(name);
    }
    bool dirty() const { return _dirty; }
    // Emits even when the value stays the same. The tests depend on this: a repeated
    // setDirty(false) still sends a signal, so counting signals shows whether the model called the
    // child at all.
    void setDirty(bool dirty)
    {
        _dirty = dirty;
        emit dirtyChanged(dirty);
    }

signals:
    void dirtyChanged(bool dirty);

private:
    bool _dirty = false;
};

// The list model of QObject pointers: Qt's model contract, count, nested
// resets, the dirty flag that follows the children, and ownership.
class QmlObjectListModelTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void insertAndRemove();
    void nestedResetGivesOneReset();
    void unbalancedEndReset();
    void indexesAndRoles();
    void dirtyFollowsChildren();
    void setDirtyFalseCleansChildren();
    void removedChildNoLongerCounts();
    void clearAndDeleteContents();
    void noOwnership();

private:
    // Both pointers are set by init() before each test method and released by cleanup() after it.
    // A test that deletes them itself must set them to null.
    QmlObjectListModel *_model = nullptr;
    QAbstractItemModelTester *_tester = nullptr;
};

void QmlObjectListModelTest::init()
{
    _model = new QmlObjectListModel();
    _tester = new QAbstractItemModelTester(_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void QmlObjectListModelTest::cleanup()
{
    // The tester goes first, as it observes the model.
    delete _tester;
    delete _model;
}

void QmlObjectListModelTest::insertAndRemove()
{
    ListModelTestItem a(QStringLiteral("a")), b(QStringLiteral("b")), c(QStringLiteral("c"));
    QSignalSpy countSpy(_model, &ObjectItemModelBase::countChanged);
    QSignalSpy insertedSpy(_model, &QAbstractItemModel::rowsInserted);

    _model->append(&a);
    // The list goes in as one block in front of a, giving b, c, a. That is one rowsInserted and
    // one countChanged for two objects, hence two of each signal together with the append.
    _model->insert(0, QList<QObject *>({&b, &c}));
    QCOMPARE(_model->count(), 3);
    QCOMPARE(countSpy.count(), 2);
    QCOMPARE(countSpy.last().first().toInt(), 3);
    QCOMPARE(insertedSpy.count(), 2);
    QCOMPARE(_model->get(0), &b);
    QCOMPARE(_model->get(1), &c);
    QCOMPARE(_model->get(2), &a);
    QVERIFY(_model->contains(&c));

    QCOMPARE(_model->removeOne(&c), &c);
    QVERIFY(!_model->contains(&c));
    QCOMPARE(_model->removeAt(0), &b);
    QCOMPARE(_model->count(), 1);
    QCOMPARE(countSpy.last().first().toInt(), 1);

    // The expected warning has to be announced before the call, and the test fails if it never
    // comes. The numbers in it are the requested index 5 and the count 1.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Invalid index - index:count 5 1")));
    _model->insert(5, &b);
    // The out-of-range insert is not dropped: the object lands at the end, here at index 1.
    QCOMPARE(_model->objectAt(1), &b);
    QCOMPARE(_model->count(), 2);
}

void QmlObjectListModelTest::nestedResetGivesOneReset()
{
    ListModelTestItem a, b;
    _model->append(&a);
    // Appending made the model dirty. Cleaning it here lets the spy below see the change to dirty
    // inside the reset.
    _model->setDirty(false);

    QSignalSpy aboutSpy(_model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy resetSpy(_model, &QAbstractItemModel::modelReset);
    QSignalSpy countSpy(_model, &ObjectItemModelBase::countChanged);
    QSignalSpy insertedSpy(_model, &QAbstractItemModel::rowsInserted);
    QSignalSpy dirtySpy(_model, &ObjectItemModelBase::dirtyChanged);

    _model->beginResetModel();
    _model->beginResetModel();
    _model->append(&b);
    _model->clear();
    _model->append(&a);
    _model->endResetModel();
    // After one of two endResetModel() calls the reset is still open, so row, count and reset
    // signals are held back. The dirty flag is not: it is announced at once, and a single time for
    // all the changes, since it is already true after the first.
    QCOMPARE(resetSpy.count(), 0);
    QCOMPARE(countSpy.count(), 0);
    QCOMPARE(insertedSpy.count(), 0);
    QCOMPARE(dirtySpy.count(), 1);
    QCOMPARE(dirtySpy.first().first().toBool(), true);

    _model->endResetModel();
    QCOMPARE(aboutSpy.count(), 1);
    QCOMPARE(resetSpy.count(), 1);
    // One countChanged arrives at the outer end although the count is 1 both before and after the
    // reset.
    QCOMPARE(countSpy.count(), 1);
    QCOMPARE(countSpy.first().first().toInt(), 1);
    QCOMPARE(_model->get(0), &a);
}

void QmlObjectListModelTest::unbalancedEndReset()
{
    QSignalSpy resetSpy(_model, &QAbstractItemModel::modelReset);
    QSignalSpy countSpy(_model, &ObjectItemModelBase::countChanged);
    QTest::ignoreMessage(QtWarningMsg, "endResetModel called without prior beginResetModel");
    _model->endResetModel();
    QCOMPARE(resetSpy.count(), 0);
    QCOMPARE(countSpy.count(), 0);
}

void QmlObjectListModelTest::indexesAndRoles()
{
    ListModelTestItem unnamed;
    _model->append(&unnamed);
    // A null pointer is accepted as a row and counts, which makes the valid rows 0 and 1.
    _model->append(static_cast<QObject *>(nullptr));

    // Tries both sides of the range: -1, and 2, which is one past the end. get() has to warn and
    // return null; for objectAt() just the null is checked.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^InternalError: Invalid index - index:count -1 2")));
    QVERIFY(!_model->get(-1));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^InternalError: Invalid index - index:count 2 2")));
    QVERIFY(!_model->get(2));
    QVERIFY(!_model->objectAt(-1));
    QVERIFY(!_model->objectAt(2));

    // The model is flat: there is no second column, and a row has no children of its own.
    QVERIFY(!_model->index(0, 1).isValid());
    const QModelIndex first = _model->index(0, 0);
    QVERIFY(!_model->hasChildren(first));
    QCOMPARE(_model->rowCount(first), 0);
    // An object without a name gives a valid but empty string, while the null row further down
    // gives an invalid variant. A view can tell the two apart.
    QCOMPARE(_model->data(first, ObjectItemModelBase::TextRole), QVariant(QString()));
    QCOMPARE(_model->data(first, ObjectItemModelBase::ObjectRole).value<QObject *>(), &unnamed);
    QVERIFY(!_model->data(_model->index(1, 0), ObjectItemModelBase::TextRole).isValid());
    QVERIFY(!_model->data(first, Qt::DisplayRole).isValid());
    QCOMPARE(_model->roleNames().value(ObjectItemModelBase::ObjectRole), QByteArray("object"));
    QCOMPARE(_model->roleNames().value(ObjectItemModelBase::TextRole), QByteArray("text"));

    ListModelTestItem replacement;
    // The two appends left the model dirty, so it is cleaned first. Otherwise the last check could
    // not show that replacing an object leaves the flag alone.
    _model->setDirty(false);
    QSignalSpy changedSpy(_model, &QAbstractItemModel::dataChanged);
    // The text role is read-only. The refused call must not announce a change either, as the count
    // of one below covers both calls.
    QVERIFY(!_model->setData(first, QVariant::fromValue<QObject *>(&replacement), ObjectItemModelBase::TextRole));
    QVERIFY(_model->setData(first, QVariant::fromValue<QObject *>(&replacement), ObjectItemModelBase::ObjectRole));
    QCOMPARE(changedSpy.count(), 1);
    QCOMPARE(_model->get(0), &replacement);
    QVERIFY(!_model->dirty());
}

void QmlObjectListModelTest::dirtyFollowsChildren()
{
    ListModelTestItem item;
    QObject plain;
    _model->append(&item);
    _model->append(&plain);
    // Adding rows is itself an unsaved change: neither object is dirty at this point. The plain
    // QObject has no dirty property, and the model has to cope with that.
    QVERIFY(_model->dirty());

    QSignalSpy dirtySpy(_model, &ObjectItemModelBase::dirtyChanged);
    _model->setDirty(true);
    QCOMPARE(dirtySpy.count(), 0);
    // The child's own dirtyChanged(false) echoes through the model before the model's.
    _model->setDirty(false);
    QCOMPARE(dirtySpy.count(), 2);
    QCOMPARE(dirtySpy.last().first().toBool(), false);

    // A clean child reporting false still makes the model announce its flag.
    dirtySpy.clear();
    item.setDirty(false);
    QCOMPARE(dirtySpy.count(), 1);
    QCOMPARE(dirtySpy.first().first().toBool(), false);
    QVERIFY(!_model->dirty());

    item.setDirty(true);
    QVERIFY(_model->dirty());
}

void QmlObjectListModelTest::setDirtyFalseCleansChildren()
{
    ListModelTestItem first, second;
    _model->append(&first);
    _model->append(&second);
    // The null row is there for the walk over the children, which has to step over it.
    _model->append(static_cast<QObject *>(nullptr));
    _model->setDirty(false);

    // Clean model: children are not touched.
    second.setDirty(true);
    QVERIFY(_model->dirty());
    _model->setDirty(false);
    QVERIFY(!second.dirty());
    QVERIFY(!_model->dirty());

    first.setDirty(true);
    QSignalSpy itemSpy(&first, &ListModelTestItem::dirtyChanged);
    _model->setDirty(false);
    QCOMPARE(itemSpy.count(), 1);
    _model->setDirty(false);
    // The model was already clean, so the second call must stop before it reaches the children.
    // Had it called the item, the item would have sent a second signal.
    QCOMPARE(itemSpy.count(), 1);
}

void QmlObjectListModelTest::removedChildNoLongerCounts()
{
    ListModelTestItem removed, cleared;
    _model->append(&removed);
    _model->append(&cleared);
    QCOMPARE(_model->removeAt(0), &removed);
    _model->setDirty(false);
    removed.setDirty(true);
    // Removing a row also ends the link to its object's flag, so a change in the removed object no
    // longer reaches the model.
    QVERIFY(!_model->dirty());

    // clear() keeps the children connected.
    _model->clear();
    QCOMPARE(_model->count(), 0);
    cleared.setDirty(true);
    QVERIFY(_model->dirty());
}

void QmlObjectListModelTest::clearAndDeleteContents()
{
    QPointer<QObject> a = new ListModelTestItem;
    QPointer<QObject> b = new QObject;
    _model->append(a.data());
    _model->append(b.data());
    QSignalSpy resetSpy(_model, &QAbstractItemModel::modelReset);
    _model->clearAndDeleteContents();
    QCOMPARE(_model->count(), 0);
    QCOMPARE(resetSpy.count(), 1);
    // Deletion is deferred: both objects still exist right after the call. The next line runs the
    // event loop for up to a second, and the QPointers turn null once the objects are gone.
    QVERIFY(a && b);
    QTRY_VERIFY_WITH_TIMEOUT(!a && !b, 1000);
}

void QmlObjectListModelTest::noOwnership()
{
    QPointer<QObject> item = new ListModelTestItem;
    _model->append(item.data());
    // With CppOwnership the JavaScript garbage collector leaves an object alone, even one without
    // a parent that QML has received.
    QCOMPARE(QJSEngine::objectOwnership(item), QJSEngine::CppOwnership);
    QCOMPARE(QJSEngine::objectOwnership(_model), QJSEngine::CppOwnership);
    _model->removeAt(0);
    _model->append(item.data());
    // The model is deleted early, while it still holds the item, to see that the item survives.
    // Both members are set to null because cleanup() still runs afterwards, and deleting null does
    // nothing.
    delete _tester;
    _tester = nullptr;
    delete _model;
    _model = nullptr;
    QVERIFY(item);
    // Nothing else deletes the item, so the test has to.
    delete item;
}

OBK_REGISTER_TEST(QmlObjectListModelTest);
#include "QmlObjectListModelTest.moc"
