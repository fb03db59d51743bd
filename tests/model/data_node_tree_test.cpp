// The data graph shown to the user: the data tree and the kinds' pictures.
#include "graph_fakes.h"

#include "model/data_node_tree.h"

#include <QImage>
#include <QTreeWidget>

namespace {

using DataGraph = GraphTest;

// "name(child,child(...))" of a tree item, for comparing whole trees.
QString describe(const QTreeWidgetItem* item)
{
    QString s = item->text(0);
    // A leaf is its bare name. The recursion ends only at leaves, so it relies on the tree being
    // finite.
    if (item->childCount() == 0)
        return s;
    QStringList children;
    for (int i = 0; i < item->childCount(); ++i)
        children << describe(item->child(i));
    return s + "(" + children.join(',') + ")";
}

QStringList describe(const QTreeWidget& tree)
{
    QStringList out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        out << describe(tree.topLevelItem(i));
    return out;
}

} // namespace

TEST_F(DataGraph, AnElementCycleIsRefusedInsteadOfOverflowingTheStack)
{
    // A label whose elements name each other, as a damaged file might.
    CGraphShape* a = element("A", SourceElement, "C");
    CGraphShape* b = element("B", SourceElement, "A");
    element("C", SourceElement, "B");
    ASSERT_TRUE(theDataNodeMap.Rebuild());
    int links = 0;
    // Three elements name a source each. A is linked to C and B to A; C then asks for B, which
    // already depends on C, and gets no link.
    for (const auto& n : theDataNodeMap.Nodes())
        links += int(n->Sources().size());
    EXPECT_EQ(links, 2); // the link that closes the loop is not made
    for (const auto& n : theDataNodeMap.Nodes())
        EXPECT_FALSE(n->DependsOn(n.get())) << n->GetName().toStdString();

    // These calls follow links from node to node, and with a closed loop they would not come to an
    // end.
    theDataNodeMap.PropagateElement(a);
    theDataNodeMap.Refresh(a);
    theDataNodeMap.Highlight(a, true);
    EXPECT_FALSE(theDataNodeMap.NeedsDataPerLabel(b)); // fed by an element
    QTreeWidget tree;
    theDataNodeMap.FillTree(&tree);
    EXPECT_EQ(describe(tree), QStringList({"C(A(B))"}));

    // Relinking a node into a cycle is refused too.
    a->SourceName = "B";
    theDataNodeMap.UpdateElement(a, "A");
    // B reads from A, so A may not read from B. The earlier link to C is gone as well, which
    // leaves A without a source.
    EXPECT_TRUE(theDataNodeMap.FindNode(a)->Sources().empty());
}

TEST_F(DataGraph, TheTreeShowsANodeBelowEachOfItsSources)
{
    variable(KindOptionList, "Size");
    variable(KindOptionList, "Colour");
    variable(KindCombination, "Both")
        .from(SourceOptionList, "Size")
        .from(SourceOptionList, "Colour");
    element("Code", SourceCombination, "Both");
    element("Free");
    element("Logo", SourceFixed);
    ASSERT_TRUE(theDataNodeMap.Rebuild());

    QTreeWidget tree;
    // Filling must replace what the tree holds, so this item may not turn up below.
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"stale"}));
    theDataNodeMap.FillTree(&tree);
    // Nodes without sources form the top level. Both has two sources and appears below each with
    // its own subtree, while the fixed Logo has no node to show.
    EXPECT_EQ(describe(tree), QStringList({"Free", "Size(Both(Code))", "Colour(Both(Code))"}));
    const QTreeWidgetItem* both = tree.topLevelItem(1)->child(0);
    // The item carries the node's kind: the variable kind here, the element type for Free below.
    EXPECT_EQ(both->data(0, Qt::UserRole).toInt(), KindCombination);
    EXPECT_FALSE(both->icon(0).isNull());
    EXPECT_EQ(tree.topLevelItem(0)->data(0, Qt::UserRole).toInt(), TypeBox);
}

TEST_F(DataGraph, EveryKindHasAPictureOfItsOwn)
{
    QList<QImage> pictures;
    for (int kind = 0; kind < DataNodeKindCount; ++kind) {
        const QImage image = DataNodeKindPixmap(kind).toImage();
        EXPECT_EQ(image.size(), QSize(16, 16));
        int inked = 0;
        // Counts the pixels that are not fully transparent, so a blank or nearly blank picture
        // fails.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, 10) << kind;
        // Comparing with the earlier pictures only still covers each pair once.
        for (int other = 0; other < pictures.size(); ++other)
            EXPECT_NE(image, pictures[other]) << kind << " looks like " << other;
        pictures << image;
    }
    EXPECT_EQ(DataNodeKindPixmap(11, 32).size(), QSize(32, 32));
    EXPECT_FALSE(DataNodeKindIcon(99).isNull());
}
