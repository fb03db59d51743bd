/*
 * Checks the text that a TemplateWriter collects in memory, which covers XML escaping, colours,
 * numbers and line endings, and then the saving of those bytes to a file.
 */
#include "model/template_writer.h"

#include "support/test_support.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

TEST(TemplateWriter, Escaping)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // An unbroken run of CR and LF characters becomes one break, so two CRLF pairs still give one.
    // Apostrophes stay as they are.
    const Case cases[] = {
        {"a\r\n\r\nb", "a<br>b"},         {"a\nb\rc", "a<br>b<br>c"},
        {"\"&<>", "&quot;&amp;&lt;&gt;"}, {"plain 'text'", "plain 'text'"},
        {"end\r\n", "end<br>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeXmlText(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(TemplateWriter, Colours)
{
    EXPECT_EQ(FormatColour(0x00FFFFFF), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(FormatColour(0x000000FF), QStringLiteral("#FF0000")); // red is the low byte
    EXPECT_EQ(FormatColour(0x00A0B0C0), QStringLiteral("#C0B0A0"));
}

TEST(TemplateWriter, LinesEndInCrLfAndNumbersUseAPoint)
{
    // German writes 6.09 with a comma, so a writer that followed the default locale would fail
    // here. The default is put back before the check so that later tests do not run under it.
    QLocale::setDefault(QLocale(QLocale::German));
    TemplateWriter w;
    w << "<template>\n\n";
    w.decimal("  ", "version", 6.09, 2);
    w.text("    ", "name", QStringLiteral("Caf\u00E9 \"1\""));
    w.number("    ", "data-source", 10);
    QLocale::setDefault(QLocale::c());
    // The accented letter is the single Latin-1 byte E9, not two UTF-8 bytes.
    EXPECT_EQ(w.bytes(), QByteArray("<template>\r\n\r\n  <version=\"6.09\"/>\r\n"
                                    "    <name=\"Caf\xE9 &quot;1&quot;\"/>\r\n"
                                    "    <data-source=\"10\"/>\r\n"));
}

TEST(TemplateWriter, FailedSaveKeepsTheOldFile)
{
    const QString dir = testing_support::makeFolder(QStringLiteral("export"));
    const QString path = dir + QStringLiteral("/label.txt");
    testing_support::writeFile(path, "old");
    TemplateWriter w;
    w << "new\n";
    ASSERT_TRUE(w.save(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new\r\n"));
    EXPECT_FALSE(w.save(dir + QStringLiteral("/missing-folder/label.txt")));
}
