/*
 * Runs a spell check as a conversation over numbered properties, with hunspell doing the lookups.
 * Setting kText starts walk, which stops at the first unknown word and leaves its range, text and
 * suggestions in members. The caller then sets an action or replacement and reads kContinueIgnore
 * or kContinueChange, so reading those two changes state and resumes the walk. The dictionary list
 * is the lasting record of what is open; the hunspell instance is rebuilt from it whenever a main
 * dictionary opens or any dictionary closes.
 */
#include "text/hunspell_spell.h"

#include "platform/atomic_file.h"
#include "platform/library_sonames.h"
#include "platform/loaded_library.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#include <hunspell/hunspell.h>

namespace {

// Used just to trim the ends of a word, so marks inside it survive: "(don't)," becomes "don't".
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

// The functions of hunspell's C interface the control calls.
struct HunspellLibrary
{
    // Taking the types from hunspell.h keeps the pointers in step with its declarations, and
    // decltype does not evaluate its operand, so it needs no linked function.
    decltype(&::Hunspell_create) Hunspell_create;
    decltype(&::Hunspell_destroy) Hunspell_destroy;
    decltype(&::Hunspell_get_dic_encoding) Hunspell_get_dic_encoding;
    decltype(&::Hunspell_spell) Hunspell_spell;
    decltype(&::Hunspell_suggest) Hunspell_suggest;
    decltype(&::Hunspell_free_list) Hunspell_free_list;
    decltype(&::Hunspell_add) Hunspell_add;
};

// libhunspell, opened on first use; null with the reason when it cannot be.
const HunspellLibrary* hunspellLibrary(QString* error)
{
    // Built once, on the first call, and kept until the program ends, so Speller and WordList can
    // hold references to the table.
    static const platform::LibraryFunctions<HunspellLibrary> functions(
        library_sonames::kHunspell, [](platform::LoadedLibrary& library, HunspellLibrary& f) {
            TAVELLE_RESOLVE(library, f, Hunspell_create);
            TAVELLE_RESOLVE(library, f, Hunspell_destroy);
            TAVELLE_RESOLVE(library, f, Hunspell_get_dic_encoding);
            TAVELLE_RESOLVE(library, f, Hunspell_spell);
            TAVELLE_RESOLVE(library, f, Hunspell_suggest);
            TAVELLE_RESOLVE(library, f, Hunspell_free_list);
            TAVELLE_RESOLVE(library, f, Hunspell_add);
        });
    return functions.get(error);
}

// A list of words hunspell made, given back to it at the end of the scope.
class WordList
{
public:
    WordList(const HunspellLibrary& f, Hunhandle* h) : m_f(f), m_h(h) {}
    // A copy would free the same list a second time.
    WordList(const WordList&) = delete;
    WordList& operator=(const WordList&) = delete;
    ~WordList() { m_f.Hunspell_free_list(m_h, &m_words, m_count); }

    // Fills the list from `make`, which returns the count and sets the words.
    template <typename Make> void fill(Make make)
    {
        const int count = make(&m_words);
        // A null list or a negative count becomes size 0, so a loop up to size() never reaches
        // at() with a null array.
        m_count = m_words ? std::max(count, 0) : 0;
    }
    int size() const { return m_count; }
    const char* at(int i) const { return m_words[i]; }

private:
    const HunspellLibrary& m_f;
    Hunhandle* m_h;
    char** m_words = nullptr;
    int m_count = 0;
};

// "en.aff", "en.DIC" and "en" all give "en". A bare ".aff" gives an empty string, which openMain
// refuses.
QString basePath(const QString& path)
{
    if (path.endsWith(QLatin1String(".aff"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".dic"), Qt::CaseInsensitive))
        return path.left(path.size() - 4);
    return path;
}

} // namespace

// One hunspell instance over its C functions. Words cross in the dictionary's
// encoding as C strings: a word holding a NUL cannot, so it is never known,
// added or given suggestions.
class HunspellSpell::Speller
{
public:
    // Null when libhunspell cannot be opened.
    static std::unique_ptr<Speller> open(const QByteArray& aff, const QByteArray& dic)
    {
        const HunspellLibrary* f = hunspellLibrary(nullptr);
        if (!f)
            return nullptr;
        Hunhandle* h = f->Hunspell_create(aff.constData(), dic.constData());
        // The constructor is private, so std::make_unique could not call it. From here the Speller
        // owns the handle and destroys it.
        return h ? std::unique_ptr<Speller>(new Speller(*f, h)) : nullptr;
    }
    Speller(const Speller&) = delete;
    Speller& operator=(const Speller&) = delete;
    ~Speller() { m_f.Hunspell_destroy(m_h); }

    // Converters for the dictionary's encoding; UTF-8 when Qt does not know it.
    QStringEncoder encoder() const
    {
        // Each call makes a new converter, so an error seen by one caller does not carry over to
        // another.
        QStringEncoder e(m_f.Hunspell_get_dic_encoding(m_h));
        return e.isValid() ? std::move(e) : QStringEncoder(QStringEncoder::Utf8);
    }
    QStringDecoder decoder() const
    {
        QStringDecoder d(m_f.Hunspell_get_dic_encoding(m_h));
        return d.isValid() ? std::move(d) : QStringDecoder(QStringDecoder::Utf8);
    }

    bool spell(const QByteArray& word) const
    {
        // The NUL test comes first because the C function would see just the part before it: "ab",
        // NUL, "cd" would be looked up as "ab".
        return !word.contains('\0') && m_f.Hunspell_spell(m_h, word.constData()) != 0;
    }
    void add(const QByteArray& word) const
    {
        if (!word.contains('\0'))
            m_f.Hunspell_add(m_h, word.constData());
    }
    QList<QByteArray> suggest(const QByteArray& word) const
    {
        QList<QByteArray> suggestions;
        if (word.contains('\0'))
            return suggestions;
        WordList list(m_f, m_h);
        list.fill(
            [&](char*** words) { return m_f.Hunspell_suggest(m_h, words, word.constData()); });
        for (int i = 0; i < list.size(); ++i)
            suggestions.append(QByteArray(list.at(i)));
        return suggestions;
    }

private:
    Speller(const HunspellLibrary& f, Hunhandle* h) : m_f(f), m_h(h) {}

    const HunspellLibrary& m_f;
    Hunhandle* m_h;
};

HunspellSpell::HunspellSpell() = default;
HunspellSpell::~HunspellSpell() = default;

QStringList HunspellSpell::ReadWordList(const QByteArray& bytes)
{
    QStringList words;
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of a CRLF line end, and blank lines are
        // dropped. Duplicates stay.
        const QString word = line.trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

bool HunspellSpell::GetProperty(int id, QVariant& value)
{
    switch (id) {
    case kUserDictionaryOpen: {
        bool open = false;
        for (const Dictionary& d : m_dictionaries)
            open = open || !d.main;
        value = qint16(open ? 1 : 0);
        return true;
    }
    case kUnknownWord:
        value = m_word;
        return true;
    case kChangeCount:
        value = m_changes;
        return true;
    case kResult:
        value = m_result;
        return true;
    case kDictionaryCount:
        value = qint16(m_dictionaries.size());
        return true;
    case kSuggestionCount:
        value = qint16(m_suggestions.size());
        return true;
    case kCorrectedText:
        value = m_text;
        return true;
    // Continues without changing the text. With kIgnoreAll the word is remembered first, so walk
    // passes over later occurrences with the same spelling and case.
    case kContinueIgnore:
        if (m_action == kIgnoreAll && !m_word.isEmpty())
            m_ignoreAll.insert(m_word);
        m_action = 0;
        m_replacePending = 0;
        // Resumes right behind the word, not behind its token. In "teh, cat" that is the comma,
        // which walk trims to nothing and passes over.
        m_next = m_wordEnd;
        value = walk();
        return true;
    case kContinueChange:
        // Without a pending replacement or a word in hand nothing is replaced, and the walk simply
        // goes on.
        if (m_replacePending && m_wordEnd > m_wordStart) {
            if (m_action == kChangeAll && !m_word.isEmpty())
                m_changeAll.insert(m_word, m_replacement);
            m_text.replace(m_wordStart, m_wordEnd - m_wordStart, m_replacement);
            // Moves the end behind the new text, so the replacement is not checked itself. With
            // "teh" at 0 to 3 and "the one" as replacement, the walk resumes at 7.
            m_wordEnd = m_wordStart + m_replacement.size();
            ++m_changes;
        }
        m_action = 0;
        m_replacePending = 0;
        m_next = m_wordEnd;
        value = walk();
        return true;
    default:
        return false;
    }
}

bool HunspellSpell::SetProperty(int id, const QVariant& value)
{
    switch (id) {
    case kDisplayLimit:
        m_displayLimit = qint16(value.toInt());
        return true;
    case kSearchLimit:
        m_searchLimit = qint16(value.toInt());
        return true;
    case kReplacement:
        m_replacement = value.toString();
        return true;
    case kAction:
        m_action = qint16(value.toInt());
        return true;
    // Starts a new check and runs it up to the first unknown word at once, so options, display
    // limit and dictionaries have to be set before. The ignore-all and change-all lists are not
    // cleared and also apply to the new text.
    case kText:
        m_text = value.toString();
        m_changes = 0;
        m_next = m_wordStart = m_wordEnd = 0;
        m_action = m_replacePending = 0;
        m_result = walk();
        return true;
    case kReplacePending:
        m_replacePending = qint16(value.toInt());
        return true;
    case kUserDictionaryFile:
        return openUser(value.toString());
    case kOptions:
        m_options = qint16(value.toInt());
        return true;
    // Accepted without effect, so the caller sees success.
    case kStarted:
    case kReset82:
    case kReset87:
        return true;
    default:
        return false;
    }
}

bool HunspellSpell::GetIndexedProperty(int id, const QVariant& index, QVariant& value)
{
    if (id != kSuggestion)
        return false;
    const int i = index.toInt();
    // Suggestions count from 1: index 1 reads at(0). An index that is no number converts to 0 and
    // is refused.
    if (i < 1 || i > m_suggestions.size())
        return false;
    value = m_suggestions.at(i - 1);
    return true;
}

bool HunspellSpell::SetIndexedProperty(int id, const QVariant& index, const QVariant& value)
{
    switch (id) {
    case kOpenMainDictionary:
        return openMain(value.toString());
    case kOpenUserDictionary:
        return openUser(value.toString());
    // The dictionary's number comes in the index here, while the open calls take their path from
    // the value.
    case kCloseDictionary:
        return closeDictionary(index.toInt());
    case kAddWord:
        return addWord();
    case kPerformance:
        m_performance = qint16(value.toInt());
        return true;
    default:
        return false;
    }
}

bool HunspellSpell::openMain(const QString& path)
{
    const QString base = basePath(path);
    const QString aff = base + QLatin1String(".aff");
    const QString dic = base + QLatin1String(".dic");
    if (base.isEmpty() || !QFileInfo(aff).isFile() || !QFileInfo(dic).isFile())
        return false;
    // isFile says nothing about permission, so a trial open shows whether the file can be read.
    QFile probe(dic);
    if (!probe.open(QIODevice::ReadOnly))
        return false;
    // Without libhunspell no dictionary opens.
    if (!hunspellLibrary(nullptr))
        return false;
    // The entry stores the path without extension and no words of its own; rebuild adds both
    // extensions again.
    m_dictionaries.append({true, base, {}});
    rebuild();
    return true;
}

bool HunspellSpell::openUser(const QString& path)
{
    if (path.isEmpty())
        return false;
    // A file that does not exist yet is accepted as an empty dictionary; addWord writes it when
    // the first word is added.
    Dictionary d{false, path, {}};
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        d.words = ReadWordList(file.readAll());
    }
    m_dictionaries.append(d);
    // The user dictionary opened last is the one addWord writes to.
    m_userFile = path;
    // Words can join a running instance directly. Without one they wait in the list until rebuild
    // adds them.
    if (m_hunspell) {
        QStringEncoder encode = m_hunspell->encoder();
        for (const QString& w : d.words)
            m_hunspell->add(encode(w));
    }
    return true;
}

bool HunspellSpell::closeDictionary(int n)
{
    if (n < 1 || n > m_dictionaries.size())
        return false;
    // Numbers count from 1, and the dictionaries behind the closed one move down by one.
    const Dictionary closed = m_dictionaries.takeAt(n - 1);
    // addWord then has no target and fails until a user dictionary is opened again.
    if (!closed.main && closed.path == m_userFile)
        m_userFile.clear();
    // The function table has nothing to take words out of an instance, so a new one is built
    // without them.
    rebuild();
    return true;
}

// Adds the word the walk stopped at. It returns false when there is no such word, as after a
// finished walk, or no user dictionary.
bool HunspellSpell::addWord()
{
    if (m_word.isEmpty() || m_userFile.isEmpty())
        return false;
    // The file first: a word that cannot be kept is not added.
    QByteArray bytes;
    QFile file(m_userFile);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        bytes = file.readAll();
        file.close();
        // Without this, a file ending in "cat" and a new word "dog" would give "catdog".
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes.append('\n');
    }
    bytes.append(m_word.toUtf8());
    bytes.append('\n');
    if (!platform::WriteFileAtomically(m_userFile, bytes))
        return false;
    // The list must hold the word as well, or the next rebuild would lose it.
    for (Dictionary& d : m_dictionaries)
        if (!d.main && d.path == m_userFile)
            d.words.append(m_word);
    if (m_hunspell) {
        QStringEncoder encode = m_hunspell->encoder();
        m_hunspell->add(encode(m_word));
    }
    return true;
}

void HunspellSpell::rebuild()
{
    // The old instance goes first; when no main dictionary is left, the pointer stays null and
    // walk returns kNoDictionary.
    m_hunspell.reset();
    for (const Dictionary& d : m_dictionaries) {
        if (d.main) {
            const QByteArray aff = QFile::encodeName(d.path + QLatin1String(".aff"));
            const QByteArray dic = QFile::encodeName(d.path + QLatin1String(".dic"));
            m_hunspell = Speller::open(aff, dic);
            // The first main dictionary in the list is the one used. Others stay listed and take
            // over only when those before them are closed.
            break;
        }
    }
    if (!m_hunspell)
        return;
    QStringEncoder encode = m_hunspell->encoder();
    // User dictionaries supply the words here; entries made by openMain hold none.
    for (const Dictionary& d : m_dictionaries)
        for (const QString& w : d.words)
            m_hunspell->add(encode(w));
}

// The word must not be empty, because the mixed-case test starts at begin() + 1. walk drops empty
// words before calling.
bool HunspellSpell::skipped(const QString& word) const
{
    const bool hasDigit =
        std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
    if ((m_options & kIgnoreDigits) && hasDigit)
        return true;
    const bool anyLower =
        std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLower(); });
    const bool anyUpper =
        std::any_of(word.begin(), word.end(), [](QChar c) { return c.isUpper(); });
    // At least one capital is required, so "123" does not count as a word in capitals.
    if ((m_options & kIgnoreCapitals) && anyUpper && !anyLower)
        return true;
    // Mixed case: a capital after the first letter in a word with small letters.
    if ((m_options & kIgnoreMixedCase) && anyLower &&
        std::any_of(word.begin() + 1, word.end(), [](QChar c) { return c.isUpper(); }))
        return true;
    return false;
}

// Needs a loaded instance; walk has tested for it before calling.
bool HunspellSpell::known(const QString& word) const
{
    QStringEncoder encode = m_hunspell->encoder();
    const QByteArray bytes = encode(word);
    // A word the dictionary's encoding cannot hold is no word of it.
    if (encode.hasError())
        return false;
    return m_hunspell->spell(bytes);
}

// Returns -1 at an unknown word, 0 at the end of the text and kNoDictionary without an instance.
// The old word and suggestions are cleared first, so none of them outlives its stop.
qint16 HunspellSpell::walk()
{
    m_word.clear();
    m_suggestions.clear();
    if (!m_hunspell)
        return kNoDictionary;
    while (m_next < m_text.size()) {
        // The next run between blanks.
        qsizetype start = m_next;
        while (start < m_text.size() && m_text[start].isSpace())
            ++start;
        qsizetype end = start;
        while (end < m_text.size() && !m_text[end].isSpace())
            ++end;
        // Moved on before any test, so each continue below goes to the next run and the loop ends.
        m_next = end;
        // Only blanks were left.
        if (start == end)
            break;
        const QString token = m_text.mid(start, end - start);
        // Tested on the whole run, before trimming can cut off part of an address.
        if ((m_options & kIgnoreAddresses) &&
            (token.contains(QLatin1Char('@')) || token.contains(QLatin1String("://")) ||
             token.startsWith(QLatin1String("www."), Qt::CaseInsensitive)))
            continue;
        // The word without the punctuation around it.
        while (start < end && !isWordChar(m_text[start]))
            ++start;
        while (end > start && !isWordChar(m_text[end - 1]))
            --end;
        if (start == end)
            continue;
        const QString word = m_text.mid(start, end - start);
        // Ignored words are passed over before the change-all lookup, so a word in both lists
        // stays unchanged.
        if (m_ignoreAll.contains(word) || skipped(word))
            continue;
        const auto change = m_changeAll.constFind(word);
        if (change != m_changeAll.constEnd()) {
            m_text.replace(start, end - start, *change);
            // Moves the position by the change in length and keeps the trailing punctuation behind
            // it. For "teh," with start 0, end 3 and m_next 4, "the one" gives 0 + 7 + 1 = 8, the
            // end of "the one,".
            m_next = start + change->size() + (m_next - end);
            ++m_changes;
            continue;
        }
        if (known(word))
            continue;

        // kContinueChange later replaces exactly this range, which leaves out the punctuation
        // around the word.
        m_wordStart = start;
        m_wordEnd = end;
        m_word = word;
        QStringEncoder encode = m_hunspell->encoder();
        QStringDecoder decode = m_hunspell->decoder();
        const QByteArray bytes = encode(word);
        // A word the encoding cannot hold is still reported, but without suggestions.
        if (!encode.hasError()) {
            for (const QByteArray& s : m_hunspell->suggest(bytes)) {
                // Hunspell's order is kept and the list cut at the limit; a limit of 0 or less
                // gives no suggestions.
                if (m_suggestions.size() >= m_displayLimit)
                    break;
                m_suggestions.append(QString(decode(s)));
            }
        }
        return -1;
    }
    // An empty range at the end keeps a further kContinueChange from replacing anything.
    m_wordStart = m_wordEnd = m_next;
    return 0;
}
