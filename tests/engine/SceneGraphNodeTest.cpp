/*
 * Builds small trees of scene graph nodes and checks which children are accepted, in what order
 * nodes are solved and how a node's matrix follows from its own values and its parent's. A fixture
 * supplies three recording nodes that share one log, so one SolveMatrices call on the root leaves
 * the visiting order there. The matrix tests set values, solve and only then read World, which
 * returns the stored matrix without solving.
 */
#include <vector>

#include "SceneGraphNode.hpp"
#include "TestSupport.hpp"

namespace
{
const char* const kLoopMessage = "Tried to add a scene graph node that already exists higher up in the hierarchy.\n";

// Records the order in which nodes are solved.
class RecordingNode : public SceneGraphNode
{
public:
    RecordingNode(std::vector<const SceneGraphNode*>& aLog) : log(aLog) {}

    void SolveMatrices() override
    {
        // Logged before the base call, which goes on to the children, so a parent stands ahead of
        // its children in the log.
        log.push_back(this);
        SceneGraphNode::SolveMatrices();
    }

    const Matrix44& World() const { return modelMatrix; }

private:
    std::vector<const SceneGraphNode*>& log;
};

class SceneGraphNodeTest : public testing::Test
{
protected:
    // Must be declared before the nodes: they bind a reference to it when they are constructed,
    // and members are constructed in declaration order.
    std::vector<const SceneGraphNode*> solved;
    RecordingNode root{solved};
    RecordingNode a{solved};
    RecordingNode b{solved};
};

TEST_F(SceneGraphNodeTest, NewNodeHasDefaults)
{
    SceneGraphNode node;
    EXPECT_EQ(SceneGraphNode::Type::None, node.GetType());
    EXPECT_EQ(1u, node.GetLayerMask());
    ExpectVec3Near(Vec3(0, 0, 0), node.Position(), 0);
    EXPECT_EQ(nullptr, node.Parent());
    EXPECT_TRUE(node.Children().empty());
}

TEST_F(SceneGraphNodeTest, NullChildIsRefusedSilently)
{
    StderrCapture err;
    EXPECT_FALSE(root.AddChild(nullptr));
    EXPECT_EQ("", err.Text());
    EXPECT_TRUE(root.Children().empty());
}

TEST_F(SceneGraphNodeTest, LoopsAreRefusedWithOneMessage)
{
    ASSERT_TRUE(root.AddChild(&a));
    ASSERT_TRUE(a.AddChild(&b));
    struct Case
    {
        SceneGraphNode* node;
        SceneGraphNode* child;
    };
    // With the chain root, a, b, these try a node under itself, under its child and under its
    // grandchild.
    const Case cases[] = {{&b, &b}, {&b, &a}, {&b, &root}, {&a, &root}};
    for (const Case& c : cases)
    {
        StderrCapture err;
        EXPECT_FALSE(c.node->AddChild(c.child));
        // Comparing the whole text also shows that the message is printed once, not once per
        // level.
        EXPECT_EQ(kLoopMessage, err.Text());
    }
    // A refused call must leave the tree as it was.
    EXPECT_TRUE(b.Children().empty());
    EXPECT_EQ(1u, a.Children().size());
    EXPECT_EQ(nullptr, root.Parent());
}

// A node listed under two parents must not let a loop in through the parent
// it no longer names: solving would never end.
TEST_F(SceneGraphNodeTest, LoopThroughAnEarlierParentIsRefused)
{
    SceneGraphNode p;
    SceneGraphNode q;
    SceneGraphNode child;
    ASSERT_TRUE(p.AddChild(&child));
    // From here child names q as its parent, so a walk up through Parent() alone would never meet
    // p.
    ASSERT_TRUE(q.AddChild(&child));

    StderrCapture err;
    EXPECT_FALSE(child.AddChild(&p));
    EXPECT_EQ(kLoopMessage, err.Text());
    EXPECT_TRUE(child.Children().empty());
}

TEST_F(SceneGraphNodeTest, ChildrenAreListedAndSolvedNewestFirst)
{
    ASSERT_TRUE(root.AddChild(&a));
    ASSERT_TRUE(root.AddChild(&b));
    EXPECT_EQ((std::list<SceneGraphNode*>{&b, &a}), root.Children());

    root.SolveMatrices();
    EXPECT_EQ((std::vector<const SceneGraphNode*>{&root, &b, &a}), solved);
}

TEST_F(SceneGraphNodeTest, DuplicateChildIsListedAndSolvedTwice)
{
    EXPECT_TRUE(root.AddChild(&a));
    EXPECT_TRUE(root.AddChild(&a));
    EXPECT_EQ((std::list<SceneGraphNode*>{&a, &a}), root.Children());

    root.SolveMatrices();
    EXPECT_EQ((std::vector<const SceneGraphNode*>{&root, &a, &a}), solved);
}

TEST_F(SceneGraphNodeTest, SecondParentTakesOverButFirstKeepsListing)
{
    SceneGraphNode p;
    SceneGraphNode q;
    ASSERT_TRUE(p.AddChild(&a));
    ASSERT_TRUE(q.AddChild(&a));
    // Only the parent pointer moves; p's list still holds the node.
    EXPECT_EQ(&q, a.Parent());
    EXPECT_EQ(1u, p.Children().size());
    EXPECT_EQ(1u, q.Children().size());
}

TEST_F(SceneGraphNodeTest, SolvesRotateScaleTranslateThenParent)
{
    a.SetScale(2);
    a.SetPosition(Vec3(1, 2, 3));
    a.SolveMatrices();
    Matrix44 expected;
    // The scale lands on the diagonal, while the position (1, 2, 3) is not doubled because
    // translation comes after scaling.
    expected.m[0] = expected.m[5] = expected.m[10] = 2;
    expected.m[12] = 1;
    expected.m[13] = 2;
    expected.m[14] = 3;
    ExpectMatrixNear(expected, a.World(), 0);

    root.SetPosition(Vec3(10, 0, 0));
    ASSERT_TRUE(root.AddChild(&a));
    root.SolveMatrices();
    // The parent's offset is added to the child's own: 1 + 10 = 11.
    expected.m[12] = 11;
    ExpectMatrixNear(expected, a.World(), 0);

    // Row vectors times the rotation matrix: the x axis turns to +z here,
    // then is scaled and translated.
    Quaternion quarterAboutY;
    quarterAboutY.FromAxisAngle(Vec3(0, 1, 0), 90);
    a.SetRotation(quarterAboutY);
    root.SolveMatrices();
    Vec3 p;
    Matrix44::TransformPoint(Vec3(1, 0, 0), a.World(), &p);
    // Traced: (1, 0, 0) turns to (0, 0, 1), scales to (0, 0, 2), moves to (1, 2, 5), and the
    // parent adds 10 to x.
    ExpectVec3Near(Vec3(11, 2, 5), p);
}

TEST_F(SceneGraphNodeTest, ScaleWithinToleranceOfOneIsNotApplied)
{
    a.SetScale(1.00005f);
    a.SolveMatrices();
    // Tolerance 0 matters: an applied scale would leave 1.00005 on the diagonal.
    ExpectMatrixNear(Matrix44::identity, a.World(), 0);
}

TEST_F(SceneGraphNodeTest, SettersStoreValues)
{
    a.SetLayerMask(6);
    a.SetPosition(Vec3(1, -2, 3));
    EXPECT_EQ(6u, a.GetLayerMask());
    ExpectVec3Near(Vec3(1, -2, 3), a.Position(), 0);
}
}
