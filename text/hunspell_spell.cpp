#include "text/hunspell_spell.h"

#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#include <hunspell/hunspell.hxx>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

// Converters for the dictionary's encoding; UTF-8 when Qt does not know it.
QStringEncoder encoderFor(const Hunspell& h)
{
    QStringEncoder e(h.get_dict_encoding().c_str());
    return e.isValid() ? std::move(e) : QStringEncoder(QStringEncoder::Utf8);
}
QStringDecoder decoderFor(const Hunspell& h)
{
    QStringDecoder d(h.get_dict_encoding().c_str());
    return d.isValid() ? std::move(d) : QStringDecoder(QStringDecoder::Utf8);
}

QString basePath(const QString& path)
{
    if (path.endsWith(QLatin1String(".aff"), Qt::CaseInsensitive) ||
        path.endsWith(QLatin1String(".dic"), Qt::CaseInsensitive))
        return path.left(path.size() - 4);
    return path;
}

} // namespace

HunspellSpell::HunspellSpell() = default;
HunspellSpell::~HunspellSpell() = default;

QStringList HunspellSpell::ReadWordList(const QByteArray& bytes)
{
    QStringList words;
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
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
    case kContinueIgnore:
        if (m_action == kIgnoreAll && !m_word.isEmpty())
            m_ignoreAll.insert(m_word);
        m_action = 0;
        m_replacePending = 0;
        m_next = m_wordEnd;
        value = walk();
        return true;
    case kContinueChange:
        if (m_replacePending && m_wordEnd > m_wordStart) {
            if (m_action == kChangeAll && !m_word.isEmpty())
                m_changeAll.insert(m_word, m_replacement);
            m_text.replace(m_wordStart, m_wordEnd - m_wordStart, m_replacement);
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
    QFile probe(dic);
    if (!probe.open(QIODevice::ReadOnly))
        return false;
    m_dictionaries.append({true, base, {}});
    rebuild();
    return true;
}

bool HunspellSpell::openUser(const QString& path)
{
    if (path.isEmpty())
        return false;
    Dictionary d{false, path, {}};
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return false;
        d.words = ReadWordList(file.readAll());
    }
    m_dictionaries.append(d);
    m_userFile = path;
    if (m_hunspell) {
        QStringEncoder encode = encoderFor(*m_hunspell);
        for (const QString& w : d.words)
            m_hunspell->add(QByteArray(encode(w)).toStdString());
    }
    return true;
}

bool HunspellSpell::closeDictionary(int n)
{
    if (n < 1 || n > m_dictionaries.size())
        return false;
    const Dictionary closed = m_dictionaries.takeAt(n - 1);
    if (!closed.main && closed.path == m_userFile)
        m_userFile.clear();
    rebuild();
    return true;
}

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
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes.append('\n');
    }
    bytes.append(m_word.toUtf8());
    bytes.append('\n');
    if (!platform::WriteFileAtomically(m_userFile, bytes))
        return false;
    for (Dictionary& d : m_dictionaries)
        if (!d.main && d.path == m_userFile)
            d.words.append(m_word);
    if (m_hunspell) {
        QStringEncoder encode = encoderFor(*m_hunspell);
        m_hunspell->add(QByteArray(encode(m_word)).toStdString());
    }
    return true;
}

void HunspellSpell::rebuild()
{
    m_hunspell.reset();
    for (const Dictionary& d : m_dictionaries) {
        if (d.main) {
            const QByteArray aff = QFile::encodeName(d.path + QLatin1String(".aff"));
            const QByteArray dic = QFile::encodeName(d.path + QLatin1String(".dic"));
            m_hunspell = std::make_unique<Hunspell>(aff.constData(), dic.constData());
            break;
        }
    }
    if (!m_hunspell)
        return;
    QStringEncoder encode = encoderFor(*m_hunspell);
    for (const Dictionary& d : m_dictionaries)
        for (const QString& w : d.words)
            m_hunspell->add(QByteArray(encode(w)).toStdString());
}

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
    if ((m_options & kIgnoreCapitals) && anyUpper && !anyLower)
        return true;
    // Mixed case: a capital after the first letter in a word with small letters.
    if ((m_options & kIgnoreMixedCase) && anyLower &&
        std::any_of(word.begin() + 1, word.end(), [](QChar c) { return c.isUpper(); }))
        return true;
    return false;
}

bool HunspellSpell::known(const QString& word) const
{
    QStringEncoder encode = encoderFor(*m_hunspell);
    const QByteArray bytes = encode(word);
    // A word the dictionary's encoding cannot hold is no word of it.
    if (encode.hasError())
        return false;
    return m_hunspell->spell(bytes.toStdString());
}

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
        m_next = end;
        if (start == end)
            break;
        const QString token = m_text.mid(start, end - start);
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
        if (m_ignoreAll.contains(word) || skipped(word))
            continue;
        const auto change = m_changeAll.constFind(word);
        if (change != m_changeAll.constEnd()) {
            m_text.replace(start, end - start, *change);
            m_next = start + change->size() + (m_next - end);
            ++m_changes;
            continue;
        }
        if (known(word))
            continue;

        m_wordStart = start;
        m_wordEnd = end;
        m_word = word;
        QStringEncoder encode = encoderFor(*m_hunspell);
        QStringDecoder decode = decoderFor(*m_hunspell);
        const QByteArray bytes = encode(word);
        if (!encode.hasError()) {
            for (const std::string& s : m_hunspell->suggest(bytes.toStdString())) {
                if (m_suggestions.size() >= m_displayLimit)
                    break;
                m_suggestions.append(QString(decode(QByteArray::fromStdString(s))));
            }
        }
        return -1;
    }
    m_wordStart = m_wordEnd = m_next;
    return 0;
}
