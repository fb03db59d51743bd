#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <set>

// The allergen word list: words that name food allergens and the words that
// are exceptions to them, for printing allergens in bold in ingredient texts.
// An entry may carry '*' wildcards ("WHEAT*" a prefix, "*NUT" a suffix,
// "*OAT*" an infix) or name several words ("TREE NUT"). Everything is kept in
// upper case. The list lives in "Allergens.def", a text file of comment lines,
// an "[ALLERGEN]" and an "[EXCEPTION]" section.
class CAllergenList
{
public:
    // Forms of entry MatchWord reports.
    enum Form
    {
        NoMatch = -1,
        WholeWord = 0,
        Prefix = 1,
        Suffix = 2,
    };

    bool AddAllergen(const QString& text, bool replace = false);
    // Files an entry without touching the modified flags (the file's reader
    // uses it too).
    bool AddAllergenEntry(const QString& text);
    bool AddException(const QString& text);
    bool IsException(const QString& text) const;
    bool RemoveAllergen(const QString& text);
    bool RemoveException(const QString& text);

    // The rows of the two list boxes: every entry, newest first; every
    // exception in sorted order.
    void FillAllergenList(QStringList& rows) const;
    void FillExceptionList(QStringList& rows) const;

    // "Allergens.def" in the user's data folder, where the program may write.
    static QString GetDefinitionFilePath();
    // The help text of the allergen pages.
    static QString AllergensHelp();

    // Empties the entries, the match cache, the word lists and both sets. The
    // modified flags stay as they are, so a save after it never writes an
    // empty file in place of the user's list.
    void Clear();

    // Reads the definition file into an empty list; a missing or unreadable
    // file leaves the list empty. The flags are not touched.
    void Load();
    void Load(const QString& path);
    // The reader itself: file bytes (UTF-8, else the legacy code page; CR LF
    // or LF line ends).
    void LoadFrom(const QByteArray& bytes);
    // Writes the file whole when either list was modified; true when nothing
    // needed writing or the file was written, false with *error set otherwise
    // (the previous file then stays as it was).
    bool Save(QString* error = nullptr) const;
    bool Save(const QString& path, QString* error = nullptr) const;
    // The file's bytes in UTF-8: comment lines, "[ALLERGEN]", the entries,
    // "[EXCEPTION]", the exceptions, one a line.
    QByteArray SaveTo() const;

    // Which form of entry matches word (the singular of a word ending in
    // 'S' tried first), or NoMatch. start and length get 0 and the word's
    // length. Prefix and suffix comparisons are case-sensitive against the
    // upper-case entries.
    int MatchWord(const QString& word, int* start = nullptr, int* length = nullptr);

    // Replace each exception (upper case) by "$e<n>$" and each multi-word
    // entry (lower case) by "$mw<n>$", n counting from 1 in sorted order, and
    // back again (exceptions in lower case, multi-word entries in upper case).
    // True when anything was replaced.
    bool MaskExceptions(QString& text) const;
    bool MaskMultiWords(QString& text) const;
    bool UnmaskExceptions(QString& text) const;
    bool UnmaskMultiWords(QString& text) const;

    // What the tests and the pages look at.
    const QStringList& Entries() const { return m_entries; }
    const QStringList& CommentLines() const { return m_comments; }
    const QStringList& WholeWords() const { return m_wholeWords; }
    const QStringList& PrefixWords() const { return m_prefixWords; }
    const QStringList& SuffixWords() const { return m_suffixWords; }
    const QStringList& InfixWords() const { return m_infixWords; }
    const std::set<QString>& MultiWords() const { return m_multiWords; }
    const std::set<QString>& Exceptions() const { return m_exceptions; }
    bool AllergensModified() const { return m_allergensModified != 0; }
    bool ExceptionsModified() const { return m_exceptionsModified != 0; }

private:
    // The word list an entry of that '*' form is filed in, and the entry
    // without its wildcards and surrounding spaces.
    QStringList* wordListOf(const QString& entry, QString& word);

    QStringList m_comments;
    QStringList m_entries;
    QStringList m_matchCache;
    QStringList m_wholeWords;
    QStringList m_prefixWords;
    QStringList m_suffixWords;
    QStringList m_infixWords;
    std::set<QString> m_multiWords;
    int m_allergensModified = 0;
    int m_exceptionsModified = 0;
    std::set<QString> m_exceptions;
};

extern CAllergenList theAllergenList;
