/*
 * Drives a tree model of QObject pointers through its own calls and checks both its answers and
 * the signals it sends. Every test function gets a fresh model from init(), with a
 * QAbstractItemModelTester attached, so a breach of the item model protocol fails the test even
 * where the body does not look for it. The objects put into the tree are members of the test class
 * and are reused from test to test. A signal spy counts only from where it is created, so its
 * place in a test body decides which changes are counted.
 */
#include "QmlControls/QmlObjectTreeModel.h"

#include "common/OBKTestMain.h"

#include <QtCore/QPointer>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// An editable object that takes part in "unsaved changes" tracking.
class TreeModelTestItem : public QObject
{
    Q_OBJECT

public:
    explicit TreeModelTestItem(const QString &name = QString())
    {
        setObjectName(name);
    }

signals:
    // Nothing in this class emits it: the tests do so themselves, to play an object that has just
    // gained unsaved changes.
    void dirtyChanged(bool dirty);
};

// The tree model of QObject pointers: structure, separators, count over all
// nodes, nested resets and dirty tracking.
class QmlObjectTreeModelTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void separatorsAndCount();
    void childDoesNotRefreshParentSeparator();
    void appendRefreshesSeparatorOfRowAbove();
    void removingLastRowRefreshesSeparatorOfNewLast();
    void insertRowChecks();
    void removeSubtree();
    void refusedCalls();
    void clearOnEmptyTreeIsSilent();
    void depthAndSearch();
    void insertInsideReset();
    void removeChildren();
    void dirtyTracking();

private:
    // Goes through data(), as a view does, so the tests check the value a delegate would be given.
    bool _separator(const QModelIndex &index) const
    {
        return _model->data(index, QmlObjectTreeModel::SeparatorRole).toBool();
    }

    QmlObjectTreeModel *_model = nullptr;
    QAbstractItemModelTester *_tester = nullptr;
    // These are members and not heap objects, so the model must let go of them without deleting
    // them.
    TreeModelTestItem _a{QStringLiteral("a")}, _b{QStringLiteral("b")}, _c{QStringLiteral("c")},
        _d{QStringLiteral("d")}, _e{QStringLiteral("e")};
};

void QmlObjectTreeModelTest::init()
{
    _model = new QmlObjectTreeModel();
    // In QtTest mode a failed check of the tester counts as a failure of the running test
    // function.
    _tester = new QAbstractItemModelTester(_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void QmlObjectTreeModelTest::cleanup()
{
    // The tester goes first, while the model it is connected to still exists.
    delete _tester;
    delete _model;
}

void QmlObjectTreeModelTest::separatorsAndCount()
{
    const QModelIndex a = _model->appendItem(&_a);
    const QModelIndex b = _model->appendItem(&_b, QModelIndex(), QStringLiteral("group"));
    const QModelIndex c = _model->appendItem(&_c);
    // With three childless rows, rows 0 and 1 have a sibling below and get a separator; row 2 is
    // the last and gets none.
    QVERIFY(_separator(a));
    QVERIFY(_separator(b));
    QVERIFY(!_separator(c));
    QCOMPARE(_model->count(), 3);
    QCOMPARE(_model->data(b, QmlObjectTreeModel::NodeTypeRole).toString(), QStringLiteral("group"));
    // The text is the object's name, which the TreeModelTestItem constructor set to "b".
    QCOMPARE(_model->data(b, ObjectItemModelBase::TextRole).toString(), QStringLiteral("b"));
    QCOMPARE(_model->getObject(c), &_c);

    // A null object still makes a node: it is counted, but its object and text roles give invalid
    // variants.
    const QModelIndex empty = _model->appendItem(nullptr, b);
    QVERIFY(!_model->data(empty, ObjectItemModelBase::ObjectRole).isValid());
    QVERIFY(!_model->data(empty, ObjectItemModelBase::TextRole).isValid());
    // count() covers the whole tree, 3 top rows and 1 child, while childCount() looks at the
    // direct children of one parent.
    QCOMPARE(_model->count(), 4);
    QCOMPARE(_model->childCount(), 3);
    QCOMPARE(_model->childCount(b), 1);
    QCOMPARE(_model->roleNames().value(QmlObjectTreeModel::SeparatorRole), QByteArray("separator"));
}

void QmlObjectTreeModelTest::childDoesNotRefreshParentSeparator()
{
    _model->appendItem(&_a);
    const QModelIndex b = _model->appendItem(&_b);
    _model->appendItem(&_c);
    QSignalSpy changedSpy(_model, &QAbstractItemModel::dataChanged);
    _model->appendItem(&_d, b);
    QVERIFY(!_separator(b));
    // No signal at all passes too. One that does come must be about rows under b and the separator
    // role alone, so a refresh reaching the top level fails here.
    for (const QList<QVariant> &args : std::as_const(changedSpy)) {
        const QModelIndex topLeft = args.at(0).value<QModelIndex>();
        QCOMPARE(topLeft.parent(), b);
        QCOMPARE(args.at(2).value<QList<int>>(), QList<int>({QmlObjectTreeModel::SeparatorRole}));
    }
}

// The row that was last gains a separator when a row follows it: a view that is told only
// about the new row keeps drawing the old last row without its line.
void QmlObjectTreeModelTest::appendRefreshesSeparatorOfRowAbove()
{
    _model->appendItem(&_a);
    const QModelIndex b = _model->appendItem(&_b);
    QVERIFY(!_separator(b));
    QSignalSpy changedSpy(_model, &QAbstractItemModel::dataChanged);
    _model->appendItem(&_c);
    QVERIFY(_separator(b));
    // One signal covers the old last row and the new one, from row 1 to row 2. The arguments of
    // dataChanged are top left, bottom right and the list of roles.
    QCOMPARE(changedSpy.count(), 1);
    QCOMPARE(changedSpy.at(0).at(0).value<QModelIndex>(), b);
    QCOMPARE(changedSpy.at(0).at(1).value<QModelIndex>().row(), 2);
    QCOMPARE(changedSpy.at(0).at(2).value<QList<int>>(), QList<int>({QmlObjectTreeModel::SeparatorRole}));
}

// Removing the last row makes the row above it the last, which loses its separator: the view
// has to be told, or it keeps a line under the list's end.
void QmlObjectTreeModelTest::removingLastRowRefreshesSeparatorOfNewLast()
{
    _model->appendItem(&_a);
    const QModelIndex b = _model->appendItem(&_b);
    const QModelIndex c = _model->appendItem(&_c);
    QVERIFY(_separator(b));
    QSignalSpy changedSpy(_model, &QAbstractItemModel::dataChanged);
    QCOMPARE(_model->removeItem(c), &_c);
    // The index of b, taken before the removal, still names row 1, because only the row below it
    // went.
    QVERIFY(!_separator(b));
    QCOMPARE(changedSpy.count(), 1);
    QCOMPARE(changedSpy.at(0).at(0).value<QModelIndex>(), b);
    QCOMPARE(changedSpy.at(0).at(2).value<QList<int>>(), QList<int>({QmlObjectTreeModel::SeparatorRole}));
}

void QmlObjectTreeModelTest::insertRowChecks()
{
    _model->appendItem(&_a);
    _model->appendItem(&_b);
    // ignoreMessage() has to come before the call. It also fails the test if exactly this text is
    // not printed, so the warning is checked as well.
    QTest::ignoreMessage(QtWarningMsg, "insertItem: invalid row 5 count: 2");
    QVERIFY(!_model->insertItem(5, &_c).isValid());
    QCOMPARE(_model->count(), 2);
    // A row equal to the count is accepted and means "at the end": with 2 rows, 0 to 2 are valid
    // and the 5 above is not.
    const QModelIndex c = _model->insertItem(2, &_c);
    QCOMPARE(c.row(), 2);
    const QModelIndex first = _model->insertItem(0, &_d);
    QCOMPARE(_model->getObject(first), &_d);
    // The order is now d, a, b, c, so the former first row is found at row 1.
    QCOMPARE(_model->getObject(_model->childIndex(1)), &_a);
}

void QmlObjectTreeModelTest::removeSubtree()
{
    _model->appendItem(&_a);
    const QModelIndex b = _model->appendItem(&_b);
    const QModelIndex c = _model->appendItem(&_c, b);
    _model->appendItem(&_d, c);
    _model->appendItem(&_e);
    // The tree is a, b with c below it and d below c, then e. Removing b takes three nodes along,
    // which leaves 5 - 3 = 2.
    QCOMPARE(_model->count(), 5);

    QSignalSpy countSpy(_model, &ObjectItemModelBase::countChanged);
    QCOMPARE(_model->removeItem(b), &_b);
    QCOMPARE(_model->count(), 2);
    QCOMPARE(countSpy.last().first().toInt(), 2);
    // With b gone, e has moved up to row 1 and is the last row.
    QVERIFY(!_separator(_model->childIndex(1)));
    // The object two levels down must be forgotten too, not just the node that was named in the
    // call.
    QVERIFY(!_model->indexForObject(&_d).isValid());

    QTest::ignoreMessage(QtWarningMsg, "removeItem: invalid index");
    QVERIFY(!_model->removeItem(QModelIndex()));
}

void QmlObjectTreeModelTest::refusedCalls()
{
    _model->appendItem(&_a);
    // The row calls of QAbstractItemModel have no argument for an object, so the model refuses
    // them and its count stays at 1.
    QTest::ignoreMessage(QtWarningMsg, "insertRows() not supported \u2014 use insertItem()");
    QVERIFY(!_model->insertRows(0, 1));
    QTest::ignoreMessage(QtWarningMsg, "removeRows() not supported \u2014 use removeItem()");
    QVERIFY(!_model->removeRows(0, 1));
    QCOMPARE(_model->count(), 1);

    // An index of another model names no node here.
    QmlObjectTreeModel other;
    const QModelIndex foreign = other.appendItem(&_b);
    QTest::ignoreMessage(QtWarningMsg, "insertItem: invalid parent index");
    QVERIFY(!_model->insertItem(0, &_c, foreign).isValid());
    QTest::ignoreMessage(QtWarningMsg, "appendItem: invalid parent index");
    QVERIFY(!_model->appendItem(&_c, foreign).isValid());
    QTest::ignoreMessage(QtWarningMsg, "removeItem: node not found or is the root");
    QVERIFY(!_model->removeItem(foreign));
}

void QmlObjectTreeModelTest::clearOnEmptyTreeIsSilent()
{
    QSignalSpy aboutSpy(_model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy countSpy(_model, &ObjectItemModelBase::countChanged);
    // Nothing changes for a view when the tree has no rows, so neither a reset nor a count signal
    // may be sent.
    _model->clear();
    QCOMPARE(aboutSpy.count(), 0);
    QCOMPARE(countSpy.count(), 0);

    _model->appendItem(&_a);
    // Appending has set the flag. It is lowered here so that the last check shows that clear()
    // does not raise it.
    _model->setDirty(false);
    _model->clear();
    QCOMPARE(aboutSpy.count(), 1);
    QCOMPARE(_model->count(), 0);
    QVERIFY(!_model->dirty());
}

void QmlObjectTreeModelTest::depthAndSearch()
{
    const QModelIndex a = _model->appendItem(&_a);
    const QModelIndex child = _model->appendItem(&_c, a);
    const QModelIndex b = _model->appendItem(&_b);
    // The same object may sit in two places. The search below then gives the first one, under a.
    _model->appendItem(&_c, b);
    QCOMPARE(_model->depth(a), 0);
    QCOMPARE(_model->depth(child), 1);
    // The invalid index stands for the root, one level above the top rows at depth 0.
    QCOMPARE(_model->depth(QModelIndex()), -1);
    QCOMPARE(_model->indexForObject(&_c), child);
    QVERIFY(!_model->indexForObject(nullptr).isValid());
    QCOMPARE(_model->parentIndex(child), a);
    QCOMPARE(_model->childIndex(0, a), child);
}

void QmlObjectTreeModelTest::insertInsideReset()
{
    _model->setDirty(false);
    QSignalSpy insertedSpy(_model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changedSpy(_model, &QAbstractItemModel::dataChanged);
    QSignalSpy countSpy(_model, &ObjectItemModelBase::countChanged);
    QSignalSpy resetSpy(_model, &QAbstractItemModel::modelReset);

    _model->beginResetModel();
    const QModelIndex a = _model->appendItem(&_a);
    _model->appendItem(&_b, a);
    // Resets nest: the inner end below must send nothing, and only the outer one tells the views.
    _model->beginResetModel();
    _model->appendItem(&_c);
    _model->endResetModel();
    // The count is already right inside the reset, although countChanged waits for its end.
    QCOMPARE(_model->count(), 3);
    QVERIFY(_model->dirty());
    QCOMPARE(insertedSpy.count(), 0);
    QCOMPARE(changedSpy.count(), 0);
    QCOMPARE(countSpy.count(), 0);
    _model->endResetModel();
    QCOMPARE(resetSpy.count(), 1);
    // Three insertions give one count signal, which carries the final number.
    QCOMPARE(countSpy.count(), 1);
    QCOMPARE(countSpy.first().first().toInt(), 3);
}

void QmlObjectTreeModelTest::removeChildren()
{
    const QModelIndex a = _model->appendItem(&_a);
    const QModelIndex b = _model->appendItem(&_b, a);
    _model->appendItem(&_c, b);
    _model->appendItem(&_d, a);
    _model->setDirty(false);

    QSignalSpy removedSpy(_model, &QAbstractItemModel::rowsRemoved);
    _model->removeChildren(a);
    QCOMPARE(_model->count(), 1);
    // Both direct children, b with c below it and d, go in one removal of adjacent rows. The
    // second call finds no children and sends nothing.
    QCOMPARE(removedSpy.count(), 1);
    QVERIFY(!_model->dirty());
    _model->removeChildren(a);
    QCOMPARE(removedSpy.count(), 1);

    // Removed objects no longer make the model dirty.
    emit _c.dirtyChanged(true);
    QVERIFY(!_model->dirty());
}

void QmlObjectTreeModelTest::dirtyTracking()
{
    const QModelIndex a = _model->appendItem(&_a);
    // Adding a row is a change in itself, before any object has reported one.
    QVERIFY(_model->dirty());
    _model->setDirty(false);

    emit _a.dirtyChanged(true);
    QVERIFY(_model->dirty());
    _model->setDirty(false);

    // setData swaps the object and its connection without touching the flag.
    QVERIFY(_model->setData(a, QVariant::fromValue<QObject *>(&_b), ObjectItemModelBase::ObjectRole));
    QVERIFY(!_model->dirty());
    // The object that was swapped out must no longer reach the model, while its replacement must.
    emit _a.dirtyChanged(true);
    QVERIFY(!_model->dirty());
    emit _b.dirtyChanged(true);
    QVERIFY(_model->dirty());
    QVERIFY(!_model->setData(a, QVariant(), ObjectItemModelBase::TextRole));

    // A QPointer turns null when its object is destroyed, so this shows that removeItem() hands
    // the object back alive.
    QPointer<QObject> kept = &_b;
    _model->removeItem(a);
    QVERIFY(kept);
}

// The .moc include below is needed because the Q_OBJECT classes are defined in a .cc file: the
// generated code must be compiled where it can see them.
OBK_REGISTER_TEST(QmlObjectTreeModelTest);
#include "QmlObjectTreeModelTest.moc"
