// The spell-checking host over a scripted control, and the hunspell control.
#include "text/spell_check.h"

#include "model/spell_preferences.h"
#include "support/message_capture.h"
#include "text/hunspell_spell.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Tests two layers of spell checking that talk through the property ids of CSpellOCX. The
// SpellCheck tests run the host over ScriptedControl, which answers from a table and writes down
// what it is given, so they can check the order and values of calls without a dictionary. The
// HunspellSpell tests drive the real control by the same ids: put a text, read the result, answer
// the stop, continue. They need the en_US dictionary installed at this path, which is given
// without its file ending. The host's preferences and unknown-word dialog are global, so the
// fixture resets them around its tests.
const QString kEnglish = QStringLiteral("/usr/share/hunspell/en_US");

// Answers gets from a table, records every put as "id=value" or
// "id[index]=value", and fails the ids it is told to.
class ScriptedControl : public CSpellOCX
{
public:
    // Replies by property id. An id without an entry fails just like one listed in failing.
    std::map<int, QVariant> values;
    QSet<int> failing;
    QStringList puts;

    bool GetProperty(int id, QVariant& value) override
    {
        if (failing.contains(id) || !values.count(id))
            return false;
        value = values[id];
        return true;
    }
    // Records the put even when it is going to fail, and does not store the value: a later
    // GetProperty of the same id still answers from the table.
    bool SetProperty(int id, const QVariant& value) override
    {
        puts << QStringLiteral("%1=%2").arg(id).arg(value.toString());
        return !failing.contains(id);
    }
    bool GetIndexedProperty(int id, const QVariant& index, QVariant& value) override
    {
        // Indexed values share the table under a combined key: id 92 with index 1 is looked up as
        // 92001, and a test that wants such a read to fail must list that number too.
        return GetProperty(id * 1000 + index.toInt(), value);
    }
    bool SetIndexedProperty(int id, const QVariant& index, const QVariant& value) override
    {
        puts << QStringLiteral("%1[%2]=%3").arg(id).arg(index.toString(), value.toString());
        // Closing a dictionary lowers the count the host asks for.
        if (id == kCloseDictionary)
            values[kDictionaryCount] = values[kDictionaryCount].toInt() - 1;
        return !failing.contains(id);
    }
};

class SpellCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theSpellPreferences = SpellCheckPreferences();
        // Only a path at this point; no file exists there until a test creates one.
        userDictionary = dir.filePath(QStringLiteral("Tavelle.dic"));
    }
    void TearDown() override
    {
        // The dialog is static to CSpellCheck, and a test's callback may capture locals that are
        // gone by now.
        CSpellCheck::SetUnknownWordDialog({});
        theSpellPreferences = SpellCheckPreferences();
    }
    // A host over a scripted control; control points at it.
    std::unique_ptr<CSpellCheck> scripted()
    {
        auto made = std::make_unique<ScriptedControl>();
        control = made.get();
        // The shared pointer keeps the lambda copyable, which a captured unique_ptr would not. The
        // first call moves the control out; a second would get null.
        auto owned = std::make_shared<std::unique_ptr<ScriptedControl>>(std::move(made));
        return std::make_unique<CSpellCheck>(
            [owned]() -> std::unique_ptr<CSpellOCX> { return std::move(*owned); }, userDictionary);
    }

    QTemporaryDir dir;
    QString userDictionary;
    // Borrowed: the factory lambda owns the control until Create, which passes it to the host, so
    // it may be used only while the host lives.
    ScriptedControl* control = nullptr;
};

} // namespace

TEST_F(SpellCheck, CreateOpensTheDictionariesAndHandsOverThePreferences)
{
    auto& p = theSpellPreferences;
    p.Dictionary = QStringLiteral("/dicts/en_GB");
    p.SpellOptions = 3;
    p.SearchLimit = 200;
    p.DisplayLimit = 4;
    p.Performance = 2;
    auto host = scripted();
    control->values[CSpellOCX::kDictionaryCount] = 2;
    {
        QFile file(userDictionary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(host->Create());
    EXPECT_TRUE(host->Create()); // once created, at once
    // Two dictionaries are reported open, and they are closed from the highest index down, 2 and
    // then 1. The main and user dictionaries follow, then the preferences: options 3 as id 86,
    // search limit 200 as 13, display limit 4 as 11, performance 2 as 114[0]. The log was not
    // cleared between the two Create calls, so the list also proves that the second put nothing.
    EXPECT_EQ(control->puts, (QStringList{
                                 "97[2]=0",
                                 "97[1]=0",
                                 "92[1]=/dicts/en_GB",
                                 "106[1]=" + userDictionary,
                                 "87=0",
                                 "86=3",
                                 "13=200",
                                 "11=4",
                                 "114[0]=2",
                                 "81=true",
                             }));
    control->puts.clear();
    host->ResetProperty();
    EXPECT_EQ(control->puts, QStringList{"82=0"});
}

TEST_F(SpellCheck, FailuresShowTheirMessages)
{
    MessageCapture messages;
    // A factory that yields no control: Create fails with its message, and CheckText afterwards
    // returns 0 without a control to ask.
    CSpellCheck none([] { return std::unique_ptr<CSpellOCX>(); }, userDictionary);
    EXPECT_FALSE(none.Create());
    EXPECT_EQ(messages.ids(), QList<int>{63066});
    QString out = QStringLiteral("kept");
    EXPECT_EQ(none.CheckText(QStringLiteral("text"), out), 0);

    messages.messages.clear();
    auto host = scripted();
    control->failing = {CSpellOCX::kOpenMainDictionary};
    theSpellPreferences.Dictionary = QStringLiteral("/nowhere/xx_XX");
    EXPECT_TRUE(host->Create()); // the control runs, without a dictionary
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("Unable to open dictionary /nowhere/xx_XX"));
    EXPECT_FALSE(host->OpenMainDictionary());

    messages.messages.clear();
    host->ShowCheckError(5);
    host->ShowCheckError(0);
    // One message for two calls: code 0 is no error and shows nothing.
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Spell checking error 5"));
}

TEST_F(SpellCheck, CheckTextFollowsTheResultCodes)
{
    MessageCapture messages;
    auto host = scripted();
    ASSERT_TRUE(host->Create());
    control->values[CSpellOCX::kCorrectedText] = QStringLiteral("corrected");
    int dialogAnswer = platform::IDCANCEL;
    int dialogRuns = 0;
    // The callback is shared by all hosts and gets the one that is asking as its argument, which
    // must be the host under test here.
    CSpellCheck::SetUnknownWordDialog([&](CSpellCheck& h) {
        EXPECT_EQ(&h, host.get());
        ++dialogRuns;
        return dialogAnswer;
    });
    // Each row gives the control's result code, its change count and the dialog's answer, then the
    // expected return value and whether the output is overwritten. A negative code is a stop at an
    // unknown word and runs the dialog, a positive one is an error, and 0 is decided by the change
    // count: {0, 2} returns IDOK with the corrected text, {0, 0} returns 0.
    const struct
    {
        int code;
        int changes;
        int answer;
        int result;
        bool outSet;
    } cases[] = {
        {0, 0, 0, 0, false},                                    // nothing changed
        {0, 2, 0, platform::IDOK, true},                        // changed without a question
        {7, 0, 0, platform::IDCANCEL, false},                   // an error of the control
        {-1, 0, platform::IDCANCEL, platform::IDCANCEL, false}, // the user cancelled
        {-1, 0, platform::IDOK, platform::IDOK, true},          // the user went through
    };
    for (const auto& c : cases) {
        control->values[CSpellOCX::kResult] = qint16(c.code);
        control->values[CSpellOCX::kChangeCount] = c.changes;
        dialogAnswer = c.answer;
        dialogRuns = 0;
        QString out = QStringLiteral("untouched");
        EXPECT_EQ(host->CheckText(QStringLiteral("the text"), out), c.result) << c.code;
        EXPECT_EQ(out, c.outSet ? QStringLiteral("corrected") : QStringLiteral("untouched"));
        EXPECT_EQ(dialogRuns, c.code < 0 ? 1 : 0);
        EXPECT_TRUE(control->puts.contains(QStringLiteral("68=the text")));
    }
    // Only the row with code 7 may report anything; cancelling in the dialog stays silent.
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral("Spell checking error 7"));
}

TEST_F(SpellCheck, AddToDictionaryNamesTheUserFileWhenNoneIsOpen)
{
    auto host = scripted();
    ASSERT_TRUE(host->Create());
    control->puts.clear();
    control->values[CSpellOCX::kUserDictionaryOpen] = qint16(0);
    host->AddToDictionary();
    // The file has to be named before the word is added, as the add needs an open user dictionary.
    EXPECT_EQ(control->puts, (QStringList{"79=" + userDictionary, "95[-1]=5"}));

    control->puts.clear();
    control->values[CSpellOCX::kUserDictionaryOpen] = qint16(1);
    host->AddToDictionary();
    EXPECT_EQ(control->puts, QStringList{"95[-1]=5"});

    control->puts.clear();
    control->values[CSpellOCX::kUserDictionaryOpen] = qint16(0);
    control->failing = {CSpellOCX::kUserDictionaryFile};
    host->AddToDictionary();
    // Naming the file failed, so the add is not attempted.
    EXPECT_EQ(control->puts, QStringList{"79=" + userDictionary});
}

// --- The hunspell control ------------------------------------------------------------

namespace {

// Putting the text runs the check at once. The result is then 0 when no word is in question,
// negative at a stop on an unknown word, or kNoDictionary when none is open.
qint16 putText(HunspellSpell& c, const QString& text)
{
    c.SetProperty(CSpellOCX::kText, text);
    return c.GetShort(CSpellOCX::kResult);
}

} // namespace

TEST(HunspellSpell, WalksTheWordsOfTheText)
{
    HunspellSpell c;
    EXPECT_EQ(putText(c, QStringLiteral("The cat")), HunspellSpell::kNoDictionary);
    ASSERT_TRUE(c.SetIndexedProperty(CSpellOCX::kOpenMainDictionary, 1, kEnglish));
    EXPECT_EQ(c.GetShort(CSpellOCX::kDictionaryCount), 1);
    // Commas, brackets and full stops around a word are not part of it.
    EXPECT_EQ(putText(c, QStringLiteral("The cat, (it) sat.")), 0);
    EXPECT_EQ(c.GetLong(CSpellOCX::kChangeCount), 0);

    EXPECT_LT(putText(c, QStringLiteral("I recieve it")), 0);
    EXPECT_EQ(c.GetString(CSpellOCX::kUnknownWord), QStringLiteral("recieve"));
    QVariant first;
    ASSERT_TRUE(c.GetIndexedProperty(CSpellOCX::kSuggestion, 1, first));
    EXPECT_EQ(first.toString(), QStringLiteral("receive"));
    // The replacement and its pending flag are only noted; reading kContinueChange applies them
    // and resumes the check. That read therefore has an effect and must come last.
    c.SetProperty(CSpellOCX::kReplacement, QStringLiteral("receive"));
    c.SetProperty(CSpellOCX::kReplacePending, 1);
    EXPECT_EQ(c.GetShort(CSpellOCX::kContinueChange), 0);
    EXPECT_EQ(c.GetString(CSpellOCX::kCorrectedText), QStringLiteral("I receive it"));
    EXPECT_EQ(c.GetLong(CSpellOCX::kChangeCount), 1);

    // At most the display limit of suggestions.
    c.SetProperty(CSpellOCX::kDisplayLimit, 2);
    EXPECT_LT(putText(c, QStringLiteral("helo")), 0);
    EXPECT_LE(c.GetShort(CSpellOCX::kSuggestionCount), 2);

    // Ignore all passes the word for the rest of the control's life.
    EXPECT_LT(putText(c, QStringLiteral("Zorgle, zorgle Zorgle")), 0);
    // Reading kContinueIgnore carries out the action set here. The first Zorgle is passed for
    // good, but the match respects case, so the check stops at zorgle; ignoring that one runs to
    // the end, because the third word is Zorgle again.
    c.SetProperty(CSpellOCX::kAction, CSpellOCX::kIgnoreAll);
    EXPECT_LT(c.GetShort(CSpellOCX::kContinueIgnore), 0); // "zorgle" is another word
    EXPECT_EQ(c.GetString(CSpellOCX::kUnknownWord), QStringLiteral("zorgle"));
    EXPECT_EQ(c.GetShort(CSpellOCX::kContinueIgnore), 0);
    EXPECT_EQ(putText(c, QStringLiteral("Zorgle")), 0);
}

TEST(HunspellSpell, OptionsPassCapitalsDigitsMixedCaseAndAddresses)
{
    HunspellSpell c;
    // The path is also accepted with its .dic ending.
    ASSERT_TRUE(c.SetIndexedProperty(CSpellOCX::kOpenMainDictionary, 1, kEnglish + ".dic"));
    const QString text = QStringLiteral("XQZT abc12 iPhoo mail@exampel.org");
    c.SetProperty(CSpellOCX::kOptions, 243);
    EXPECT_EQ(putText(c, text), 0);
    c.SetProperty(CSpellOCX::kOptions, 0);
    QStringList stops;
    // Each read of kContinueIgnore moves to the next stop, so it is read exactly once a round. The
    // address comes back whole, not split at its punctuation.
    for (qint16 r = putText(c, text); r < 0; r = c.GetShort(CSpellOCX::kContinueIgnore))
        stops << c.GetString(CSpellOCX::kUnknownWord);
    EXPECT_EQ(stops, (QStringList{"XQZT", "abc12", "iPhoo", "mail@exampel.org"}));
}

TEST(HunspellSpell, AddedWordsGoToTheUserWordList)
{
    QTemporaryDir dir;
    const QString words = dir.filePath(QStringLiteral("sub/none.dic"));
    const QString user = dir.filePath(QStringLiteral("user.dic"));
    {
        HunspellSpell c;
        ASSERT_TRUE(c.SetIndexedProperty(CSpellOCX::kOpenMainDictionary, 1, kEnglish));
        // Adding takes the word at which the check now stands, so each add below needs a text that
        // has stopped first.
        EXPECT_LT(putText(c, QStringLiteral("Brennock")), 0);
        // No user dictionary: the word cannot be kept.
        EXPECT_FALSE(c.SetIndexedProperty(CSpellOCX::kAddWord, -1, 5));
        EXPECT_EQ(c.GetShort(CSpellOCX::kUserDictionaryOpen), 0);
        // Naming a file opens it as the user dictionary although it does not exist yet; the first
        // added word creates it.
        ASSERT_TRUE(c.SetProperty(CSpellOCX::kUserDictionaryFile, user));
        EXPECT_EQ(c.GetShort(CSpellOCX::kUserDictionaryOpen), 1);
        ASSERT_TRUE(c.SetIndexedProperty(CSpellOCX::kAddWord, -1, 5));
        EXPECT_EQ(c.GetShort(CSpellOCX::kContinueIgnore), 0);
        EXPECT_EQ(putText(c, QStringLiteral("Brennock")), 0);
        // A folder that does not exist cannot take the file.
        ASSERT_TRUE(c.SetIndexedProperty(CSpellOCX::kOpenUserDictionary, 1, words));
        // Opening the path succeeded, so the missing folder shows only when a word has to be
        // written.
        EXPECT_LT(putText(c, QStringLiteral("Quillox")), 0);
        EXPECT_FALSE(c.SetIndexedProperty(CSpellOCX::kAddWord, -1, 5));
    }
    QFile file(user);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read after the control has gone: one word to a line, and no trace of Quillox, whose add
    // failed.
    EXPECT_EQ(file.readAll(), QByteArray("Brennock\n"));

    HunspellSpell again;
    ASSERT_TRUE(again.SetIndexedProperty(CSpellOCX::kOpenMainDictionary, 1, kEnglish));
    // Opened with index 1, yet closed below as 2, since the main dictionary counts as 1 there.
    ASSERT_TRUE(again.SetIndexedProperty(CSpellOCX::kOpenUserDictionary, 1, user));
    EXPECT_EQ(putText(again, QStringLiteral("Brennock")), 0);
    // Closing the user dictionary takes its words away.
    ASSERT_TRUE(again.SetIndexedProperty(CSpellOCX::kCloseDictionary, 2, 0));
    EXPECT_LT(putText(again, QStringLiteral("Brennock")), 0);
    EXPECT_FALSE(again.SetIndexedProperty(CSpellOCX::kOpenMainDictionary, 1,
                                          dir.filePath(QStringLiteral("missing"))));
    // Blanks and carriage returns are trimmed, empty lines dropped, and the last line needs no
    // line end.
    EXPECT_EQ(HunspellSpell::ReadWordList(" one\r\n\ntwo"), (QStringList{"one", "two"}));
}
