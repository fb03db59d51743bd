/*
 * Keeps a user's allergen words and exceptions, loads them from and saves them to a text file with
 * two sections, and looks up single words. Entries are held in upper case. The full entry, stars
 * included, is kept for display and saving, while the bare word goes to a search list chosen by
 * the stars. Masking swaps exceptions and multi-word entries in a text for numbered placeholders
 * and unmasking puts them back. Both number by walking the same set, so the sets must not change
 * in between.
 */
#include "text/allergen_list.h"

#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/data_locations.h"

#include <QFile>
#include <QStringDecoder>

CAllergenList theAllergenList;

namespace {

const QLatin1String kAllergenSection("[ALLERGEN]");
const QLatin1String kExceptionSection("[EXCEPTION]");

// A singular is tried only for words of at most this many characters.
constexpr int kMaxPluralLength = 250;

// Replaces every from by to in text; true when there was one.
bool replaceAll(QString& text, const QString& from, const QString& to)
{
    // Every text contains the empty string, and replacing it would insert the new text between all
    // characters.
    if (from.isEmpty() || !text.contains(from))
        return false;
    text.replace(from, to);
    return true;
}

// Replaces entry by placeholder where it stands between spaces, then before a
// space, then anywhere.
bool mask(QString& text, const QString& entry, const QString& placeholder)
{
    const QString space(QLatin1Char(' '));
    bool any = replaceAll(text, space + entry + space, space + placeholder + space);
    // The call stands before "|| any" so that it runs even when an earlier pass has already found
    // something.
    any = replaceAll(text, entry + space, placeholder + space) || any;
    any = replaceAll(text, entry, placeholder) || any;
    return any;
}

// Gives "$e1$" or "$mw12$". The closing sign keeps number 1 from matching the start of number 12.
QString placeholder(const char* tag, int n)
{
    return QStringLiteral("$%1%2$").arg(QLatin1String(tag)).arg(n);
}

} // namespace

// Stars mark the open ends: "MILK" is a whole word, "MILK*" a prefix, "*MILK" a suffix and
// "*MILK*" an infix. The word without stars is returned in word even when the result is null,
// which means that it contains a space and belongs to the multi-word set.
QStringList* CAllergenList::wordListOf(const QString& entry, QString& word)
{
    const bool starFirst = entry.startsWith(QLatin1Char('*'));
    const bool starLast = entry.endsWith(QLatin1Char('*'));
    qsizetype from = 0;
    qsizetype to = entry.size();
    // The bounds check stops an entry of nothing but stars, which leaves an empty word.
    while (from < to && entry[from] == QLatin1Char('*'))
        ++from;
    while (to > from && entry[to - 1] == QLatin1Char('*'))
        --to;
    word = entry.mid(from, to - from).trimmed();
    if (word.contains(QLatin1Char(' ')))
        return nullptr;
    if (starFirst && starLast)
        return &m_infixWords;
    if (starFirst)
        return &m_suffixWords;
    if (starLast)
        return &m_prefixWords;
    return &m_wholeWords;
}

// Adds an entry on the user's behalf and marks the allergens as changed. An exception of the same
// text wins and the entry is refused.
bool CAllergenList::AddAllergen(const QString& text, bool replace)
{
    const QString upper = text.toUpper();
    if (IsException(upper))
        return false;
    // The old entry must go first, or the duplicate check in AddAllergenEntry would refuse the new
    // one.
    if (replace)
        m_entries.removeOne(upper);
    if (!AddAllergenEntry(upper))
        return false;
    m_allergensModified = 1;
    return true;
}

// Does the adding without marking a change, so that loading a file can use it too. Lines from the
// file come in any case, hence the conversion here.
bool CAllergenList::AddAllergenEntry(const QString& text)
{
    const QString upper = text.toUpper();
    // A blank entry could never be written back (blank lines are skipped).
    if (upper.trimmed().isEmpty() || m_entries.contains(upper) || IsException(upper))
        return false;
    m_entries.prepend(upper);
    QString word;
    if (QStringList* list = wordListOf(upper, word))
        list->prepend(word);
    else
        m_multiWords.insert(word);
    return true;
}

// A text that is already an allergen entry is refused. Adding a known exception again succeeds and
// changes nothing in the set.
bool CAllergenList::AddException(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper.trimmed().isEmpty() || m_entries.contains(upper))
        return false;
    m_exceptions.insert(upper);
    m_exceptionsModified = 1;
    return true;
}

// The text must already be in upper case, as the stored exceptions are.
bool CAllergenList::IsException(const QString& text) const
{
    return m_exceptions.count(text) != 0;
}

bool CAllergenList::RemoveAllergen(const QString& text)
{
    const QString upper = text.toUpper();
    if (!m_entries.removeOne(upper))
        return false;
    // A multi-word entry stays among the multi-word entries.
    QString word;
    if (QStringList* list = wordListOf(upper, word))
        list->removeOne(word);
    // MatchWord answers from this cache first and would go on reporting the removed word.
    m_matchCache.removeOne(word);
    m_allergensModified = 1;
    return true;
}

bool CAllergenList::RemoveException(const QString& text)
{
    return m_exceptions.erase(text) != 0;
}

void CAllergenList::FillAllergenList(QStringList& rows) const
{
    rows = m_entries;
}

void CAllergenList::FillExceptionList(QStringList& rows) const
{
    rows.clear();
    for (const QString& e : m_exceptions)
        rows.append(e);
}

QString CAllergenList::GetDefinitionFilePath()
{
    return platform::DataLocations::userFile(QStringLiteral("Allergens.def"));
}

QString CAllergenList::AllergensHelp()
{
    return QStringLiteral("Allergens help");
}

// The search lists and the match cache are derived from the entries, so they are emptied together.
// The comment lines are left to LoadFrom.
void CAllergenList::Clear()
{
    m_entries.clear();
    m_matchCache.clear();
    m_wholeWords.clear();
    m_prefixWords.clear();
    m_suffixWords.clear();
    m_infixWords.clear();
    m_multiWords.clear();
    m_exceptions.clear();
}

void CAllergenList::Load()
{
    Load(GetDefinitionFilePath());
}

void CAllergenList::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened counts as an empty one, so nothing of the former list
        // remains.
        LoadFrom(QByteArray());
        return;
    }
    LoadFrom(file.readAll());
}

// Replaces the whole content. The bytes are tried as UTF-8 and, if they are not valid, read again
// in the legacy code page.
void CAllergenList::LoadFrom(const QByteArray& bytes)
{
    Clear();
    m_comments.clear();

    QString text;
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = platform::CodePage::decode(bytes);
    }
    // With a byte order mark in front, the first line would not be recognised as a comment or a
    // section.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    enum
    {
        None,
        Allergens,
        Exceptions
    } section = None;
    // Comments are collected from anywhere in the file. Other lines before the first known section
    // are dropped, and an unknown section name leaves the current section in force.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("//"))) {
            m_comments.append(line);
        } else if (line.startsWith(QLatin1Char('['))) {
            if (line.compare(kAllergenSection, Qt::CaseInsensitive) == 0)
                section = Allergens;
            else if (line.compare(kExceptionSection, Qt::CaseInsensitive) == 0)
                section = Exceptions;
        } else if (section == Allergens) {
            AddAllergenEntry(line);
        } else if (section == Exceptions) {
            // Every comparison is in upper case: so is the stored exception.
            if (!line.trimmed().isEmpty())
                m_exceptions.insert(line.toUpper());
        }
    }
}

bool CAllergenList::Save(QString* error) const
{
    return Save(GetDefinitionFilePath(), error);
}

bool CAllergenList::Save(const QString& path, QString* error) const
{
    // With no change marked there is nothing to write, which counts as success.
    if (!m_allergensModified && !m_exceptionsModified)
        return true;
    return platform::WriteFileAtomically(path, SaveTo(), error);
}

// Comments are written first, wherever they stood in the loaded file.
QByteArray CAllergenList::SaveTo() const
{
    QStringList lines = m_comments;
    lines.append(kAllergenSection);
    lines.append(m_entries);
    lines.append(kExceptionSection);
    for (const QString& e : m_exceptions)
        lines.append(e);
    QString text = lines.join(QLatin1Char('\n'));
    text.append(QLatin1Char('\n'));
    // Always UTF-8: a legacy code-page text could read back as other UTF-8.
    return text.toUtf8();
}

// Tries whole words, then prefixes, then suffixes, and returns the first kind that fits. The start
// and length cover the full word as given, even when only its singular matched or nothing did.
int CAllergenList::MatchWord(const QString& word, int* start, int* length)
{
    if (start)
        *start = 0;
    if (length)
        *length = int(word.size());

    // A word ending in S is tried without it first: "NUTS" gives "NUT", then "NUTS".
    QStringList candidates;
    if ((word.endsWith(QLatin1Char('S')) || word.endsWith(QLatin1Char('s'))) &&
        word.size() <= kMaxPluralLength)
        candidates.append(word.left(word.size() - 1));
    candidates.append(word);

    for (const QString& c : candidates) {
        const QString upper = c.toUpper();
        // The cache holds only words already found as whole words, so a hit needs no further
        // search.
        if (m_matchCache.contains(upper))
            return WholeWord;
        if (m_wholeWords.contains(upper)) {
            m_matchCache.append(upper);
            return WholeWord;
        }
    }
    for (const QString& c : candidates)
        for (const QString& prefix : m_prefixWords)
            if (c.startsWith(prefix))
                return Prefix;
    for (const QString& c : candidates) {
        for (const QString& suffix : m_suffixWords) {
            const qsizetype at = c.indexOf(suffix);
            // Something must stand before the suffix: for "MILK", "OATMILK" fits with 3 + 4 = 7
            // characters, while "MILK" itself does not.
            if (at > 0 && at + suffix.size() == c.size())
                return Suffix;
        }
    }
    return NoMatch;
}

// The search respects case, so only upper-case occurrences are masked. The number goes up for
// every exception, found or not, which lets UnmaskExceptions arrive at the same placeholders.
bool CAllergenList::MaskExceptions(QString& text) const
{
    bool any = false;
    int n = 0;
    for (const QString& e : m_exceptions)
        any = mask(text, e.toUpper(), placeholder("e", ++n)) || any;
    return any;
}

// Looks for the entries in lower case, so a phrase already in upper case is left as it is.
bool CAllergenList::MaskMultiWords(QString& text) const
{
    bool any = false;
    int n = 0;
    for (const QString& m : m_multiWords)
        any = mask(text, m.toLower(), placeholder("mw", ++n)) || any;
    return any;
}

// Exceptions come back in lower case, although they were masked in upper case.
bool CAllergenList::UnmaskExceptions(QString& text) const
{
    bool any = false;
    int n = 0;
    for (const QString& e : m_exceptions)
        any = replaceAll(text, placeholder("e", ++n), e.toLower()) || any;
    return any;
}

// Multi-word entries come back in upper case: a phrase masked as "$mw1$" in lower case is capitals
// afterwards.
bool CAllergenList::UnmaskMultiWords(QString& text) const
{
    bool any = false;
    int n = 0;
    for (const QString& m : m_multiWords)
        any = replaceAll(text, placeholder("mw", ++n), m.toUpper()) || any;
    return any;
}
