/*
 * Builds a two-level tree of groups and children, lays a flat list model over it, and checks that
 * the list shows the group rows plus the children of the open groups. Changes are made to the tree
 * or to the set of open groups, and the list is then read back through its roles as short strings.
 * A model tester is attached to the list before it gets its source, so it follows the later
 * changes too. Groups are found by node type and objects by name. The helpers and the tests share
 * the models and the object list, which are rebuilt for each test method.
 */
#include "QmlControls/QmlObjectTreeListModel.h"
#include "QmlControls/QmlObjectTreeModel.h"

#include "common/OBKTestMain.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The rows of a plan-like tree as one list for a view: groups, and the children of the open ones.
class QmlObjectTreeListModelTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsFollowTheTree_data();
    void rowsFollowTheTree();
    void openingAGroupMovesOnlyItsRows();
    void rowForObject();

private:
    QObject *_object(const QString &name);
    QModelIndex _group(const QString &nodeType) const;
    QStringList _rows() const;

    std::unique_ptr<QmlObjectTreeModel> _tree;
    std::unique_ptr<QmlObjectTreeListModel> _list;
    std::unique_ptr<QAbstractItemModelTester> _tester;
    // The objects made by _object() since init(), including those whose rows a test has since
    // removed from the tree. cleanup() deletes them, and rowForObject() searches them by name.
    QList<QObject *> _objects;
};

QObject *QmlObjectTreeListModelTest::_object(const QString &name)
{
    auto *object = new QObject(this);
    object->setObjectName(name);
    _objects.append(object);
    return object;
}

// Searches the top level of the tree for a node type. With no match it returns an invalid index,
// which the tree's methods take as the root, so a misspelt group name would act on the top level.
QModelIndex QmlObjectTreeListModelTest::_group(const QString &nodeType) const
{
    for (int row = 0; row < _tree->rowCount(); ++row) {
        const QModelIndex index = _tree->index(row, 0);
        if (_tree->data(index, QmlObjectTreeModel::NodeTypeRole).toString() == nodeType) {
            return index;
        }
    }
    return QModelIndex();
}

// Each row as "name" for a group's own row and "group/name" for a child, checked against the roles.
QStringList QmlObjectTreeListModelTest::_rows() const
{
    QStringList rows;
    for (int row = 0; row < _list->rowCount(); ++row) {
        const QModelIndex index = _list->index(row);
        const auto *object = _list->data(index, QmlObjectTreeModel::ObjectRole).value<QObject *>();
        const bool isGroup = _list->data(index, QmlObjectTreeListModel::IsGroupRole).toBool();
        const QString group = _list->data(index, QmlObjectTreeListModel::GroupNodeTypeRole).toString();
        const int childRow = _list->data(index, QmlObjectTreeListModel::ChildRowRole).toInt();
        // Two rules hold for the roles: a row is a group exactly when its child row is negative,
        // and a group names itself as its group. A breach adds an extra line with the row number,
        // so the comparison of the lists fails and shows where.
        if (isGroup != (childRow < 0) || (isGroup && group != _list->data(index, QmlObjectTreeModel::NodeTypeRole).toString())) {
            rows << QStringLiteral("bad roles at %1").arg(row);
        }
        // Group objects have upper-case names and node types are lower-case, so "PLAN" and
        // "plan/p1" cannot be mistaken for each other.
        rows << (isGroup ? object->objectName() : group + QLatin1Char('/') + object->objectName());
    }
    return rows;
}

void QmlObjectTreeListModelTest::init()
{
    // Four groups: two children, one, none and three.
    _tree = std::make_unique<QmlObjectTreeModel>();
    const QList<QPair<QString, QStringList>> groups{{QStringLiteral("plan"), {QStringLiteral("p1"), QStringLiteral("p2")}},
                                                    {QStringLiteral("mission"), {QStringLiteral("m1")}},
                                                    {QStringLiteral("fence"), {}},
                                                    {QStringLiteral("rally"), {QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3")}}};
    for (const auto &[nodeType, children] : groups) {
        const QModelIndex group = _tree->appendItem(_object(nodeType.toUpper()), QModelIndex(), nodeType);
        for (const QString &child : children) {
            (void) _tree->appendItem(_object(child), group, QStringLiteral("leaf"));
        }
    }
    _list = std::make_unique<QmlObjectTreeListModel>();
    _tester = std::make_unique<QAbstractItemModelTester>(_list.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Set while the list has no source yet, so the open groups are known when the tree arrives.
    // The result is nine rows: PLAN 0, p1 1, p2 2, MISSION 3, FENCE 4, RALLY 5, r1 to r3 at 6 to
    // 8.
    _list->setExpandedNodeTypes({QStringLiteral("plan"), QStringLiteral("rally")});
    _list->setSourceModel(_tree.get());
}

void QmlObjectTreeListModelTest::cleanup()
{
    // Taken down from the outside in: the tester watches the list, the list reads the tree, and
    // the tree's rows point to the objects, which go last.
    _tester.reset();
    _list.reset();
    _tree.reset();
    qDeleteAll(_objects);
    // The same test object serves all methods, so the deleted pointers must not stay in the list
    // for the next one.
    _objects.clear();
}

// A change is a small script: steps are separated by semicolons, and the words of a step by
// spaces. "insert rally 1" puts a new child at row 1 of the rally group, "open fence" adds that
// group to the open ones.
void QmlObjectTreeListModelTest::rowsFollowTheTree_data()
{
    // A change of the tree or of the open groups, and the list after it (plan and rally open).
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("rows");
    const QString P = QStringLiteral("PLAN"), M = QStringLiteral("MISSION"), F = QStringLiteral("FENCE"),
                  R = QStringLiteral("RALLY");
    // An empty script has no steps, so this row checks the list just as init() leaves it.
    QTest::newRow("as built") << QString() << QStringList{P, "plan/p1", "plan/p2", M, F, R, "rally/r1", "rally/r2", "rally/r3"};
    QTest::newRow("child into an open group") << "insert rally 1"
                                              << QStringList{P, "plan/p1", "plan/p2", M, F, R, "rally/r1", "rally/new", "rally/r2", "rally/r3"};
    QTest::newRow("child into a closed group") << "insert mission 0" << QStringList{P, "plan/p1", "plan/p2", M, F, R, "rally/r1", "rally/r2", "rally/r3"};
    QTest::newRow("first child of an empty group, then opened") << "insert fence 0;open fence"
                                                                << QStringList{P, "plan/p1", "plan/p2", M, F, "fence/new", R, "rally/r1", "rally/r2", "rally/r3"};
    QTest::newRow("child out of an open group") << "remove plan 0" << QStringList{P, "plan/p2", M, F, R, "rally/r1", "rally/r2", "rally/r3"};
    // The mission group loses its one child and is then opened. An open group without children
    // shows just its own row, so the list looks as it did at the start.
    QTest::newRow("child out of a closed group, then opened") << "remove mission 0;open mission"
                                                              << QStringList{P, "plan/p1", "plan/p2", M, F, R, "rally/r1", "rally/r2", "rally/r3"};
    QTest::newRow("open group emptied") << "clear rally" << QStringList{P, "plan/p1", "plan/p2", M, F, R};
    QTest::newRow("group closed, another opened") << "close plan;open mission"
                                                  << QStringList{P, M, "mission/m1", F, R, "rally/r1", "rally/r2", "rally/r3"};
    // Row 1 of the tree's top level is not row 1 of the list: plan's two children come in between,
    // so the new group appears at list row 3.
    QTest::newRow("group of its own") << "group 1" << QStringList{P, "plan/p1", "plan/p2", "NEW", M, F, R, "rally/r1", "rally/r2", "rally/r3"};
    QTest::newRow("group removed") << "ungroup plan" << QStringList{M, F, R, "rally/r1", "rally/r2", "rally/r3"};
    QTest::newRow("tree reset with other children") << "reset" << QStringList{P, "plan/p1", "plan/p2", M, F, R, "rally/new"};
}

void QmlObjectTreeListModelTest::rowsFollowTheTree()
{
    QFETCH(QString, change);
    QFETCH(QStringList, rows);
    for (const QString &step : change.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString &verb = words.at(0);
        // Looked up anew for each step, since an earlier step may have moved the groups. For
        // "group 1" the second word is a row number, so the lookup finds nothing and the index is
        // not used.
        const QModelIndex group = words.size() > 1 ? _group(words.at(1)) : QModelIndex();
        // setExpandedNodeTypes() takes the whole set of open groups, so opening or closing one
        // means editing a copy of the present set and handing it back.
        QStringList open = _list->expandedNodeTypes();
        if (verb == QLatin1String("insert")) {
            (void) _tree->insertItem(words.at(2).toInt(), _object(QStringLiteral("new")), group, QStringLiteral("leaf"));
        } else if (verb == QLatin1String("remove")) {
            (void) _tree->removeItem(_tree->index(words.at(2).toInt(), 0, group));
        } else if (verb == QLatin1String("clear")) {
            _tree->removeChildren(group);
        } else if (verb == QLatin1String("open")) {
            _list->setExpandedNodeTypes(open << words.at(1));
        } else if (verb == QLatin1String("close")) {
            open.removeAll(words.at(1));
            _list->setExpandedNodeTypes(open);
        } else if (verb == QLatin1String("group")) {
            (void) _tree->insertItem(words.at(1).toInt(), _object(QStringLiteral("NEW")), QModelIndex(), QStringLiteral("new"));
        } else if (verb == QLatin1String("ungroup")) {
            (void) _tree->removeItem(group);
        } else if (verb == QLatin1String("reset")) {
            // As the plan's items are replaced: in one reset of the tree, children made anew.
            _tree->beginResetModel();
            _tree->removeChildren(_group(QStringLiteral("rally")));
            (void) _tree->appendItem(_object(QStringLiteral("new")), _group(QStringLiteral("rally")), QStringLiteral("leaf"));
            // From here on the list must show the new content. Open groups are kept by node type,
            // not by index, so rally is still open after the reset and shows its one new child.
            _tree->endResetModel();
        }
    }
    QCOMPARE(_rows(), rows);
}

void QmlObjectTreeListModelTest::openingAGroupMovesOnlyItsRows()
{
    // A view keeps the delegates of the other groups: opening one inserts its children alone,
    // closing one removes them alone.
    QSignalSpy inserted(_list.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(_list.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(_list.get(), &QAbstractItemModel::modelReset);
    // Starting from plan and rally, this closes plan, opens mission and leaves rally alone, which
    // should give one removal, one insertion and no reset.
    _list->setExpandedNodeTypes({QStringLiteral("mission"), QStringLiteral("rally")});
    QCOMPARE(reset.count(), 0);
    QCOMPARE(removed.count(), 1);
    // Arguments 1 and 2 of these signals are the first and last row. Plan's children were at rows
    // 1 and 2.
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 2);
    QCOMPARE(inserted.count(), 1);
    // The row shows the order of work: with plan's children already gone MISSION is at row 1, so
    // its child enters at row 2. Inserted before the removal, it would have been at row 4.
    QCOMPARE(inserted.at(0).at(1).toInt(), 2);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
    // A child's data changing reaches its own row.
    QSignalSpy changed(_list.get(), &QAbstractItemModel::dataChanged);
    emit _tree->dataChanged(_tree->index(1, 0, _group(QStringLiteral("rally"))), _tree->index(1, 0, _group(QStringLiteral("rally"))));
    QVERIFY(!changed.isEmpty());
    // The signal was for child 1 of rally. The list is now PLAN, MISSION, m1, FENCE, RALLY, r1,
    // r2, r3, which puts r2 at row 6.
    QCOMPARE(changed.last().at(0).toModelIndex().row(), 6);
}

void QmlObjectTreeListModelTest::rowForObject()
{
    const auto named = [this](const QString &name) {
        for (QObject *object : std::as_const(_objects)) {
            if (object->objectName() == name) {
                return object;
            }
        }
        // The cast gives both return statements the type QObject *, which the lambda needs to
        // deduce its return type.
        return static_cast<QObject *>(nullptr);
    };
    // These are positions in the flat list, not in the tree: FENCE is the third group but sits at
    // row 4, after plan's two children and MISSION.
    QCOMPARE(_list->rowForObject(named(QStringLiteral("PLAN"))), 0);
    QCOMPARE(_list->rowForObject(named(QStringLiteral("p2"))), 2);
    QCOMPARE(_list->rowForObject(named(QStringLiteral("FENCE"))), 4);
    QCOMPARE(_list->rowForObject(named(QStringLiteral("r3"))), 8);
    // In a closed group, or no part of the tree.
    QCOMPARE(_list->rowForObject(named(QStringLiteral("m1"))), -1);
    QCOMPARE(_list->rowForObject(this), -1);
    QCOMPARE(_list->rowForObject(nullptr), -1);
    QCOMPARE(_list->rowForGroup(QStringLiteral("rally")), 5);
    // "leaf" is the node type of the children, and no group has it, so there is no row to return.
    QCOMPARE(_list->rowForGroup(QStringLiteral("leaf")), -1);
}

OBK_REGISTER_TEST(QmlObjectTreeListModelTest);
#include "QmlObjectTreeListModelTest.moc"
