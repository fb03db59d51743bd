// The order of the file lists: folders first, names without regard to case,
// drives first, 64-bit sizes, and modified times an ordering a sort may use.
#include "database/shell_item.h"

#include <gtest/gtest.h>

namespace {

// The type text comes from what follows the last dot, so "a.LAB" gets "LAB file", and a name
// without a dot is used whole. The seconds count from one fixed moment, so items made without them
// have equal times.
tagSHELLITEM file(const QString& name, qint64 size = 0, qint64 secs = 0)
{
    tagSHELLITEM item;
    item.path = QStringLiteral("/x/") + name;
    item.displayName = name;
    item.typeName = name.section(QLatin1Char('.'), -1) + QStringLiteral(" file");
    item.size = size;
    item.modified = QDateTime::fromSecsSinceEpoch(1700000000 + secs);
    item.fileSystem = true;
    return item;
}

tagSHELLITEM folder(const QString& name)
{
    tagSHELLITEM item = file(name);
    item.folder = true;
    return item;
}

tagSHELLITEM virtualItem(const QString& name)
{
    tagSHELLITEM item;
    item.displayName = name;
    return item;
}

int sign(int v)
{
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

} // namespace

TEST(ShellItemOrder, CasesInBothDirections)
{
    // The low 32 bits of this value are all zero. A comparison cut down to an int would take it
    // for 0 and place it before a size of 1.
    const qint64 big = qint64(5) << 32; // more than an int can hold
    struct Case
    {
        const char* what;
        tagSHELLITEM a;
        tagSHELLITEM b;
        int column;
        // Where both directions expect -1, the rule is a grouping that a descending sort must not
        // turn round. The modified column runs backwards: the item a minute older gives 1
        // ascending, so the newest comes first.
        int ascending;  // sign of the result ascending
        int descending; // and descending
    } cases[] = {
        {"folder before file", folder("zeta"), file("alpha.lab"), ShellSortName, -1, -1},
        {"file-system entry before others", file("b.lab"), virtualItem("a"), ShellSortName, -1, -1},
        {"names ignore case", file("apple.lab"), file("Banana.lab"), ShellSortName, -1, 1},
        {"names equal but for case", file("A.lab"), file("a.lab"), ShellSortName, 0, 0},
        {"drives in letter order", virtualItem("C: Disk"), virtualItem("D: Disk"), ShellSortName,
         -1, -1},
        {"drive before plain name", virtualItem("C:"), virtualItem("Alpha"), ShellSortName, -1, -1},
        {"sizes beyond 32 bits", file("a.lab", big), file("b.lab", 1), ShellSortSize, 1, -1},
        {"equal sizes", file("a.lab", big), file("b.lab", big), ShellSortSize, 0, 0},
        {"types ignore case", file("a.LAB"), file("b.txt"), ShellSortType, -1, 1},
        {"newest first ascending", file("old.lab", 0, 0), file("new.lab", 0, 60), ShellSortModified,
         1, -1},
        {"equal times are equal", file("a.lab", 0, 5), file("b.lab", 0, 5), ShellSortModified, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the sign counts, as for any sort comparison, so the size of the result is dropped
        // before comparing.
        EXPECT_EQ(sign(CompareShellItems(c.a, c.b, c.column)), c.ascending);
        EXPECT_EQ(sign(CompareShellItems(c.a, c.b, c.column | kShellSortDescending)), c.descending);
        // Antisymmetric, so a sort may rely on it.
        EXPECT_EQ(sign(CompareShellItems(c.b, c.a, c.column)), -c.ascending);
    }
}
