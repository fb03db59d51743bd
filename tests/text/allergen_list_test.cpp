// The allergen word list: filing of entries, matching, masking and the
// definition file.
#include "text/allergen_list.h"

#include "platform/atomic_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Joins the lines with a bare \n on every platform, the last line included, as the saved file is
// expected to have them.
QByteArray lines(std::initializer_list<const char*> text)
{
    QByteArray bytes;
    for (const char* line : text)
        bytes.append(line).append('\n');
    return bytes;
}

// An unreadable file gives a marker instead of no bytes, so that a missing file cannot pass for an
// empty one in a comparison.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The place of the star picks the list: wheat* is filed as the prefix WHEAT, *nut as a suffix,
// *oat* as an infix. The word lists drop the stars, while Entries() keeps them.
TEST(AllergenList, FilesEntriesByTheirWildcards)
{
    CAllergenList list;
    EXPECT_TRUE(list.AddAllergen(QStringLiteral("wheat*")));
    EXPECT_EQ(list.Entries(), QStringList{QStringLiteral("WHEAT*")});
    EXPECT_EQ(list.PrefixWords(), QStringList{QStringLiteral("WHEAT")});
    // Already held as WHEAT*: a spelling that differs only in case is a duplicate and is refused.
    EXPECT_FALSE(list.AddAllergen(QStringLiteral("Wheat*")));

    EXPECT_TRUE(list.AddAllergen(QStringLiteral("*nut")));
    EXPECT_TRUE(list.AddAllergen(QStringLiteral("*oat*")));
    EXPECT_TRUE(list.AddAllergen(QStringLiteral("tree nut")));
    EXPECT_EQ(list.SuffixWords(), QStringList{QStringLiteral("NUT")});
    EXPECT_EQ(list.InfixWords(), QStringList{QStringLiteral("OAT")});
    EXPECT_EQ(list.MultiWords(), std::set<QString>{QStringLiteral("TREE NUT")});
    // The space alone sends TREE NUT to the multi-word set; it must not be filed as a whole word
    // as well.
    EXPECT_TRUE(list.WholeWords().isEmpty());
    // The newest entry first.
    EXPECT_EQ(list.Entries().first(), QStringLiteral("TREE NUT"));
    EXPECT_TRUE(list.AllergensModified());
    EXPECT_FALSE(list.ExceptionsModified());
    // Blank entries could never be written back.
    EXPECT_FALSE(list.AddAllergen(QStringLiteral("  ")));
}

// A word can be on one of the two lists only. Whichever list has it first refuses it to the other,
// whatever the case typed.
TEST(AllergenList, AllergensAndExceptionsExcludeEachOther)
{
    CAllergenList list;
    EXPECT_TRUE(list.AddException(QStringLiteral("buckwheat")));
    EXPECT_TRUE(list.ExceptionsModified());
    EXPECT_TRUE(list.IsException(QStringLiteral("BUCKWHEAT")));
    EXPECT_FALSE(list.AddAllergen(QStringLiteral("Buckwheat")));
    EXPECT_TRUE(list.AddAllergen(QStringLiteral("milk")));
    EXPECT_FALSE(list.AddException(QStringLiteral("MILK")));
    EXPECT_TRUE(list.RemoveException(QStringLiteral("BUCKWHEAT")));
    EXPECT_FALSE(list.RemoveException(QStringLiteral("BUCKWHEAT")));
}

// WHEAT and WHEAT* are separate entries that share the word WHEAT, so a removal has to go by the
// entry with its star, not by the bare word.
TEST(AllergenList, RemovingAWildcardEntryKeepsTheWholeWord)
{
    CAllergenList list;
    list.AddAllergen(QStringLiteral("wheat"));
    list.AddAllergen(QStringLiteral("wheat*"));
    EXPECT_TRUE(list.RemoveAllergen(QStringLiteral("Wheat*")));
    EXPECT_EQ(list.Entries(), QStringList{QStringLiteral("WHEAT")});
    EXPECT_TRUE(list.PrefixWords().isEmpty());
    EXPECT_EQ(list.WholeWords(), QStringList{QStringLiteral("WHEAT")});
    EXPECT_FALSE(list.RemoveAllergen(QStringLiteral("wheat*")));
    // The replace flag puts an entry back at the head.
    list.AddAllergen(QStringLiteral("milk"));
    // Without the flag WHEAT is a duplicate and stays behind MILK, the later entry; with it, WHEAT
    // moves ahead of MILK.
    EXPECT_FALSE(list.AddAllergen(QStringLiteral("wheat")));
    EXPECT_TRUE(list.AddAllergen(QStringLiteral("wheat"), true));
    EXPECT_EQ(list.Entries().first(), QStringLiteral("WHEAT"));
}

// A final S does not prevent a match: MILKS is found by milk and WALNUTS by *nut. A suffix needs
// something before it, so NUT alone does not match *nut. Whole words match in either case, unlike
// prefixes.
TEST(AllergenList, MatchesWordsByForm)
{
    CAllergenList list;
    list.AddAllergen(QStringLiteral("milk"));
    list.AddAllergen(QStringLiteral("wheat*"));
    list.AddAllergen(QStringLiteral("*nut"));
    list.AddAllergen(QStringLiteral("*oat*"));
    const struct
    {
        const char* word;
        int form;
    } cases[] = {
        {"MILKS", CAllergenList::WholeWord},   {"milk", CAllergenList::WholeWord},
        {"WHEATGERM", CAllergenList::Prefix},  {"PEANUT", CAllergenList::Suffix},
        {"WALNUTS", CAllergenList::Suffix},    {"NUT", CAllergenList::NoMatch},
        {"GOATS", CAllergenList::NoMatch},     // infix entries are never tried
        {"wheatgerm", CAllergenList::NoMatch}, // prefixes compare case-sensitively
        {"S", CAllergenList::NoMatch},
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that MatchWord sets both values even when it finds nothing.
        int start = -1;
        int length = -1;
        const QString word = QString::fromLatin1(c.word);
        EXPECT_EQ(list.MatchWord(word, &start, &length), c.form) << c.word;
        EXPECT_EQ(start, 0);
        // The range covers the word passed in, not the part that matched: WHEATGERM gives 9,
        // although the prefix WHEAT has 5 letters.
        EXPECT_EQ(length, word.size());
    }
    // Removing an entry takes its word out of the match cache too.
    EXPECT_TRUE(list.RemoveAllergen(QStringLiteral("MILK")));
    EXPECT_EQ(list.MatchWord(QStringLiteral("MILK")), CAllergenList::NoMatch);
}

// Masking puts a numbered token in place of the words, and unmasking puts back the list's word,
// not the text's own spelling. So BUCKWHEAT returns as buckwheat, and tree nut as TREE NUT.
TEST(AllergenList, MasksAndUnmasksExceptionsAndMultiWordEntries)
{
    CAllergenList list;
    list.AddException(QStringLiteral("buckwheat"));
    list.AddAllergen(QStringLiteral("tree nut"));
    QString text = QStringLiteral("BUCKWHEAT FLOUR");
    EXPECT_TRUE(list.MaskExceptions(text));
    EXPECT_EQ(text, QStringLiteral("$e1$ FLOUR"));
    EXPECT_TRUE(list.UnmaskExceptions(text));
    EXPECT_EQ(text, QStringLiteral("buckwheat FLOUR"));
    // The text now holds the lower-case word that unmasking left, so a second masking finds
    // nothing and returns false.
    EXPECT_FALSE(list.MaskExceptions(text)); // upper case only

    text = QStringLiteral("tree nut oil");
    // Multi-word entries are found in lower-case text too, unlike exceptions.
    EXPECT_TRUE(list.MaskMultiWords(text));
    EXPECT_EQ(text, QStringLiteral("$mw1$ oil"));
    EXPECT_TRUE(list.UnmaskMultiWords(text));
    EXPECT_EQ(text, QStringLiteral("TREE NUT oil"));

    // Numbered in sorted order; "$e1$" never takes a piece of "$e10$".
    CAllergenList many;
    // Ten exceptions, XA to XJ, are the fewest that bring a two-digit number: XA gets 1 and XJ
    // gets 10.
    for (int i = 0; i < 10; ++i)
        many.AddException(QStringLiteral("X%1").arg(QChar('A' + i)));
    text = QStringLiteral("XA XJ");
    EXPECT_TRUE(many.MaskExceptions(text));
    EXPECT_EQ(text, QStringLiteral("$e1$ $e10$"));
    EXPECT_TRUE(many.UnmaskExceptions(text));
    EXPECT_EQ(text, QStringLiteral("xa xj"));
}

TEST(AllergenList, LoadsAndSavesTheDefinitionFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Allergens.def"));
    // One file holds the odd cases: CRLF endings, a blank line, milk before any header, a header
    // in lower case and an unknown section. Only milk is dropped, as no section has begun where it
    // stands.
    ASSERT_TRUE(platform::WriteFileAtomically(
        path,
        "// c\r\nmilk\r\n\r\n[allergen]\r\nwheat*\r\n[Other]\r\n[Exception]\r\nbuckwheat\r\n"));

    CAllergenList list;
    list.Load(path);
    EXPECT_EQ(list.CommentLines(), QStringList{QStringLiteral("// c")});
    EXPECT_EQ(list.Entries(), QStringList{QStringLiteral("WHEAT*")});
    EXPECT_EQ(list.Exceptions(), std::set<QString>{QStringLiteral("BUCKWHEAT")});
    // An exception read from the file blocks the allergen like one typed.
    EXPECT_FALSE(list.AddAllergen(QStringLiteral("buckwheat")));

    // Unmodified: nothing is written.
    const QString out = dir.filePath(QStringLiteral("out.def"));
    // True means that nothing failed, not that a file was written.
    EXPECT_TRUE(list.Save(out));
    EXPECT_FALSE(QFile::exists(out));

    ASSERT_TRUE(list.AddAllergen(QStringLiteral("milk")));
    ASSERT_TRUE(list.Save(out));
    // Comments come first, then the allergens with the newest at the top, then the exceptions.
    // Headers are written in upper case, and the CRLF endings of the file loaded are not kept.
    EXPECT_EQ(readFile(out),
              lines({"// c", "[ALLERGEN]", "MILK", "WHEAT*", "[EXCEPTION]", "BUCKWHEAT"}));

    // A second load starts from an empty list. Each line read goes to the
    // head of the entries.
    list.Load(out);
    list.Load(out);
    EXPECT_EQ(list.CommentLines(), QStringList{QStringLiteral("// c")});
    EXPECT_EQ(list.WholeWords(), QStringList{QStringLiteral("MILK")});
    EXPECT_EQ(list.PrefixWords(), QStringList{QStringLiteral("WHEAT")});
    // Saving and loading therefore reverses the order: MILK is written above WHEAT*, is read first
    // and ends up behind it.
    EXPECT_EQ(list.Entries(), (QStringList{QStringLiteral("WHEAT*"), QStringLiteral("MILK")}));

    // A missing file leaves an empty list.
    list.Load(dir.filePath(QStringLiteral("none.def")));
    EXPECT_TRUE(list.Entries().isEmpty());
    EXPECT_TRUE(list.CommentLines().isEmpty());
}

// Clearing must not count as a change to save. Otherwise a Save that follows it would replace the
// user's entries with empty sections.
TEST(AllergenList, ClearAtExitNeverEmptiesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Allergens.def"));
    const QByteArray before = lines({"[ALLERGEN]", "MILK", "[EXCEPTION]"});
    ASSERT_TRUE(platform::WriteFileAtomically(path, before));
    CAllergenList list;
    list.Load(path);
    list.Clear();
    EXPECT_TRUE(list.Save(path));
    EXPECT_EQ(readFile(path), before);
}

TEST(AllergenList, ReadsTheLegacyCodePageAndWritesUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Allergens.def"));
    // "crème" in Windows-1252.
    ASSERT_TRUE(platform::WriteFileAtomically(path, "[ALLERGEN]\ncr\xe8me\n"));
    CAllergenList list;
    list.Load(path);
    // The byte e8 followed by m is not valid UTF-8, so è can only come from reading the file in
    // the code page.
    EXPECT_EQ(list.Entries(), QStringList{QStringLiteral("CRÈME")});
    // A text whose code-page bytes would read as other UTF-8.
    list.AddAllergen(QStringLiteral("Ã©"));
    ASSERT_TRUE(list.Save(path));
    // In Windows-1252 this entry would be the bytes c3 a9, which load as é in UTF-8. Written as
    // UTF-8 it takes four bytes, c3 83 c2 a9, and loads back unchanged.
    EXPECT_EQ(readFile(path),
              QByteArray("[ALLERGEN]\n\xc3\x83\xc2\xa9\nCR\xc3\x88ME\n[EXCEPTION]\n"));
    list.Load(path);
    EXPECT_EQ(list.Entries(), (QStringList{QStringLiteral("CRÈME"), QStringLiteral("Ã©")}));
}

TEST(AllergenList, AFailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Allergens.def"));
    const QByteArray before = lines({"[ALLERGEN]", "MILK", "[EXCEPTION]"});
    ASSERT_TRUE(platform::WriteFileAtomically(path, before));
    CAllergenList list;
    // The list never loads the file, so its content differs from what is on disk and a write that
    // got through would show.
    list.AddAllergen(QStringLiteral("egg"));
    // The hook answers false for the rename step alone, so the steps before it go ahead and the
    // save fails there.
    platform::AtomicFile::SetFailureHookForTesting(
        [](const char* step, int) { return std::string(step) != "rename"; });
    QString error;
    EXPECT_FALSE(list.Save(path, &error));
    // The hook is static and would outlive this test, making later saves in the same process fail,
    // so it is cleared before the results are checked.
    platform::AtomicFile::SetFailureHookForTesting({});
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path), before);
}
