// Connection strings from label files: whatever the parser accepts holds no
// separator or control character in a key or value, has no repeated key, and
// composes back to a string that parses to the same pairs.
#include "database/connection_source.h"

#include <QSet>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QVector<ConnectionPair> pairs;
    QString error;
    if (!ParseConnectionString(text, &pairs, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    QSet<QString> keys;
    for (const ConnectionPair& p : pairs) {
        for (const QString& s : {p.key, p.value})
            for (QChar c : s)
                if (c == QLatin1Char(';') || c == QLatin1Char('=') || c == QLatin1Char('{') ||
                    c == QLatin1Char('}') || c.category() == QChar::Other_Control)
                    std::abort();
        if (keys.contains(p.key.toLower()))
            std::abort();
        keys.insert(p.key.toLower());
    }
    const QString again = ComposeConnectionString(pairs, &error);
    QVector<ConnectionPair> reparsed;
    if (!pairs.isEmpty() && (!ParseConnectionString(again, &reparsed, &error) || reparsed != pairs))
        std::abort();
    // The source table takes any type, path and first bytes.
    const int type = size ? int(data[0] % 16) - 1 : 0;
    ChooseConnectionSource(type, text, size % 2,
                           QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
