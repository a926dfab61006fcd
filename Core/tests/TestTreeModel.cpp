/*
 * Tests TreeModel, which turns nested variant maps into an item model whose roles are the names of
 * the values. A map may carry an id, a list of children and any further values. The fixture loads
 * node a with child b, and the tests then replace, add or remove nodes and look them up by id.
 * Adding and removing reset the model, which invalidates earlier indexes, so nodes are looked up
 * again after a change.
 */
#include <Core/TreeModel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace
{
// Leaves out the keys for an empty id or an empty list, so node("d", {}) is a map with nothing but
// its id.
QVariantMap node(const QString& id, const QVariantMap& values, const QVariantList& children = {})
{
    QVariantMap map = values;
    if (!id.isEmpty())
        map["id"] = id;
    if (!children.isEmpty())
        map["children"] = children;
    return map;
}

// Looks the role number up from its name, because numbers depend on the data loaded so far. An
// unknown name gives -1, which no role uses as numbering starts at 0.
QString roleValue(const TreeModel& model, const QModelIndex& index, const QByteArray& role)
{
    return model.data(index, model.roleNames().key(role, -1)).toString();
}

class TreeModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tester is attached by now, since members are built before SetUp runs, so this first
        // load is checked as well.
        model.setTreeData({node("a", {{"name", "sensor"}}, {node("b", {{"size", "3"}})})});
    }
    // Declared ahead of the tester, which holds its address: the model is built first and
    // destroyed last.
    TreeModel model;
    // Checks the item-model contract after every change.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};
} // namespace

TEST_F(TreeModelTest, DataBuildsNodesAndNumbersRolesByName)
{
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{0, "name"}, {1, "size"}}));
    EXPECT_EQ(model.getNumberOfChildren("a"), 1);
    EXPECT_EQ(model.getNumberOfChildren("b"), 0);
    // An unknown id gives 0 just as a leaf does, so this count cannot tell whether a node exists.
    EXPECT_EQ(model.getNumberOfChildren("none"), 0);

    const QModelIndex a = model.index(0, 0);
    const QModelIndex b = model.findNode("b");
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(b.row(), 0);
    EXPECT_EQ(b.parent(), a);
    EXPECT_EQ(b, model.index(0, 0, a));
    EXPECT_EQ(roleValue(model, a, "name"), QStringLiteral("sensor"));
    EXPECT_EQ(roleValue(model, b, "size"), QStringLiteral("3"));
    // Role 1 is size, which only b has. Roles belong to the whole model, so a node without the
    // value answers with an invalid QVariant.
    EXPECT_FALSE(model.data(a, 1).isValid());
    EXPECT_EQ(model.property("data").toList().size(), 1);
}

TEST_F(TreeModelTest, AddNodeAppendsUnderItsParentAndExtendsTheRoles)
{
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.addNode(node("c", {{"color", "red"}, {"name", "x"}}), "a");
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.getNumberOfChildren("a"), 2);
    EXPECT_EQ(model.findNode("c").row(), 1);
    // Color sorts before name but gets 2: roles already numbered keep their numbers, and new ones
    // are added behind them.
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{0, "name"}, {1, "size"}, {2, "color"}}));
    EXPECT_EQ(model.property("data").toList().size(), 1);

    // Unknown parent: the node goes to the top level.
    model.addNode(node("d", {}), "nobody");
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.findNode("d").row(), 1);
    EXPECT_FALSE(model.findNode("d").parent().isValid());
}

TEST_F(TreeModelTest, SameIdActsOnTheFirstInDepthFirstOrder)
{
    // The inner dup is reached first because the subtree of x is walked before the next top-level
    // node. Once it is removed, the same id finds the outer one.
    model.setTreeData({node("x", {}, {node("dup", {{"k", "inner"}})}), node("dup", {{"k", "outer"}})});
    EXPECT_EQ(roleValue(model, model.findNode("dup"), "k"), QStringLiteral("inner"));
    model.addNode(node("child", {}), "dup");
    EXPECT_EQ(model.getNumberOfChildren("dup"), 1);
    model.removeNode("dup");
    EXPECT_EQ(model.getNumberOfChildren("x"), 0);
    EXPECT_EQ(roleValue(model, model.findNode("dup"), "k"), QStringLiteral("outer"));
}

TEST_F(TreeModelTest, RemovingAnUnknownIdChangesNothing)
{
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.removeNode("none");
    EXPECT_EQ(reset.count(), 0);
    model.removeNode("a");
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    // Removing a takes its subtree along, so b is gone too.
    EXPECT_FALSE(model.findNode("b").isValid());
}

TEST_F(TreeModelTest, ValuesThatAreNotMapsBecomeLeaves)
{
    model.setTreeData({node("p", {}, {QVariant(5), QVariant("text")})});
    EXPECT_EQ(model.getNumberOfChildren("p"), 2);
    // Plain values carry no id, so the leaf has to be reached by its row under p.
    const QModelIndex leaf = model.index(1, 0, model.findNode("p"));
    EXPECT_EQ(model.rowCount(leaf), 0);
    // Roles of an earlier write above the new count stay.
    EXPECT_EQ(model.roleNames().size(), 2);
}
