#pragma once

#include <QString>
#include <QVariant>

// The spell-checking control as the host sees it: properties read and written
// by dispatch id, some of them indexed. Numbers travel as qint16 ("short") or
// qint32 ("long"), words and texts as QString. Every call answers false when
// the control fails it (the dispatch failure the host reports).
class CSpellOCX
{
public:
    // The dispatch ids the host uses.
    enum DispId
    {
        kDisplayLimit = 11,       // put: the most suggestions offered (short)
        kSearchLimit = 13,        // put (short)
        kUserDictionaryOpen = 16, // get: non-zero when a user dictionary is open (short)
        kUnknownWord = 24,        // get: the word the check stopped at
        kChangeCount = 25,        // get: changes made to the text (long)
        kReplacement = 26,        // put: the word that replaces the unknown one
        kResult = 27,             // get: 0 done, above 0 an error, below 0 an unknown word (short)
        kDictionaryCount = 31,    // get: open dictionaries (short)
        kSuggestionCount = 33,    // get (short)
        kCorrectedText = 34,      // get
        kAction = 66,             // put: 5 ignore the word everywhere, 9 change it everywhere
        kText = 68,               // put: the text to check; the check starts
        kReplacePending = 73,     // put 1 before continuing after a change
        kContinueIgnore = 74,     // get: continue past the word; codes as kResult
        kUserDictionaryFile = 79, // put: the user dictionary to add words to
        kContinueChange = 80,     // get: continue after a change; codes as kResult
        kStarted = 81,            // put TRUE once after creation
        kReset82 = 82,            // put 0
        kOptions = 86,            // put: the option bits (short)
        kReset87 = 87,            // put 0
        kOpenMainDictionary = 92, // indexed put (1, file)
        kAddWord = 95,         // indexed put (-1, 5): add the unknown word to the user dictionary
        kCloseDictionary = 97, // indexed put (n, 0)
        kOpenUserDictionary = 106, // indexed put (1, file)
        kPerformance = 114,        // indexed put (0, value)
        kSuggestion = 115,         // indexed get (i), from 1
    };
    enum Action : qint16
    {
        kIgnoreAll = 5,
        kChangeAll = 9,
    };

    virtual ~CSpellOCX() = default;

    virtual bool GetProperty(int id, QVariant& value) = 0;
    virtual bool SetProperty(int id, const QVariant& value) = 0;
    virtual bool GetIndexedProperty(int id, const QVariant& index, QVariant& value) = 0;
    virtual bool SetIndexedProperty(int id, const QVariant& index, const QVariant& value) = 0;

    // Typed reads; a failed read gives 0 or an empty text.
    qint16 GetShort(int id)
    {
        QVariant v;
        return GetProperty(id, v) ? qint16(v.toInt()) : qint16(0);
    }
    qint32 GetLong(int id)
    {
        QVariant v;
        return GetProperty(id, v) ? qint32(v.toInt()) : 0;
    }
    QString GetString(int id)
    {
        QVariant v;
        return GetProperty(id, v) ? v.toString() : QString();
    }
};
