/*
 * Asks the scheduler for its printers in one request, adds the instances found in the lpoptions
 * files, settles the default and returns the list sorted and marked. The default is settled only
 * once the scheduler's queues are listed, since every name is checked against that list, and
 * sorting comes last because the files may add entries. Separate from the list, single
 * destinations can be asked about: the options the same lpoptions files give them, and their
 * resolution, copies and paper sources. Those sources then become numbered bins.
 */
#include "platform/cups_queues.h"

#include "platform/cups_print_backend.h"
#include "platform/cups_scheduler.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace platform {

namespace {

// Where the library looks for the system's lpoptions file when CUPS_SERVERROOT does not say.
constexpr const char* DefaultServerRoot = "/etc/cups";

// The fallback label for a source that the library gives no name of its own: the table first, else
// the keyword with its dashes as spaces and a capital in front, so "tray-1" becomes "Tray 1".
QString readableSourceName(const QString& key)
{
    static const std::pair<const char*, const char*> known[] = {
        {"auto", "Automatic"},
        {"manual", "Manual Feed"},
        {"top", "Top"},
        {"middle", "Middle"},
        {"bottom", "Bottom"},
        {"main", "Main"},
        {"envelope", "Envelope"},
        {"large-capacity", "Large Capacity"},
        {"by-pass-tray", "Bypass Tray"},
    };
    for (const auto& [k, name] : known)
        if (key == QLatin1String(k))
            return QString::fromLatin1(name);
    QString name = key;
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

// Returns 0 for a keyword outside the table, which makeBins takes as a request for a number of its
// own; no entry may therefore use 0, nor reach 256, where those numbers start.
int commonBinId(const QString& key)
{
    static const std::pair<const char*, int> known[] = {
        {"top", 1},      {"bottom", 2}, {"middle", 3},          {"manual", 4},
        {"envelope", 5}, {"auto", 7},   {"large-capacity", 11},
    };
    for (const auto& [k, id] : known)
        if (key == QLatin1String(k))
            return id;
    return 0;
}

// The Dest and Default lines of an lpoptions file: each adds the instance it names of a known
// queue (lines naming no queue add nothing); when `takesDefault`, the last Default line names the
// default, and one naming no queue leaves none.
void readOptionsFile(QueueList& list, const QString& path, bool takesDefault)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const LpOptionsEntry& entry : ParseLpOptions(file.readAll())) {
        const QString& destination = entry.destination;
        const qsizetype slash = destination.indexOf(QLatin1Char('/'));
        // Found by exact name, so a line that spells the queue in another case counts as naming
        // none.
        const PrinterInfo* base = list.find(slash < 0 ? destination : destination.left(slash));
        const bool isDefault = entry.isDefault && takesDefault;
        if (!base) {
            if (isDefault)
                list.defaultQueue.clear();
            continue;
        }
        // Held as a copy of the name, because the push_back below may move the vector's elements
        // and leave base dangling.
        QString listed = base->name;
        if (slash >= 0) {
            // An instance that both files name, or one file twice, is listed once.
            if (const PrinterInfo* instance = list.find(destination)) {
                listed = instance->name;
            } else {
                // An instance is its queue under another name, as the name is spelled here.
                PrinterInfo copy = *base;
                copy.name = destination;
                listed = copy.name;
                // Only the queue list grows: types gets no entry for an instance, so its flags are
                // found under the queue's name.
                list.queues.push_back(copy);
            }
        }
        if (isDefault)
            list.defaultQueue = listed;
    }
}

// The lpoptions files the library reads: the system's, then the user's.
QStringList lpOptionsFiles()
{
    const QByteArray root = qEnvironmentVariableIsSet("CUPS_SERVERROOT")
                                ? qgetenv("CUPS_SERVERROOT")
                                : QByteArray(DefaultServerRoot);
    QStringList files{QFile::decodeName(root + "/lpoptions")};
    if (qEnvironmentVariableIsSet("HOME"))
        files.push_back(QFile::decodeName(qgetenv("HOME") + "/.cups/lpoptions"));
    return files;
}

// The library's way to the default: LPDEST, or PRINTER unless it says "lp", names it (an
// instance there is never found); else the scheduler's default; then, when no variable named it,
// a Default line of the system's lpoptions file and over it one of the user's.
void settleDefault(QueueList& list, const QString& serverDefault)
{
    QByteArray variable = qgetenv("LPDEST");
    // Being set is enough: an empty LPDEST matches no queue, which leaves no default and also
    // shuts out the Default lines.
    bool named = qEnvironmentVariableIsSet("LPDEST");
    if (!named && qEnvironmentVariableIsSet("PRINTER") && qgetenv("PRINTER") != "lp") {
        variable = qgetenv("PRINTER");
        named = true;
    }
    const QString wanted = named ? QString::fromLocal8Bit(variable) : serverDefault;
    // Looked up before the lpoptions files add their instances.
    list.defaultQueue = list.find(wanted) ? wanted : QString();
    // The files are read even when a variable named the default, since their instances belong in
    // the list either way.
    for (const QString& path : lpOptionsFiles())
        readOptionsFile(list, path, !named);
}

} // namespace

// Cuts at the first slash: "office/draft" gives "office" and "draft". A name without a slash and
// one that ends in its only slash both give an empty instance.
std::pair<QByteArray, QByteArray> splitName(const QString& printer)
{
    const qsizetype slash = printer.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {printer.toUtf8(), {}};
    return {printer.left(slash).toUtf8(), printer.mid(slash + 1).toUtf8()};
}

// Turns "Dest office/draft copies=2" into the destination "office/draft", not a default, with the
// options text "copies=2". Keywords count in any case; comments, blank lines and other keywords
// are skipped. A keyword standing alone still yields an entry, with an empty destination.
std::vector<LpOptionsEntry> ParseLpOptions(const QByteArray& text)
{
    std::vector<LpOptionsEntry> entries;
    const auto wordEnd = [](const QByteArray& words) {
        qsizetype end = 0;
        // The cast matters for names in UTF-8: isspace is undefined for the negative values a
        // plain char may hold.
        while (end < words.size() && !std::isspace(uchar(words[end])))
            ++end;
        return end;
    };
    for (const QByteArray& untrimmed : text.split('\n')) {
        const QByteArray line = untrimmed.trimmed();
        if (line.startsWith('#'))
            continue;
        const qsizetype keywordEnd = wordEnd(line);
        const QByteArray keyword = line.left(keywordEnd).toLower();
        if (keyword != "dest" && keyword != "default")
            continue;
        const QByteArray rest = line.mid(keywordEnd).trimmed();
        const qsizetype nameEnd = wordEnd(rest);
        entries.push_back({QString::fromUtf8(rest.left(nameEnd)), keyword == "default",
                           rest.mid(nameEnd).trimmed()});
    }
    return entries;
}

// Counts from 0, so the caller passes an empty array. Each matching line is parsed into the same
// array, where a repeated option replaces the earlier value: the user's file, read second, wins
// over the system's.
int destinationOptions(const QString& printer, cups_option_t** options)
{
    const auto [queue, instance] = splitName(printer);
    int n = 0;
    for (const QString& path : lpOptionsFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const LpOptionsEntry& entry : ParseLpOptions(file.readAll())) {
            const auto [lineQueue, lineInstance] = splitName(entry.destination);
            if (qstricmp(lineQueue.constData(), queue.constData()) == 0 &&
                lineInstance.isEmpty() == instance.isEmpty() &&
                qstricmp(lineInstance.constData(), instance.constData()) == 0)
                n = cupsParseOptions(entry.options.constData(), n, options);
        }
    }
    return n;
}

// Without a connection the list comes back empty and no file is read. A failed request gives no
// attributes, so the list stays empty as well and no default can be found in it.
QueueList listQueues(http_t* http, const QString& serverDefault)
{
    QueueList list;
    if (!http)
        return list;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const wanted[] = {"printer-name",          "device-uri",
                                         "printer-uri-supported", "printer-info",
                                         "printer-location",      "printer-make-and-model",
                                         "printer-type"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    // cupsDoRequest frees the request, so only the response is deleted here.
    ipp_t* response = cupsDoRequest(http, request, "/");
    PrinterInfo queue;
    QString address;
    int type = 0;
    // Finishes the printer gathered so far and clears the variables for the next one. With no name
    // gathered it adds nothing, so extra calls do no harm, and the first printer of a name is
    // kept. The queue's address stands in as the port when no device was reported.
    const auto addQueue = [&] {
        if (!queue.name.isEmpty() && !list.find(queue.name)) {
            if (queue.port.isEmpty())
                queue.port = address;
            list.queues.push_back(queue);
            list.types.insert(queue.name, type);
        }
        queue = {};
        address.clear();
        type = 0;
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        const char* attribute = ippGetName(a);
        // The response is a flat run of attributes, with a nameless separator between one
        // printer's group and the next. The last group may have nothing after it, hence the extra
        // addQueue after the loop.
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !attribute) {
            addQueue();
            continue;
        }
        // Taken out before the loop below, which reads values as text; this one is an integer.
        if (!qstrcmp(attribute, "printer-type")) {
            type = ippGetInteger(a, 0);
            continue;
        }
        // A list of values as the library keeps it among a destination's options.
        QStringList values;
        for (int i = 0; i < ippGetCount(a); ++i)
            values.push_back(QString::fromUtf8(ippGetString(a, i, nullptr)));
        const QString value = values.join(QLatin1Char(','));
        if (!qstrcmp(attribute, "printer-name"))
            queue.name = value;
        else if (!qstrcmp(attribute, "device-uri"))
            queue.port = value;
        else if (!qstrcmp(attribute, "printer-uri-supported"))
            address = value;
        else if (!qstrcmp(attribute, "printer-info"))
            queue.description = value;
        else if (!qstrcmp(attribute, "printer-location"))
            queue.location = value;
        else if (!qstrcmp(attribute, "printer-make-and-model"))
            queue.driver = value;
    }
    addQueue();
    ippDelete(response);
    settleDefault(list, serverDefault);
    // By name, then instance (none first), neither minding case.
    const auto key = [](const PrinterInfo& q) {
        const qsizetype slash = q.name.indexOf(QLatin1Char('/'));
        return std::pair(slash < 0 ? q.name : q.name.left(slash),
                         slash < 0 ? QString() : q.name.mid(slash + 1));
    };
    // Comparing the two parts separately keeps instances beside their queue: as plain text
    // "office-2" would fall between "office" and "office/draft", because a dash sorts before a
    // slash.
    std::stable_sort(list.queues.begin(), list.queues.end(),
                     [&](const PrinterInfo& a, const PrinterInfo& b) {
                         const auto [aName, aInstance] = key(a);
                         const auto [bName, bInstance] = key(b);
                         if (const int c = aName.compare(bName, Qt::CaseInsensitive))
                             return c < 0;
                         return aInstance.compare(bInstance, Qt::CaseInsensitive) < 0;
                     });
    // Marked last, over the instances' copies too; an empty default matches no entry.
    for (PrinterInfo& q : list.queues)
        q.isDefault = q.name == list.defaultQueue;
    return list;
}

// Needs a name for each source, as queryDest fills both lists in step. The sources "top",
// "tray-1", "top" get 1, 257 and 258: the second has no common number and the third finds 1 taken.
// Numbers from 256 up can't clash, as each comes from a different index.
std::vector<PaperBin> makeBins(const DestAttributes& a)
{
    std::vector<PaperBin> bins;
    std::set<int> used;
    for (qsizetype i = 0; i < a.sources.size(); ++i) {
        int id = commonBinId(a.sources[i]);
        if (id == 0 || used.count(id))
            id = 256 + int(i);
        used.insert(id);
        bins.push_back({id, a.sourceNames[i], a.sources[i]});
    }
    return bins;
}

// Whatever the scheduler doesn't report keeps its initial value, so an unreachable destination
// gives a dpi of 0, one copy and no sources.
DestAttributes queryDest(http_t* http, const QString& printer)
{
    DestAttributes a;
    auto [queue, instance] = splitName(printer);
    // The queue's address is all the library needs of the destination here: no request for
    // the destination's own description.
    cups_dest_t destination{};
    // These point into the local byte arrays, which must outlive the destination's use; only its
    // options are the library's to free, at the end.
    destination.name = queue.data();
    destination.instance = instance.isEmpty() ? nullptr : instance.data();
    destination.num_options = cupsAddOption("printer-uri-supported", printerUri(queue).constData(),
                                            0, &destination.options);
    cups_dest_t* dest = &destination;
    if (cups_dinfo_t* info = cupsCopyDestInfo(http, dest)) {
        if (ipp_attribute_t* r = cupsFindDestDefault(http, dest, info, "printer-resolution")) {
            ipp_res_t units = IPP_RES_PER_INCH;
            int y = 0;
            const int x = ippGetResolution(r, 0, &y, &units);
            // Per centimetre becomes per inch: 118 gives 299.72, rounded to 300.
            a.dpi = units == IPP_RES_PER_CM ? int(std::lround(x * 2.54)) : x;
        }
        if (ipp_attribute_t* c = cupsFindDestSupported(http, dest, info, "copies")) {
            int upper = 1;
            if (ippGetValueTag(c) == IPP_TAG_RANGE) {
                // Only the upper end is kept: a range of 1 to 99 allows 99 copies.
                ippGetRange(c, 0, &upper);
                a.maxCopies = std::max(1, upper);
            } else if (ippGetValueTag(c) == IPP_TAG_INTEGER) {
                a.maxCopies = std::max(1, ippGetInteger(c, 0));
            }
        }
        if (ipp_attribute_t* s = cupsFindDestSupported(http, dest, info, "media-source")) {
            for (int i = 0; i < ippGetCount(s); ++i) {
                const char* key = ippGetString(s, i, nullptr);
                if (!key)
                    continue;
                const QString k = QString::fromUtf8(key);
                const char* local = cupsLocalizeDestValue(http, dest, info, "media-source", key);
                QString name = local ? QString::fromUtf8(local) : QString();
                // The keyword given back unchanged means that the library had no translation for
                // it.
                if (name.isEmpty() || name == k)
                    name = readableSourceName(k);
                a.sources.push_back(k);
                a.sourceNames.push_back(name);
            }
        }
        if (ipp_attribute_t* d = cupsFindDestDefault(http, dest, info, "media-source")) {
            if (const char* key = ippGetString(d, 0, nullptr))
                a.defaultSource = QString::fromUtf8(key);
        }
        // The localized texts belong to info, so they were copied into QStrings before this.
        cupsFreeDestInfo(info);
    }
    cupsFreeOptions(destination.num_options, destination.options);
    return a;
}

} // namespace platform
