#include "platform/messages.h"

#include "support/message_capture.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Messages, ShowMessageUsesTheStringTable)
{
    MessageCapture capture;
    capture.answerNext(IDNO);
    EXPECT_EQ(ShowMessage(63055, MB_ICONERROR), IDNO);
    EXPECT_EQ(ShowMessage(63000), IDOK);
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
    int shownWhenHookRan = -1;
    setBeforeMessageHook([&] { shownWhenHookRan = int(capture.messages.size()); });
    ShowMessageText(QStringLiteral("ready-made"), MB_OK);
    setBeforeMessageHook({});
    EXPECT_EQ(shownWhenHookRan, 0);
    EXPECT_EQ(capture.messages.at(0).id, 0);
    EXPECT_EQ(capture.messages.at(0).helpId, 0);
}

TEST(Messages, TableFileEscapes)
{
    QHash<int, QString> t;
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
    EXPECT_EQ(FormatString(QStringLiteral("100% of %1, %3 stays"), {"x"}),
              QStringLiteral("100% of x, %3 stays"));
}
