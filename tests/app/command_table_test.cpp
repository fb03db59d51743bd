#include "app/command_table.h"

#include <gtest/gtest.h>

// The command table on its own: rows replaced by id, lookups that follow the
// chain, and runs and states that keep to the rows that own a handler.

namespace {

CommandRow acting(int id, const char* text, int* runs)
{
    return {id, QString::fromLatin1(text), nullptr, false, Acting([runs] { ++*runs; })};
}

} // namespace

TEST(CommandTable, AddReplacesTheRowOfTheSameId)
{
    CommandTable table;
    int first = 0;
    int second = 0;
    table.Add(acting(IdFileSave, "&Save", &first));
    table.Add(acting(IdFileOpen, "&Open...", &first));
    table.Add(acting(IdFileSave, "Save &Now", &second));
    // One row per id, kept in the place of the first.
    EXPECT_EQ(table.Ids(), QList<int>({IdFileSave, IdFileOpen}));
    ASSERT_NE(table.Find(IdFileSave), nullptr);
    EXPECT_EQ(table.Find(IdFileSave)->text, QStringLiteral("Save &Now"));
    EXPECT_TRUE(table.Run(IdFileSave));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(CommandTable, FindFollowsTheChainAndOwnRowsComeFirst)
{
    CommandTable frame;
    CommandTable view;
    frame.Add({IdFileSave, "&Save"});
    frame.Add({IdEditCopy, "&Copy (frame)"});
    view.Add({IdEditCopy, "&Copy"});
    EXPECT_EQ(view.Find(IdFileSave), nullptr);
    view.SetNext(&frame);
    ASSERT_NE(view.Find(IdFileSave), nullptr);
    EXPECT_EQ(view.Find(IdFileSave)->text, QStringLiteral("&Save"));
    EXPECT_EQ(view.Find(IdEditCopy)->text, QStringLiteral("&Copy"));
    EXPECT_EQ(view.Find(IdFileOpen), nullptr);
    // The next table's rows are not this table's own.
    EXPECT_EQ(view.Ids(), QList<int>({IdEditCopy}));
}

TEST(CommandTable, RunRunsOnlyOwnRowsWithAHandlerThatActs)
{
    CommandTable frame;
    CommandTable view;
    int frameRuns = 0;
    int viewRuns = 0;
    frame.Add(acting(IdFileSave, "&Save", &frameRuns));
    view.Add(acting(IdEditCopy, "&Copy", &viewRuns));
    view.Add({IdEditCut, "Cu&t"}); // declared, no handler
    view.Add({IdEditPaste, "&Paste", nullptr, false, [] { return false; }});
    view.SetNext(&frame);

    EXPECT_FALSE(view.Run(IdFileSave)); // the frame's row runs through the frame
    EXPECT_EQ(frameRuns, 0);
    EXPECT_TRUE(frame.Run(IdFileSave));
    EXPECT_EQ(frameRuns, 1);
    EXPECT_TRUE(view.Run(IdEditCopy));
    EXPECT_EQ(viewRuns, 1);
    EXPECT_FALSE(view.Run(IdEditCut));
    EXPECT_FALSE(view.Run(IdEditPaste)); // ran, did not act
    EXPECT_FALSE(view.Run(IdFileOpen));
}

TEST(CommandTable, StateOfARowWithoutHandlerIsUnavailable)
{
    CommandTable frame;
    CommandTable view;
    int runs = 0;
    frame.Add(acting(IdFileSave, "&Save", &runs));
    view.Add({IdEditCut, "Cu&t"});
    view.Add({IdEditCopy, "&Copy", nullptr, true, Acting([] {}), [] {
                  return CommandUiState{false, false, true};
              }});

    // A declared row without a handler, and an id nobody declares.
    for (int id : {int(IdEditCut), int(IdFileOpen)}) {
        const CommandUiState s = view.State(id);
        EXPECT_FALSE(s.handled) << id;
        EXPECT_FALSE(s.enabled) << id;
        EXPECT_FALSE(s.checked) << id;
    }
    // A handler's own state, marked as handled whatever it says.
    const CommandUiState copy = view.State(IdEditCopy);
    EXPECT_TRUE(copy.handled);
    EXPECT_FALSE(copy.enabled);
    EXPECT_TRUE(copy.checked);
    // A row without a handler defers to the next table, which answers.
    frame.Add(acting(IdEditCut, "Cu&t", &runs));
    view.SetNext(&frame);
    EXPECT_TRUE(view.State(IdEditCut).handled);
    EXPECT_TRUE(view.State(IdEditCut).enabled);
    EXPECT_TRUE(view.State(IdFileSave).handled);
    EXPECT_FALSE(view.State(IdFileOpen).handled);
    // A handler given later makes the row available.
    EXPECT_TRUE(view.SetHandler(IdEditCut, Acting([] {})));
    EXPECT_FALSE(view.SetHandler(IdFileOpen, Acting([] {})));
    EXPECT_TRUE(view.Run(IdEditCut));
}
