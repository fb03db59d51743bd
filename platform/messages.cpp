/*
 * Turns message ids into texts and hands the finished message to whichever sink is in force.
 * ShowMessage looks its text up in one process-wide table, and that lookup first reads the files
 * queued by loadWhenUsed; ShowMessageText brings its own text. Both then go through deliver(),
 * which runs the hook, tries the set sink, then the default one, and answers IDOK when there is
 * neither. Sinks are held as plain pointers and are not owned here, so they must outlive their
 * registration.
 */
#include "messages.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace platform {
namespace {

// A function-local static is built on first use, so code running during static initialisation can
// already load or look up texts.
QHash<int, QString>& table()
{
    static QHash<int, QString> t;
    return t;
}

// The tables loadWhenUsed named and nobody has asked for yet.
struct PendingTables
{
    std::mutex lock;
    // Lets a lookup with nothing queued return without taking the lock; paths itself is touched
    // only under the lock.
    std::atomic<bool> any{false};
    QStringList paths;
};

PendingTables& pendingTables()
{
    static PendingTables p;
    return p;
}

bool loadTable(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Parses straight into the live table, so entries ahead of a malformed line stay in it
    // although the result is false.
    return StringTable::parse(f.readAll(), &table());
}

void loadPendingTables()
{
    PendingTables& p = pendingTables();
    if (!p.any.load(std::memory_order_acquire))
        return;
    std::lock_guard guard(p.lock);
    // Files are read in the order they were queued, so that for a repeated id the later file wins.
    // A thread that waited on the lock finds the list already empty.
    for (const QString& path : std::as_const(p.paths))
        loadTable(path);
    p.paths.clear();
    p.any.store(false, std::memory_order_release);
}

MessageSink*& currentSink()
{
    static MessageSink* sink = nullptr;
    return sink;
}

MessageSink*& defaultSink()
{
    static MessageSink* sink = nullptr;
    return sink;
}

std::function<void()>& beforeHook()
{
    static std::function<void()> hook;
    return hook;
}

QString unescape(const QByteArray& raw)
{
    const QString s = QString::fromUtf8(raw);
    QString out;
    out.reserve(s.size());
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == s.size()) {
            out += c;
            continue;
        }
        const QChar n = s.at(++i);
        switch (n.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            out += n;
            break; // \" and \\ and anything else stand for themselves
        }
    }
    return out;
}

int deliver(Message m)
{
    // The hook runs even when no sink is set and the answer comes at once; ShowNote does not run
    // it.
    if (beforeHook())
        beforeHook()();
    if (MessageSink* sink = currentSink())
        return sink->show(m);
    if (MessageSink* box = defaultSink())
        return box->show(m);
    return IDOK; // no user interface to ask: the default answer
}

} // namespace

bool StringTable::parse(const QByteArray& data, QHash<int, QString>* out, QString* error)
{
    int lineNo = 0;
    for (const QByteArray& rawLine : data.split('\n')) {
        ++lineNo;
        QByteArray line = rawLine;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const int tab = line.indexOf('\t');
        bool ok = false;
        // A line without a tab, or with the tab in first place, leaves ok false and ends the
        // parse.
        const int id = tab > 0 ? line.left(tab).trimmed().toInt(&ok) : 0;
        if (!ok) {
            if (error)
                *error = QStringLiteral("line %1: expected id<TAB>text").arg(lineNo);
            return false;
        }
        // Only the first tab separates: later tabs and surrounding blanks belong to the text. A
        // repeated id replaces the earlier text.
        out->insert(id, unescape(line.mid(tab + 1)));
    }
    return true;
}

bool StringTable::load(const QString& path)
{
    // Queued files were named earlier, so they must go in first; otherwise they would later
    // override this table.
    loadPendingTables();
    return loadTable(path);
}

void StringTable::loadWhenUsed(const QString& path)
{
    PendingTables& p = pendingTables();
    std::lock_guard guard(p.lock);
    p.paths.append(path);
    p.any.store(true, std::memory_order_release);
}

QString StringTable::text(int id)
{
    loadPendingTables();
    return table().value(id);
}

int ShowMessage(int id, unsigned style, int helpId)
{
    return deliver(Message{id, StringTable::text(id), style, helpId});
}

int ShowMessageText(const QString& text, unsigned style, int helpId)
{
    return deliver(Message{0, text, style, helpId});
}

void ShowNote(const QString& text)
{
    if (MessageSink* sink = currentSink())
        sink->note(text);
    else if (MessageSink* box = defaultSink())
        box->note(text);
}

MessageSink* setMessageSink(MessageSink* sink)
{
    MessageSink* old = currentSink();
    currentSink() = sink;
    return old;
}

MessageSink* setDefaultMessageSink(MessageSink* sink)
{
    MessageSink* old = defaultSink();
    defaultSink() = sink;
    return old;
}

void setBeforeMessageHook(std::function<void()> hook)
{
    beforeHook() = std::move(hook);
}

QString FormatString(QString text, const QStringList& args)
{
    QString out;
    out.reserve(text.size());
    // One pass over text, so inserted arguments are not scanned again: "%1" with the argument "%2"
    // gives "%2". One digit counts, so "%12" is the first argument followed by "2". A placeholder
    // without an argument stays as written.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size() && text.at(i + 1) >= QLatin1Char('1') &&
            text.at(i + 1) <= QLatin1Char('9')) {
            const int n = text.at(i + 1).unicode() - '1';
            if (n < args.size()) {
                out += args.at(n);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace platform
