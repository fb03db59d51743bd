#pragma once

#include "text/spell_ocx.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>

// The spell-checking control over libhunspell.
//
// Dictionaries: the main dictionary is a hunspell dictionary named by its
// base path ("/usr/share/hunspell/en_US" for en_US.aff and en_US.dic; a path
// ending in ".aff" or ".dic" is taken as its base). The user dictionary is a
// word list, one word a line in UTF-8; its words are added to the main
// dictionary while both are open, and a word added from the check is appended
// to the file (created when missing). Dictionaries are numbered 1, 2 in the
// order they were opened; closing one closes it alone.
//
// The check walks the text's words (runs between blanks, with leading and
// trailing punctuation taken off) from the start. A word of the ignore-all
// list is passed over; one of the change-all list is replaced and counted. Both
// lists last as long as the control. Result codes: 0 the text is done, below 0
// an unknown word was found (kUnknownWord, suggestions), above 0 an error:
// kNoDictionary when no main dictionary is open.
//
// libhunspell is opened with the first main dictionary; when it cannot be,
// the dictionary is not opened, as one that cannot be read.
//
// Option bits (kOptions; 243 by default):
//   0x0001 words in capitals only ("NASA") pass
//   0x0002 words holding a digit pass
//   0x0010 words of mixed case ("iPhone") pass
//   0x0020 Internet and mail addresses pass
// The other bits are kept and have no effect. The search limit and the
// performance value are kept too: hunspell bounds its own search.
class HunspellSpell : public CSpellOCX
{
public:
    enum Option : qint16
    {
        kIgnoreCapitals = 0x0001,
        kIgnoreDigits = 0x0002,
        kIgnoreMixedCase = 0x0010,
        kIgnoreAddresses = 0x0020,
    };
    static constexpr qint16 kNoDictionary = 1;

    HunspellSpell();
    ~HunspellSpell() override;

    bool GetProperty(int id, QVariant& value) override;
    bool SetProperty(int id, const QVariant& value) override;
    bool GetIndexedProperty(int id, const QVariant& index, QVariant& value) override;
    bool SetIndexedProperty(int id, const QVariant& index, const QVariant& value) override;

    // The words of a user dictionary file's bytes: one a line, blanks around
    // taken off, empty lines skipped.
    static QStringList ReadWordList(const QByteArray& bytes);

private:
    class Speller; // a hunspell instance over libhunspell's C functions

    struct Dictionary
    {
        bool main = false;
        QString path;
        QStringList words; // the user dictionary's
    };

    bool openMain(const QString& path);
    bool openUser(const QString& path);
    bool closeDictionary(int n);
    bool addWord();
    bool known(const QString& word) const;
    bool skipped(const QString& word) const;
    qint16 walk();
    void rebuild();

    std::unique_ptr<Speller> m_hunspell;
    QList<Dictionary> m_dictionaries;
    QString m_userFile; // where added words go

    QString m_text;
    qsizetype m_wordStart = 0;
    qsizetype m_wordEnd = 0;
    qsizetype m_next = 0;
    QString m_word;
    QStringList m_suggestions;
    qint16 m_result = 0;
    qint32 m_changes = 0;
    QString m_replacement;
    qint16 m_action = 0;
    qint16 m_replacePending = 0;
    QSet<QString> m_ignoreAll;
    QHash<QString, QString> m_changeAll;

    qint16 m_options = 243;
    qint16 m_displayLimit = 10;
    qint16 m_searchLimit = 1500;
    qint16 m_performance = 0;
};
