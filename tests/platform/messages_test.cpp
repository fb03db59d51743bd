/*
 * Checks the message functions and the string table they take their texts from. MessageCapture
 * takes the place of the user: it records each message and gives the answer, so the tests can read
 * back text, style and ids. The table tests parse lines made of an id, a tab and a text, and check
 * the order in which table files take effect.
 */
#include "platform/messages.h"

#include "platform/message_ids.h"
#include "support/message_capture.h"
#include "support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

TEST(Messages, ShowMessageUsesTheStringTable)
{
    MessageCapture capture;
    capture.answerNext(IDNO);
    // The answer set by answerNext serves this call alone; the next one gets IDOK.
    EXPECT_EQ(ShowMessage(msg::kUnexpectedFileFormat, MB_ICONERROR), IDNO);
    EXPECT_EQ(ShowMessage(msg::kInsufficientMemory), IDOK);
    ASSERT_EQ(capture.messages.size(), 2);
    EXPECT_EQ(capture.messages[0].text, QStringLiteral("Unexpected file format"));
    EXPECT_EQ(capture.messages[0].style, unsigned(MB_ICONERROR));
    EXPECT_EQ(capture.messages[0].helpId, -1);
    EXPECT_EQ(capture.messages[1].text, QStringLiteral("Insufficient memory"));
    EXPECT_EQ(capture.ids(), (QList<int>{63055, 63000}));
}

TEST(Messages, HookRunsBeforeTheMessageIsShown)
{
    MessageCapture capture;
    // -1 stands for a hook that did not run; 0 means it ran before the message was recorded.
    int shownWhenHookRan = -1;
    setBeforeMessageHook([&] { shownWhenHookRan = int(capture.messages.size()); });
    ShowMessageText(QStringLiteral("ready-made"), MB_OK);
    // The hook holds references to locals of this test, so it must be cleared before they go.
    setBeforeMessageHook({});
    EXPECT_EQ(shownWhenHookRan, 0);
    EXPECT_EQ(capture.messages.at(0).id, 0);
    EXPECT_EQ(capture.messages.at(0).helpId, 0);
}

TEST(Messages, TableFileEscapes)
{
    QHash<int, QString> t;
    // The comment line is skipped, and both "\r\n" and "\n" end an entry without becoming part of
    // its text.
    ASSERT_TRUE(StringTable::parse(
        "# comment\n1\tA \\\"quoted\\\" text\\nnext line\r\n2\tback\\\\slash\n", &t));
    EXPECT_EQ(t.value(1), QStringLiteral("A \"quoted\" text\nnext line"));
    EXPECT_EQ(t.value(2), QStringLiteral("back\\slash"));
    QString error;
    EXPECT_FALSE(StringTable::parse("no id here\n", &t, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Messages, FormatStringFillsPlaceholders)
{
    EXPECT_EQ(FormatString(QStringLiteral("Data for %1 is too long ( max = %2 )."), {"Price", "8"}),
              QStringLiteral("Data for Price is too long ( max = 8 )."));
    // A % with no number after it stays, and so does %3 when only one value is given.
    EXPECT_EQ(FormatString(QStringLiteral("100% of %1, %3 stays"), {"x"}),
              QStringLiteral("100% of x, %3 stays"));
}

// A table loaded when used is read at the first text asked for, or before a
// table loaded later, so that tables still override in the order given.
TEST(Messages, ATableLoadedWhenUsedIsReadInItsTurn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto table = [&](const char* name, const QByteArray& lines) {
        testing_support::writeFile(dir.filePath(QLatin1String(name)), lines);
        return dir.filePath(QLatin1String(name));
    };
    StringTable::loadWhenUsed(table("a.txt", "990001\tfirst\n990002\tfirst\n"));
    StringTable::loadWhenUsed(table("b.txt", "990002\tsecond\n990003\tsecond\n"));
    // Not read yet: what the file holds at the first use counts.
    table("a.txt", "990001\tfirst again\n990002\tfirst\n");
    // load() reads at once, but the two waiting tables go first: b overrides a for 990002, then c
    // overrides b for 990003.
    EXPECT_TRUE(StringTable::load(table("c.txt", "990003\tthird\n")));
    EXPECT_EQ(StringTable::text(990001), QStringLiteral("first again"));
    EXPECT_EQ(StringTable::text(990002), QStringLiteral("second"));
    EXPECT_EQ(StringTable::text(990003), QStringLiteral("third"));

    // A table can still be added after texts have been read.
    StringTable::loadWhenUsed(table("d.txt", "990004\tfourth\n"));
    EXPECT_EQ(StringTable::text(990004), QStringLiteral("fourth"));
}
