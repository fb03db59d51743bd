/*
 * Holds byte and text conversion to the current code page, which setName changes for the whole
 * process. The table tests expect windows-1252 without setting it, so a test that selects another
 * page has to put it back before it ends.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

using platform::CodePage;

TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = CodePage::decode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(CodePage::encode(text), all);
    EXPECT_TRUE(CodePage::fits(text));
}

TEST(CodePage, Windows1252Table)
{
    struct Case
    {
        unsigned char byte;
        char16_t unicode;
    };
    // Windows-1252 assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D. They decode to the
    // control character of the same number, which is what lets all 256 bytes round-trip.
    const Case cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},
        {0x90, 0x0090}, {0x9D, 0x009D}, {0x92, 0x2019}, {0x96, 0x2013}, {0x9F, 0x0178},
        {0xA3, 0x00A3}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x8A, 0x0160}, {0x99, 0x2122},
    };
    for (const auto& c : cases) {
        const QString s = CodePage::decode(QByteArray(1, char(c.byte)));
        EXPECT_EQ(s.at(0).unicode(), c.unicode) << int(c.byte);
        EXPECT_EQ(CodePage::encode(s), QByteArray(1, char(c.byte)));
    }
}

TEST(CodePage, TextOutsideTheCodePageDoesNotFit)
{
    EXPECT_FALSE(CodePage::fits(QStringLiteral("Preis \u20AC 3 \u4E2D")));
    EXPECT_TRUE(CodePage::fits(QStringLiteral("Preis \u20AC 3")));
    EXPECT_EQ(CodePage::encode(QStringLiteral("\u4E2D")), QByteArray("?"));
}

TEST(CodePage, UnknownCodePageIsRefused)
{
    EXPECT_FALSE(CodePage::setName(QStringLiteral("no-such-code-page")));
    EXPECT_EQ(CodePage::name(), QStringLiteral("windows-1252"));
}

// Windows-1252 bytes whatever code page is set (the 2D symbols' ECI 23); a
// character it lacks gives none at all, never a '?'.
TEST(CodePage, Windows1252BytesWhateverTheCodePage)
{
    const struct
    {
        const char* text; // UTF-8
        // Literals are split after \x8E and \x80 because a hex escape swallows every hex digit
        // that follows: "\x8Eena" would take the 'e' too.
        const char* bytes;
        bool held;
    } cases[] = {
        {"Zo\u00EB", "Zo\xEB", true},
        {"\u0160\u00E1rka \u017Dena",
         "\x8A\xE1rka \x8E"
         "ena",
         true},
        {"\u0152uvre \u201C\u20AC5\u201D",
         "\x8Cuvre \x93\x80"
         "5\x94",
         true},
        {"\u0141ukasz", "", false},
        {"", "", true},
    };
    for (const char* page : {"windows-1252", "windows-1250"}) {
        ASSERT_TRUE(CodePage::setName(QLatin1String(page)));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(page) + " " + c.text);
            // Old content shows that the output is replaced even when the call returns false.
            QByteArray bytes("left over");
            EXPECT_EQ(CodePage::encodeWindows1252(QString::fromUtf8(c.text), &bytes), c.held);
            EXPECT_EQ(bytes, QByteArray(c.bytes));
        }
    }
    ASSERT_TRUE(CodePage::setName(QStringLiteral("windows-1252")));
}
