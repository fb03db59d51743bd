#include "platform/cups_print_backend.h"

#include "platform/pdf_pages.h"
#include "platform/pdf_print_backend.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

namespace platform {

namespace {

// A queue that names no resolution of its own (a raw queue) is drawn at this one.
constexpr int FallbackResolution = 600;
// How long one call may wait for the scheduler, in seconds: one that accepts connections and
// never answers must not hold a program for ever.
constexpr double SchedulerTimeout = 10.0;
// A job's own connection waits longer: the scheduler answers a document once it has it all.
constexpr double JobConnectionTimeout = 30.0;
// A connection idle for longer than this is opened afresh before its next use: the scheduler
// may have closed it meanwhile (it closes idle clients).
constexpr qint64 ConnectionReuseMs = 5000;
// Where the library looks for the system's lpoptions file when CUPS_SERVERROOT does not say.
constexpr const char* DefaultServerRoot = "/etc/cups";
// A queue that refuses a job for its scheduler's job limit is asked again this often, and given up
// when it has taken no job for JobLimitPatienceS.
constexpr int JobLimitRetryMs = 1000;
constexpr int JobLimitPatienceS = 600;
// Job names (job-name is a name of at most 255 octets).
constexpr qsizetype MaxJobNameBytes = 255;

// The title as a job name: UTF-8, cut to the limit on a character boundary.
QByteArray jobName(const QString& title)
{
    QByteArray bytes = title.toUtf8();
    if (bytes.size() <= MaxJobNameBytes)
        return bytes;
    qsizetype n = MaxJobNameBytes;
    // bytes[n] is the first byte left out; a continuation byte there means its character
    // started before the cut and goes too.
    while (n > 0 && (uchar(bytes[n]) & 0xC0) == 0x80)
        --n;
    bytes.truncate(n);
    return bytes;
}

// Whether the scheduler answers a request on http within SchedulerTimeout; what it names as its
// default queue goes to `serverDefault` (empty when it has none).
bool schedulerAnswers(http_t* http, QString* serverDefault)
{
    serverDefault->clear();
    if (!http)
        return false;
    httpSetTimeout(http, SchedulerTimeout, nullptr, nullptr);
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // Only the name: the whole description of the default queue is some 9 KB, which the
    // library reads a field at a time (two system calls each) when it comes after the header.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* response = cupsDoRequest(http, request, "/");
    const bool answered = response != nullptr;
    if (ipp_attribute_t* name = ippFindAttribute(response, "printer-name", IPP_TAG_NAME))
        *serverDefault = QString::fromUtf8(ippGetString(name, 0, nullptr));
    ippDelete(response);
    return answered;
}

// Qt names a printer's instances "queue/instance".
std::pair<QByteArray, QByteArray> splitName(const QString& printer)
{
    const qsizetype slash = printer.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {printer.toUtf8(), {}};
    return {printer.left(slash).toUtf8(), printer.mid(slash + 1).toUtf8()};
}

QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

struct DestAttributes
{
    int dpi = 0; // the default resolution, horizontally
    int maxCopies = 1;
    QStringList sources;
    QStringList sourceNames;
    QString defaultSource;
};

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

// The scheduler's address of queue `queue`.
QByteArray printerUri(const QByteArray& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    return QByteArray(uri);
}

// The default resolution, copies and paper sources of `printer`, asked on http (the run's
// connection), not on the library's default connection, which a run would open for this alone.
DestAttributes queryDest(http_t* http, const QString& printer)
{
    DestAttributes a;
    auto [queue, instance] = splitName(printer);
    // The queue's address is all the library needs of the destination here: no request for
    // the destination's own description.
    cups_dest_t destination{};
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
            a.dpi = units == IPP_RES_PER_CM ? int(std::lround(x * 2.54)) : x;
        }
        if (ipp_attribute_t* c = cupsFindDestSupported(http, dest, info, "copies")) {
            int upper = 1;
            if (ippGetValueTag(c) == IPP_TAG_RANGE) {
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
        cupsFreeDestInfo(info);
    }
    cupsFreeOptions(destination.num_options, destination.options);
    return a;
}

} // namespace

// The queues the client knows, as the library's list of destinations has them (the list Qt's
// print support shows): the scheduler's queues with the instances the lpoptions files add, in
// the library's order, each with where its output goes (its device, or for a remote queue the
// queue's address), and which is the default.
struct QueueList
{
    std::vector<PrinterInfo> queues;
    QString defaultQueue;

    // The queue listed under `name`; null when there is none. The library's list finds a
    // queue by its exact name only (LPDEST=QUEUE does not name "queue").
    const PrinterInfo* find(const QString& name) const
    {
        for (const PrinterInfo& q : queues)
            if (q.name == name)
                return &q;
        return nullptr;
    }
    QString port(const QString& name) const
    {
        const PrinterInfo* q = find(name);
        return q ? q->port : QString();
    }
    // The scheduler's queue that `printer` ("queue" or "queue/instance", any instance) names,
    // as the scheduler finds it: not minding case. Null when there is none.
    const PrinterInfo* queueOf(const QString& printer) const
    {
        const qsizetype slash = printer.indexOf(QLatin1Char('/'));
        const QString queue = slash < 0 ? printer : printer.left(slash);
        for (const PrinterInfo& q : queues)
            if (!q.name.contains(QLatin1Char('/')) &&
                q.name.compare(queue, Qt::CaseInsensitive) == 0)
                return &q;
        return nullptr;
    }

    // Each queue's printer-type (CUPS_PRINTER_* flags).
    QHash<QString, int> types;
};

std::vector<LpOptionsEntry> ParseLpOptions(const QByteArray& text)
{
    std::vector<LpOptionsEntry> entries;
    const auto wordEnd = [](const QByteArray& words) {
        qsizetype end = 0;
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

namespace {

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
        const PrinterInfo* base = list.find(slash < 0 ? destination : destination.left(slash));
        const bool isDefault = entry.isDefault && takesDefault;
        if (!base) {
            if (isDefault)
                list.defaultQueue.clear();
            continue;
        }
        QString listed = base->name;
        if (slash >= 0) {
            if (const PrinterInfo* instance = list.find(destination)) {
                listed = instance->name;
            } else {
                // An instance is its queue under another name, as the name is spelled here.
                PrinterInfo copy = *base;
                copy.name = destination;
                listed = copy.name;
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
    bool named = qEnvironmentVariableIsSet("LPDEST");
    if (!named && qEnvironmentVariableIsSet("PRINTER") && qgetenv("PRINTER") != "lp") {
        variable = qgetenv("PRINTER");
        named = true;
    }
    const QString wanted = named ? QString::fromLocal8Bit(variable) : serverDefault;
    // Looked up before the lpoptions files add their instances.
    list.defaultQueue = list.find(wanted) ? wanted : QString();
    for (const QString& path : lpOptionsFiles())
        readOptionsFile(list, path, !named);
}

// The options the lpoptions files give `printer` where the library looks one destination up:
// those of the lines naming its queue (in any case) and the same instance, the system's file
// first. Freed with cupsFreeOptions.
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

// Asked on http with one small request for the queues; the library's list also reads the whole
// description of the default queue, a field at a time, and Qt's asks each queue again.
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
    ipp_t* response = cupsDoRequest(http, request, "/");
    PrinterInfo queue;
    QString address;
    int type = 0;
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
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !attribute) {
            addQueue();
            continue;
        }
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
    std::stable_sort(list.queues.begin(), list.queues.end(),
                     [&](const PrinterInfo& a, const PrinterInfo& b) {
                         const auto [aName, aInstance] = key(a);
                         const auto [bName, bInstance] = key(b);
                         if (const int c = aName.compare(bName, Qt::CaseInsensitive))
                             return c < 0;
                         return aInstance.compare(bInstance, Qt::CaseInsensitive) < 0;
                     });
    for (PrinterInfo& q : list.queues)
        q.isDefault = q.name == list.defaultQueue;
    return list;
}

} // namespace

// The unprintable margins the printer's driver description gives its papers, in points, the way
// Qt's print support reads them: by the description's name of each paper, and one set for any
// other size.
struct DriverMargins
{
    QHash<QString, QMarginsF> bySize;
    QMarginsF custom;
};

// A paper of the printer's driver description as Qt's print support makes it of a PageSize
// choice: the description's name of the size as its key, the choice's text as its name, and the
// standard size the key or the size names (else the size itself, in points).
struct DriverPaper
{
    QString key;
    QString name;
    QPageSize page; // the size; its own key and name are Qt's, not the description's
    int code = 0;
};

// What the printer's driver tells of its papers and resolutions, read the way Qt's print support
// reads a driver description. A queue without one (a raw queue) has no papers, no resolutions and
// no limits to a custom size; its margins are none.
struct DriverDescription
{
    std::vector<DriverPaper> papers;
    QString defaultKey; // the default paper's key; empty when none is marked
    QList<int> resolutions;
    // The least and the largest custom size, in points; invalid without a description.
    QSize customMinimum;
    QSize customMaximum;
    DriverMargins margins;
};

// What the backend knows of one printer: from its driver description, or, when that could not be
// read, from Qt's print support (`qt`, whose QPrinter then gives the margins).
struct PrinterFacts
{
    QString queue; // the scheduler's name of the queue
    bool customSizes = false;
    // A queue without a driver description (a raw queue) passes the document through as it is:
    // it takes any page size, the stock's own.
    bool raw = false;
    DriverDescription driver;
    std::optional<QPrinterInfo> qt;
};

namespace {

// The paper Qt makes of a description's size `key` of `points` named `name` (its print device's
// createPageSize): the standard size the key names, else the standard size within 3 points of
// it, else a size of its own in points.
DriverPaper driverPaper(const QString& key, const QSize& points, const QString& name)
{
    QString base = key;
    if (base.endsWith(QLatin1String("Rotated")))
        base.chop(7);
    else if (base.endsWith(QLatin1String(".Transverse")))
        base.chop(11);
    QPageSize::PageSizeId id = QPageSize::Custom;
    for (int i = 0; i <= int(QPageSize::LastPageSize) && id == QPageSize::Custom; ++i)
        if (i != int(QPageSize::Custom) && QPageSize::key(QPageSize::PageSizeId(i)) == base)
            id = QPageSize::PageSizeId(i);
    if (id == QPageSize::Custom)
        id = QPageSize::id(points, QPageSize::FuzzyMatch);
    if (id == QPageSize::Custom) {
        const QPageSize own(points, name, QPageSize::ExactMatch);
        return {key, own.name(), own, 0};
    }
    return {key, name.isEmpty() ? QPageSize::name(id) : name, QPageSize(id),
            QPageSize::windowsId(id)};
}

std::vector<PaperForm> formsOf(const DriverDescription& driver)
{
    std::vector<PaperForm> forms;
    for (const DriverPaper& paper : driver.papers) {
        const QSizeF mm = paper.page.size(QPageSize::Millimeter);
        forms.push_back({paper.name, paper.key, paper.code == PaperUser ? 0 : paper.code,
                         int(std::lround(mm.width() * 10)), int(std::lround(mm.height() * 10))});
    }
    return forms;
}

std::optional<PaperForm> defaultFormOf(const DriverDescription& driver,
                                       const std::vector<PaperForm>& forms)
{
    for (const PaperForm& f : forms)
        if (!driver.defaultKey.isEmpty() && f.key == driver.defaultKey)
            return f;
    if (!forms.empty())
        return forms.front();
    const PaperSizeEntry* a4 = findPaperSize(9);
    return PaperForm{QString::fromLatin1(a4->name), {}, a4->code, a4->width, a4->length};
}

// What Qt's print support tells of `info`, for a printer whose description could not be read.
DriverDescription describedByQt(const QPrinterInfo& info)
{
    DriverDescription driver;
    for (const QPageSize& ps : info.supportedPageSizes())
        driver.papers.push_back({ps.key(), ps.name(), ps, ps.windowsId()});
    if (const QPageSize def = info.defaultPageSize(); def.isValid())
        driver.defaultKey = def.key();
    driver.resolutions = info.supportedResolutions();
    driver.customMinimum = info.minimumPhysicalPageSize().sizePoints();
    driver.customMaximum = info.maximumPhysicalPageSize().sizePoints();
    return driver;
}

// A resolution choice as Qt reads it: "600dpi" or "600x300dpi" is 600.
int choiceResolution(const char* choice)
{
    QByteArray value(choice);
    if (value.isEmpty())
        return -1;
    value = value.split('x').at(0);
    if (value.endsWith("dpi"))
        value.chop(3);
    return value.toInt();
}

enum class Fetched
{
    Read,
    None, // the queue has no description
    Failed,
};

// The driver description is read through the library's old interface on purpose: it is what Qt's
// print support reads, and the papers and margins must be the ones it reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// The resolutions of the description, where Qt's print support looks for them: the Resolution
// choices, else the first of DefaultResolution, else the same of HP's print quality.
QList<int> resolutionsOf(ppd_file_t* ppd)
{
    static const std::pair<const char*, bool> options[] = {{"Resolution", true},
                                                           {"DefaultResolution", false},
                                                           {"HPPrintQuality", true},
                                                           {"DefaultHPPrintQuality", false}};
    QList<int> resolutions;
    for (const auto& [keyword, all] : options) {
        if (ppd_option_t* option = ppdFindOption(ppd, keyword)) {
            const int n = all ? option->num_choices : std::min(option->num_choices, 1);
            for (int i = 0; i < n; ++i)
                if (const int dpi = choiceResolution(option->choices[i].choice); dpi > 0)
                    resolutions.push_back(dpi);
        }
        if (!resolutions.isEmpty())
            break;
    }
    return resolutions;
}

// The driver description of queue `queue`, fetched on http (not on a connection of its own, as
// the library's call does) and read once for everything the backend asks of it, with the
// defaults the lpoptions files set for `printer` marked.
Fetched fetchDriverDescription(http_t* http, const QByteArray& queue, const QString& printer,
                               DriverDescription* driver)
{
    if (!http)
        return Fetched::Failed;
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tavelle-ppd-XXXXXX"));
    if (!file.open())
        return Fetched::Failed;
    const QByteArray resource = "/printers/" + queue + ".ppd";
    const http_status_t status = cupsGetFd(http, resource.constData(), file.handle());
    if (status == HTTP_STATUS_NOT_FOUND)
        return Fetched::None;
    if (status != HTTP_STATUS_OK)
        return Fetched::Failed;
    file.close();
    ppd_file_t* ppd = ppdOpenFile(QFile::encodeName(file.fileName()).constData());
    if (!ppd)
        return Fetched::Failed;
    ppdMarkDefaults(ppd);
    cups_option_t* options = nullptr;
    const int n = destinationOptions(printer, &options);
    cupsMarkOptions(ppd, n, options);
    cupsFreeOptions(n, options);
    ppdLocalize(ppd);
    if (ppd_option_t* sizes = ppdFindOption(ppd, "PageSize")) {
        for (int i = 0; i < sizes->num_choices; ++i) {
            const ppd_size_t* size = ppdPageSize(ppd, sizes->choices[i].choice);
            const QSize points(qRound(size ? size->width : 0), qRound(size ? size->length : 0));
            if (points.isEmpty())
                continue;
            const QString key = QString::fromUtf8(size->name);
            driver->papers.push_back(
                driverPaper(key, points, QString::fromUtf8(sizes->choices[i].text)));
            driver->margins.bySize.insert(key, QMarginsF(size->left, size->length - size->top,
                                                         size->width - size->right, size->bottom));
        }
    }
    if (ppd_choice_t* marked = ppdFindMarkedChoice(ppd, "PageSize"))
        if (const ppd_size_t* size = ppdPageSize(ppd, marked->choice))
            driver->defaultKey = QString::fromUtf8(size->name);
    driver->resolutions = resolutionsOf(ppd);
    driver->customMinimum = QSize(int(ppd->custom_min[0]), int(ppd->custom_min[1]));
    driver->customMaximum = QSize(int(ppd->custom_max[0]), int(ppd->custom_max[1]));
    driver->margins.custom = QMarginsF(ppd->custom_margins[0], ppd->custom_margins[3],
                                       ppd->custom_margins[2], ppd->custom_margins[1]);
    ppdClose(ppd);
    return Fetched::Read;
}

#pragma GCC diagnostic pop

// The printer's paper that Qt's print support uses for `size` named `name`: one of the same kind
// and name, one of the same kind, the same paper, or one of the same size; null when there is
// none. `asked` is the printer's own paper that `size` was made of, if any.
const DriverPaper* printerPaper(const std::vector<DriverPaper>& papers, const QPageSize& size,
                                const QString& name, const DriverPaper* asked)
{
    if (size.id() != QPageSize::Custom) {
        for (const DriverPaper& p : papers)
            if (p.page.id() == size.id() && p.name == name)
                return &p;
        for (const DriverPaper& p : papers)
            if (p.page.id() == size.id())
                return &p;
    }
    if (asked)
        return asked;
    for (const DriverPaper& p : papers)
        if (p.page.sizePoints() == size.sizePoints())
            return &p;
    return nullptr;
}

QMargins tenthsOfMillimetres(const QMarginsF& m)
{
    return QMargins(int(std::lround(m.left() * 10)), int(std::lround(m.top() * 10)),
                    int(std::lround(m.right() * 10)), int(std::lround(m.bottom() * 10)));
}

// The unprintable margins of a paper in portrait, from the printer's driver: from its
// description (none on a queue without one), else as a QPrinter on the printer reports them.
QMargins printableMargins(const PrinterFacts& facts, const PaperForm& paper)
{
    const std::vector<DriverPaper>& papers = facts.driver.papers;
    const DriverPaper* asked = nullptr;
    if (!paper.key.isEmpty()) {
        for (const DriverPaper& p : papers)
            if (p.key == paper.key)
                asked = &p;
    }
    const QPageSize size =
        asked ? asked->page
              : QPageSize(QSizeF(paper.width / 10.0, paper.length / 10.0), QPageSize::Millimeter,
                          paper.name, QPageSize::FuzzyMatch);
    if (facts.qt) {
        QPrinter printer(*facts.qt, QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Portrait);
        if (!printer.setPageSize(size))
            return {};
        QPageLayout layout = printer.pageLayout();
        layout.setUnits(QPageLayout::Millimeter);
        return tenthsOfMillimetres(layout.minimumMargins());
    }
    if (!size.isValid())
        return {};
    // What a QPrinter does with the paper, without loading Qt's print support, which fetches the
    // description again.
    const DriverPaper* used = printerPaper(papers, size, asked ? asked->name : size.name(), asked);
    const QPageSize usedSize = used ? used->page : size;
    if (!usedSize.isEquivalentTo(size))
        return {};
    const QMarginsF points = facts.driver.margins.bySize.value(used ? used->key : size.key(),
                                                               facts.driver.margins.custom);
    QPageLayout layout(usedSize, QPageLayout::Portrait, QMarginsF(), QPageLayout::Point, points);
    layout.setUnits(QPageLayout::Millimeter);
    return tenthsOfMillimetres(layout.minimumMargins());
}

JobState mapJobState(int state, const QStringList& reasons)
{
    switch (state) {
    case IPP_JSTATE_PENDING:
        return JobState::Pending;
    case IPP_JSTATE_HELD:
        return reasons.contains(QStringLiteral("job-incoming")) ? JobState::Spooling
                                                                : JobState::Held;
    case IPP_JSTATE_PROCESSING:
        return JobState::Printing;
    case IPP_JSTATE_STOPPED:
        return JobState::Stopped;
    case IPP_JSTATE_CANCELED:
        return JobState::Cancelled;
    case IPP_JSTATE_ABORTED:
        return JobState::Aborted;
    case IPP_JSTATE_COMPLETED:
        return JobState::Completed;
    default:
        return JobState::Unknown;
    }
}

// The state of job `jobId` on queue `queue`; Unknown when the job is not that queue's.
JobStatus queryJob(http_t* http, const QByteArray& queue, int jobId)
{
    JobStatus status;
    if (jobId <= 0 || queue.isEmpty())
        return status;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri(queue).constData());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-uri"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (!response)
        return status;
    if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        const QByteArray suffix = "/printers/" + queue;
        ipp_attribute_t* printer = ippFindAttribute(response, "job-printer-uri", IPP_TAG_URI);
        const char* printerUri = printer ? ippGetString(printer, 0, nullptr) : nullptr;
        const bool ours = !printerUri || QByteArray(printerUri).endsWith(suffix);
        ipp_attribute_t* state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        if (ours && state) {
            if (ipp_attribute_t* r =
                    ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
                for (int i = 0; i < ippGetCount(r); ++i)
                    status.reasons.push_back(QString::fromUtf8(ippGetString(r, i, nullptr)));
            status.state = mapJobState(ippGetInteger(state, 0), status.reasons);
        }
    }
    ippDelete(response);
    return status;
}

http_t* connectToServer()
{
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                int(SchedulerTimeout * 1000), nullptr);
    if (http)
        httpSetTimeout(http, JobConnectionTimeout, nullptr, nullptr);
    return http;
}

} // namespace

// The connection to the scheduler that the jobs and job-state questions of a print run share,
// so that a run of many jobs pays for one connection, not three per job.
class SchedulerConnection
{
public:
    SchedulerConnection() = default;
    SchedulerConnection(const SchedulerConnection&) = delete;
    SchedulerConnection& operator=(const SchedulerConnection&) = delete;
    ~SchedulerConnection() { drop(); }

    // The connection, opened when there is none or it has been idle too long; null when the
    // scheduler cannot be reached.
    http_t* get()
    {
        if (m_http && (!m_used.isValid() || m_used.elapsed() > ConnectionReuseMs))
            drop();
        if (!m_http)
            m_http = connectToServer();
        m_used.start();
        return m_http;
    }
    // Back to the patience a job's requests need, after a question with a shorter one.
    void setJobTimeout()
    {
        if (m_http)
            httpSetTimeout(m_http, JobConnectionTimeout, nullptr, nullptr);
    }
    // Closes it; the next get opens a new one.
    void drop()
    {
        if (m_http)
            httpClose(m_http);
        m_http = nullptr;
    }

private:
    http_t* m_http = nullptr;
    QElapsedTimer m_used;
};

namespace {

// The requests that create CUPS jobs on a queue and send their documents, on a connection of
// its own or the run's, with the id of the job last created and the reason of the last failure.
// Used by one thread at a time: a job's own on the caller's, the sender's of a job a page each
// on the sender's thread (the library's connections and its last error are per thread).
class JobRequests
{
public:
    JobRequests(const QByteArray& queue, const QByteArray& title,
                std::vector<std::pair<QByteArray, QByteArray>> options,
                std::shared_ptr<SchedulerConnection> connection)
        : m_queue(queue), m_title(title), m_options(std::move(options)),
          m_connection(std::move(connection))
    {
    }

    const QByteArray& queue() const { return m_queue; }
    const QByteArray& title() const { return m_title; }
    const std::vector<std::pair<QByteArray, QByteArray>>& options() const { return m_options; }
    int jobId() const { return m_jobId; }
    // Told what the next job waits for while the scheduler's job limit holds it back; it waits
    // a while itself and gives false to give the job up.
    using Waiting = std::function<bool(const QString& note)>;
    void setWaiting(Waiting waiting) { m_waiting = std::move(waiting); }
    const PrintError& error() const { return m_error; }
    // The connection that the next request goes on; null when there is none.
    http_t* http() const { return m_http; }
    // No connection until the next reconnect.
    void release() { m_http = nullptr; }

    // The connection for what follows; after a failure, a new one.
    void reconnect(bool afresh = false)
    {
        if (afresh)
            m_connection->drop();
        m_http = m_connection->get();
    }

    // A new CUPS job for the document that follows; false with the error set when the print
    // system does not create it. A queue at its scheduler's job limit is not a refusal: the job
    // waits until the queue takes jobs again, unless the queue stops accepting jobs or has taken
    // none for JobLimitPatienceS.
    bool startJob()
    {
        QElapsedTimer waited;
        for (;;) {
            const int id = m_http ? createJob() : 0;
            if (id > 0) {
                m_jobId = id;
                m_accepted.start();
                return true;
            }
            const ipp_status_t status = cupsLastError();
            const QString reason = lastCupsError();
            if (!m_http || !atJobLimit(status, reason)) {
                setError(PrintErrorCode::JobRejected, cannotStart(reason));
                return false;
            }
            if (!waited.isValid())
                waited.start();
            const QElapsedTimer& since = m_accepted.isValid() ? m_accepted : waited;
            QString stopped;
            if (!queueAccepting(&stopped)) {
                setError(PrintErrorCode::JobRejected, cannotStart(stopped));
                return false;
            }
            if (since.elapsed() >= qint64(JobLimitPatienceS) * 1000) {
                setError(PrintErrorCode::JobRejected,
                         cannotStart(
                             QCoreApplication::translate("platform::CupsPrintBackend",
                                                         "%1 has taken no job for %2 minutes (%3)")
                                 .arg(QString::fromUtf8(m_queue))
                                 .arg(JobLimitPatienceS / 60)
                                 .arg(reason)));
                return false;
            }
            const QString note =
                QCoreApplication::translate("platform::CupsPrintBackend",
                                            "waiting for %1 to take more jobs (%2)")
                    .arg(QString::fromUtf8(m_queue), reason);
            if (!m_waiting || !m_waiting(note)) {
                setError(PrintErrorCode::JobRejected, cannotStart(reason));
                return false;
            }
            reconnect();
        }
    }

    // Sends `document` to the job. The job may have waited long (data entry keeps a job open
    // while the user types), and the scheduler may meanwhile have dropped the job that waits
    // for its document. It takes a document for a cancelled job without complaint but answers
    // with the job's state: the pages then go to a new job. False with the error set (and the
    // job cancelled) when the print system did not take it.
    bool submit(QIODevice& document)
    {
        if (!m_http) {
            setError(PrintErrorCode::JobRejected, cannotStart());
            return false;
        }
        Sent sent = sendDocument(document);
        if (sent == Sent::JobGone) {
            if (!startJob())
                return false;
            sent = sendDocument(document);
        }
        if (sent == Sent::Taken)
            return true;
        setError(PrintErrorCode::JobRejected,
                 QCoreApplication::translate("platform::CupsPrintBackend",
                                             "The print system did not take the job: %1")
                     .arg(lastCupsError()));
        reconnect(true);
        cancel();
        return false;
    }

    bool cancel()
    {
        if (!m_http || m_jobId <= 0)
            return false;
        return cupsCancelJob2(m_http, m_queue.constData(), m_jobId, 0) <= IPP_STATUS_OK_CONFLICTING;
    }

private:
    void setError(PrintErrorCode code, const QString& message) { m_error = {code, message}; }

    static QString cannotStart(const QString& reason = lastCupsError())
    {
        return QCoreApplication::translate("platform::CupsPrintBackend",
                                           "The print job cannot start: %1")
            .arg(reason);
    }

    // The scheduler holds jobs back for its limits, not for the job. CUPS answers its own job
    // limits (MaxJobs, MaxJobsPerPrinter, MaxJobsPerUser) with client-error-not-possible and
    // "Too many active jobs." (or "Too many jobs ..."); other schedulers with the codes made
    // for it.
    static bool atJobLimit(ipp_status_t status, const QString& reason)
    {
        return status == IPP_STATUS_ERROR_TOO_MANY_JOBS ||
               status == IPP_STATUS_ERROR_TOO_MANY_SUBSCRIPTIONS ||
               status == IPP_STATUS_ERROR_BUSY ||
               (status == IPP_STATUS_ERROR_NOT_POSSIBLE &&
                reason.startsWith(QLatin1String("Too many"), Qt::CaseInsensitive));
    }

    // Whether the queue still takes jobs: false, with why, when it rejects them or is gone.
    bool queueAccepting(QString* why)
    {
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     printerUri(m_queue).constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-is-accepting-jobs");
        ipp_t* response = cupsDoRequest(m_http, request, "/");
        bool accepting = true;
        if (!response || ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND) {
            accepting = response == nullptr; // no answer: the next try tells
            if (!accepting)
                *why = QCoreApplication::translate("platform::CupsPrintBackend",
                                                   "the printer %1 no longer exists")
                           .arg(QString::fromUtf8(m_queue));
        } else if (ipp_attribute_t* a =
                       ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
                   a && !ippGetBoolean(a, 0)) {
            accepting = false;
            *why = QCoreApplication::translate("platform::CupsPrintBackend",
                                               "the printer %1 no longer accepts jobs")
                       .arg(QString::fromUtf8(m_queue));
        }
        ippDelete(response);
        if (!response)
            reconnect(true);
        return accepting;
    }

    // A Create-Job request of our own: the library's call asks for the queue's whole
    // description twice before every job, which costs more than the job itself.
    int createJob()
    {
        cups_option_t* options = nullptr;
        int n = 0;
        for (const auto& [name, value] : m_options)
            n = cupsAddOption(name.constData(), value.constData(), n, &options);
        ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     printerUri(m_queue).constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                     m_title.constData());
        cupsEncodeOptions2(request, n, options, IPP_TAG_OPERATION);
        cupsEncodeOptions2(request, n, options, IPP_TAG_JOB);
        cupsFreeOptions(n, options);
        const QByteArray resource = "/printers/" + m_queue;
        ipp_t* response = cupsDoRequest(m_http, request, resource.constData());
        int id = 0;
        if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
            if (ipp_attribute_t* a = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
                id = ippGetInteger(a, 0);
        }
        ippDelete(response);
        return id;
    }

    enum class Sent
    {
        Taken,
        JobGone, // the job no longer waits for a document: cancelled, aborted or purged
        Failed,
    };

    Sent sendDocument(QIODevice& document)
    {
        if (!m_http || !document.seek(0))
            return Sent::Failed;
        if (cupsStartDocument(m_http, m_queue.constData(), m_jobId, m_title.constData(),
                              CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE)
            return Sent::Failed;
        const QByteArray resource = "/printers/" + m_queue;
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        while (!document.atEnd()) {
            const qint64 n = document.read(buffer.data(), buffer.size());
            if (n <= 0) {
                // Dropping the connection stops the scheduler from taking a cut-off document.
                m_connection->drop();
                m_http = nullptr;
                return Sent::Failed;
            }
            if (cupsWriteRequestData(m_http, buffer.constData(), size_t(n)) != HTTP_STATUS_CONTINUE)
                break;
        }
        ipp_t* response = cupsGetResponse(m_http, resource.constData());
        Sent sent = Sent::Failed;
        if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
            sent = Sent::Taken;
            if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
                if (ippGetInteger(a, 0) >= IPP_JSTATE_CANCELED)
                    sent = Sent::JobGone;
        } else if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
            // A job purged meanwhile; the rest of its request may still be on the way.
            reconnect(true);
            sent = Sent::JobGone;
        }
        ippDelete(response);
        return sent;
    }

    QByteArray m_queue;
    QByteArray m_title;
    std::vector<std::pair<QByteArray, QByteArray>> m_options;
    std::shared_ptr<SchedulerConnection> m_connection;
    http_t* m_http = nullptr;
    int m_jobId = 0;
    PrintError m_error;
    Waiting m_waiting;
    QElapsedTimer m_accepted; // since the last job the scheduler created
};

// Sends the groups of a job a page each on a thread and a connection of its own while the
// caller draws the next group: each page of a group, already cut into a PDF of its own, goes
// to a job of its own, strictly in turn. At most one group waits besides the one being sent, so a
// caller that draws faster than the scheduler takes waits. The first failure ends the sending:
// nothing after it goes out.
class GroupSender
{
public:
    GroupSender(const QByteArray& queue, const QByteArray& title,
                std::vector<std::pair<QByteArray, QByteArray>> options)
        : m_requests(queue, title, std::move(options), std::make_shared<SchedulerConnection>()),
          m_thread([this] { run(); })
    {
        // At the scheduler's job limit the sending waits, saying so to the caller's thread.
        m_requests.setWaiting([this](const QString& note) {
            std::unique_lock lock(m_mutex);
            m_note = note;
            m_noted = true;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::milliseconds(JobLimitRetryMs),
                               [&] { return m_stopping; });
            return !m_stopping;
        });
    }
    GroupSender(const GroupSender&) = delete;
    GroupSender& operator=(const GroupSender&) = delete;
    ~GroupSender() { stop(); }

    // What the sending waits for is told to `observer` on the caller's thread (empty when it
    // goes on again); false from it gives the job up.
    using Observer = std::function<bool(const QString& note)>;

    // Hands the one-page PDFs of a group over, once the group before it has gone to the
    // sending; false, with nothing handed over, after a failure or when the observer gave up.
    bool hand(std::vector<QByteArray> pages, const Observer& observer)
    {
        std::unique_lock lock(m_mutex);
        if (!waitFor(lock, observer, [&] { return !m_waiting || m_failure || m_stopping; }))
            return false;
        if (m_failure || m_stopping)
            return false;
        m_waiting = std::move(pages);
        m_changed.notify_all();
        return true;
    }

    // Waits until everything handed over is sent or a group failed; false when the observer
    // gave up.
    bool finish(const Observer& observer)
    {
        std::unique_lock lock(m_mutex);
        return waitFor(lock, observer, [&] { return m_failure || (!m_waiting && !m_busy); });
    }

    // The pages the scheduler took as jobs.
    int pagesSent() const { return m_pagesSent; }

    // The first failure, if any.
    PrintError failure() const
    {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

    // The last job whose page the scheduler took; 0 before the first.
    int sentJobId() const { return m_sent; }

    // Drops the group that waits, ends the sending after the job in flight and waits for it.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_waiting.reset();
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Waits for `done`, telling the observer what the sending waits for meanwhile.
    template <class Done>
    bool waitFor(std::unique_lock<std::mutex>& lock, const Observer& observer, Done done)
    {
        QString told;
        while (!m_changed.wait_for(lock, std::chrono::milliseconds(200), done)) {
            // Told again every time round, so that a window can answer its user meanwhile.
            if ((m_note.isEmpty() && told.isEmpty()) || !observer)
                continue;
            told = m_note;
            lock.unlock();
            const bool goOn = observer(told);
            lock.lock();
            if (!goOn)
                return false;
        }
        if (!told.isEmpty() && observer) {
            lock.unlock();
            observer(QString());
            lock.lock();
        }
        return true;
    }

    void run()
    {
        for (;;) {
            std::vector<QByteArray> pages;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_waiting || m_stopping; });
                if (m_stopping)
                    return;
                pages = std::move(*m_waiting);
                m_waiting.reset();
                m_busy = true;
            }
            m_changed.notify_all();
            PrintError failure;
            send(pages, &failure);
            {
                std::lock_guard lock(m_mutex);
                m_busy = false;
                if (failure) {
                    m_failure = failure;
                    m_waiting.reset();
                }
            }
            m_changed.notify_all();
            if (failure)
                return;
        }
    }

    bool stopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    // Sends each page as a job of its own; the pages sent before a failure or a stop stay sent.
    void send(const std::vector<QByteArray>& pages, PrintError* failure)
    {
        m_requests.reconnect();
        for (const QByteArray& page : pages) {
            if (stopping())
                return;
            QBuffer buffer;
            buffer.setData(page);
            buffer.open(QIODevice::ReadOnly);
            const bool started = m_requests.startJob();
            if (started && m_noted) {
                std::lock_guard lock(m_mutex);
                m_note.clear();
                m_noted = false;
            }
            if (!started || !m_requests.submit(buffer)) {
                *failure = m_requests.error();
                return;
            }
            m_sent = m_requests.jobId();
            ++m_pagesSent;
        }
    }

    JobRequests m_requests; // the sending thread's alone
    std::atomic<int> m_sent = 0;
    std::atomic<int> m_pagesSent = 0;
    QString m_note;       // what the sending waits for; under m_mutex
    bool m_noted = false; // m_note is set; the sending thread's alone
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::vector<QByteArray>> m_waiting; // the group handed over, not yet sending
    bool m_busy = false;                              // a group is being sent
    bool m_stopping = false;
    PrintError m_failure;
    std::thread m_thread; // last: it starts when everything above is ready
};

// A job on a CUPS queue: pages go into a PDF in a temporary file that EndDoc sends. A job of a
// page each creates no CUPS job at the start: its pages go into the PDF in groups, and each
// group is cut into one-page PDFs for a sender that sends a job a page (the fonts are written
// once a group, not once a page).
class CupsPrintJob : public PrintJob
{
public:
    CupsPrintJob(const DeviceSettings& settings, const DeviceMetrics& metrics,
                 const QByteArray& queue, const QString& title,
                 std::vector<std::pair<QByteArray, QByteArray>> options,
                 std::shared_ptr<SchedulerConnection> connection, bool jobPerPage)
        : PrintJob(0, settings, metrics),
          m_requests(queue, jobName(title), std::move(options), std::move(connection)),
          m_spool(QDir::tempPath() + QStringLiteral("/tavelle-job-XXXXXX.pdf")),
          m_jobPerPage(jobPerPage)
    {
        // Pages held back go out after the wait even when no page follows soon: the program
        // may be waiting on the user between data sets. A failure then is reported by the
        // job's next step.
        m_groupTimer.setSingleShot(true);
        m_groupTimer.callOnTimeout([this] {
            if (!isPageOpen() && !m_groupFailed && !handOver())
                m_groupFailed = true;
        });
        if (m_jobPerPage)
            m_sender = std::make_unique<GroupSender>(m_requests.queue(), m_requests.title(),
                                                     m_requests.options());
        // A job of its own waits out the scheduler's job limit here, on the caller's thread.
        m_requests.setWaiting([this](const QString& note) {
            if (!tellWaiting(note))
                return false;
            QThread::msleep(JobLimitRetryMs);
            return true;
        });
    }

    int pagesSent() const override
    {
        if (m_jobPerPage)
            return m_sender->pagesSent();
        return PrintJob::pagesSent();
    }

    ~CupsPrintJob() override { abandon(); }

    // Opens the spool file and creates the CUPS job (a job of a page each creates its jobs as
    // its pages are sent).
    bool open(const PaperForm& paper, PrintError* error)
    {
        m_paper = paper;
        if (!m_spool.open()) {
            *error = {PrintErrorCode::OutputFailed,
                      QCoreApplication::translate("platform::CupsPrintBackend",
                                                  "Unable to create a spool file: %1")
                          .arg(m_spool.errorString())};
            return false;
        }
        if (m_jobPerPage) {
            startWriter();
            return true;
        }
        m_requests.reconnect();
        if (!m_requests.http()) {
            *error = {PrintErrorCode::ServerUnavailable,
                      QCoreApplication::translate("platform::CupsPrintBackend",
                                                  "The print system does not answer: %1")
                          .arg(lastCupsError())};
            return false;
        }
        if (!m_requests.startJob()) {
            *error = m_requests.error();
            setError(error->code, error->message);
            return false;
        }
        setJobId(m_requests.jobId());
        // Nothing goes to the scheduler until EndDoc, which asks for the connection again.
        m_requests.release();
        startWriter();
        return true;
    }

protected:
    QPainter* doStartPage() override
    {
        if (m_jobPerPage && !stillSending())
            return nullptr;
        QPainter* painter = m_writer->beginPage();
        if (!painter)
            setError(PrintErrorCode::OutputFailed,
                     QCoreApplication::translate("platform::CupsPrintBackend",
                                                 "Unable to begin a PDF page."));
        return painter;
    }

    bool doEndPage() override
    {
        if (!m_jobPerPage)
            return true;
        if (!stillSending())
            return false;
        if (!m_groupStarted.isValid()) {
            m_groupStarted.start();
            m_groupTimer.start(CupsPrintBackend::JobPerPageWaitMs);
        }
        if (m_writer->pages() >= CupsPrintBackend::JobPerPageGroup ||
            m_groupStarted.elapsed() >= CupsPrintBackend::JobPerPageWaitMs)
            return handOver();
        return true;
    }

    bool doEndDoc() override
    {
        if (m_jobPerPage) {
            // The last group goes out, and the job ends when every page is sent.
            bool sent = stillSending() && handOver();
            if (sent)
                sent = m_sender->finish(observer()) && stillSending();
            if (!sent)
                m_sender->stop();
            return sent;
        }
        const bool written = m_writer->finish() && m_spool.flush();
        m_requests.reconnect();
        if (m_writer->pages() == 0) {
            m_requests.cancel();
            return true;
        }
        if (!written) {
            spoolFailed();
            m_requests.cancel();
            return false;
        }
        const bool submitted = m_requests.submit(m_spool);
        setJobId(m_requests.jobId());
        if (!submitted)
            setError(m_requests.error().code, m_requests.error().message);
        return submitted;
    }

    bool doAbortDoc() override
    {
        m_groupTimer.stop();
        if (m_writer)
            m_writer->finish();
        // The pages of a job a page each that were not sent yet are dropped with the spool, and
        // the sending ends after the job in flight.
        if (m_jobPerPage) {
            m_sender->stop();
            setJobId(m_sender->sentJobId());
            return true;
        }
        m_requests.reconnect();
        return m_requests.cancel();
    }

private:
    GroupSender::Observer observer()
    {
        return [this](const QString& note) { return tellWaiting(note); };
    }

    void spoolFailed()
    {
        setError(PrintErrorCode::OutputFailed,
                 QCoreApplication::translate("platform::CupsPrintBackend",
                                             "Unable to write the spool file: %1")
                     .arg(m_spool.errorString()));
    }

    // A fresh PDF in the emptied spool file for the pages that follow.
    void startWriter()
    {
        m_writer.reset();
        m_spool.resize(0);
        m_spool.seek(0);
        m_writer =
            std::make_unique<PdfPageWriter>(&m_spool, m_paper, metrics(), settings().orientation,
                                            QString::fromUtf8(m_requests.title()));
    }

    // Whether the pages handed over so far went out or are on their way: false, with the
    // failure's reason as the job's error, once one failed. The job's id follows the pages sent.
    bool stillSending()
    {
        setJobId(m_sender->sentJobId());
        if (m_groupFailed)
            return false;
        const PrintError failure = m_sender->failure();
        if (!failure)
            return true;
        setError(failure.code, failure.message);
        m_groupFailed = true;
        return false;
    }

    // Hands the pages held back to the sender and starts a new group.
    bool handOver()
    {
        m_groupStarted.invalidate();
        m_groupTimer.stop();
        if (m_writer->pages() == 0)
            return true;
        const bool written = m_writer->finish() && m_spool.flush() && m_spool.seek(0);
        const QByteArray pdf = written ? m_spool.readAll() : QByteArray();
        startWriter();
        if (!written || pdf.isEmpty()) {
            spoolFailed();
            return false;
        }
        // Cut here, while the sender is still busy with the group before: the sending of a
        // group then waits for nothing but the scheduler.
        QString why;
        std::vector<QByteArray> pages = splitPdfPages(pdf, &why);
        if (pages.empty()) {
            setError(PrintErrorCode::OutputFailed, why);
            return false;
        }
        if (m_sender->hand(std::move(pages), observer()))
            return true;
        stillSending();
        return false;
    }

    JobRequests m_requests;
    QTemporaryFile m_spool;
    const bool m_jobPerPage;
    PaperForm m_paper;
    QElapsedTimer m_groupStarted; // since the first page of the group held back ended
    QTimer m_groupTimer;          // hands the group over when the wait is over and no page came
    bool m_groupFailed = false;   // a group failed: the job's next step fails
    std::unique_ptr<PdfPageWriter> m_writer;
    std::unique_ptr<GroupSender> m_sender; // a job a page each's
};

} // namespace

struct CupsPrintBackend::Resolved
{
    DestAttributes attributes;
    PaperForm paper;
    DeviceMetrics metrics;
};

struct CupsPrintBackend::Answers
{
    QHash<QString, DestAttributes> dests;
    std::optional<QueueList> queues;
    QHash<QString, std::shared_ptr<const PrinterFacts>> printers;
    std::vector<std::pair<DeviceSettings, Resolved>> resolved;

    const DestAttributes& dest(http_t* http, const QString& printer)
    {
        auto it = dests.constFind(printer);
        if (it == dests.constEnd())
            it = dests.insert(printer, queryDest(http, printer));
        return *it;
    }
    // Asked once for the list, the ports and the default.
    const QueueList& queueList(http_t* http, const QString& serverDefault)
    {
        if (!queues)
            queues = listQueues(http, serverDefault);
        return *queues;
    }
};

CupsPrintBackend::CupsPrintBackend() : m_connection(std::make_shared<SchedulerConnection>()) {}
CupsPrintBackend::~CupsPrintBackend() = default;

CupsPrintBackend::Answers& CupsPrintBackend::answers()
{
    if (!m_answers || !m_answered.isValid() ||
        m_answered.elapsed() >= qint64(SchedulerTimeout * 1000)) {
        m_answers = std::make_unique<Answers>();
        m_answered.start();
    }
    return *m_answers;
}

bool CupsPrintBackend::reachable()
{
    // Asked once in a while, not before every call: a program asks many things in a row.
    if (m_probed.isValid() && m_probed.elapsed() < qint64(SchedulerTimeout * 1000)) {
        if (!m_reachable)
            setError(PrintErrorCode::ServerUnavailable,
                     QCoreApplication::translate("platform::CupsPrintBackend",
                                                 "The print system cannot be reached."));
        return m_reachable;
    }
    // Asked on the run's connection, which the jobs then use.
    m_reachable = schedulerAnswers(m_connection->get(), &m_serverDefault);
    if (m_reachable)
        m_connection->setJobTimeout();
    else
        m_connection->drop();
    m_probed.start();
    if (!m_reachable)
        setError(PrintErrorCode::ServerUnavailable,
                 QCoreApplication::translate("platform::CupsPrintBackend",
                                             "The print system cannot be reached."));
    return m_reachable;
}

const QueueList& CupsPrintBackend::queueList()
{
    return answers().queueList(m_connection->get(), m_serverDefault);
}

std::optional<PrinterInfo> CupsPrintBackend::findQueue(const QString& printer)
{
    if (printer.isEmpty()) {
        setError(
            PrintErrorCode::NoPrinter,
            QCoreApplication::translate("platform::CupsPrintBackend", "No printer is selected."));
        return std::nullopt;
    }
    if (!reachable())
        return std::nullopt;
    const QueueList& queues = queueList();
    const PrinterInfo* queue = queues.queueOf(printer);
    if (!queue && queues.queues.empty()) {
        setError(PrintErrorCode::NoPrinter,
                 QCoreApplication::translate(
                     "platform::CupsPrintBackend",
                     "No printer is installed, or the print system does not answer."));
        return std::nullopt;
    }
    if (!queue) {
        setError(PrintErrorCode::UnknownPrinter,
                 QCoreApplication::translate("platform::CupsPrintBackend",
                                             "There is no printer named \"%1\".")
                     .arg(printer));
        return std::nullopt;
    }
    clearError();
    return *queue;
}

std::shared_ptr<const PrinterFacts> CupsPrintBackend::findPrinter(const QString& printer)
{
    const std::optional<PrinterInfo> queue = findQueue(printer);
    if (!queue)
        return nullptr;
    Answers& known = answers();
    if (const auto it = known.printers.constFind(printer); it != known.printers.constEnd())
        return *it;
    auto facts = std::make_shared<PrinterFacts>();
    facts->queue = queue->name;
    facts->customSizes = queueList().types.value(queue->name) & CUPS_PRINTER_VARIABLE;
    const Fetched fetched =
        fetchDriverDescription(m_connection->get(), facts->queue.toUtf8(), printer, &facts->driver);
    facts->raw = fetched == Fetched::None;
    if (fetched == Fetched::Failed) {
        // Qt's print support, which asks for the description on its own connection, has the
        // last word.
        QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        if (info.isNull()) {
            setError(PrintErrorCode::UnknownPrinter,
                     QCoreApplication::translate("platform::CupsPrintBackend",
                                                 "There is no printer named \"%1\".")
                         .arg(printer));
            return nullptr;
        }
        facts->driver = describedByQt(info);
        facts->customSizes = info.supportsCustomPageSizes();
        facts->qt = info;
    }
    known.printers.insert(printer, facts);
    return facts;
}

std::vector<PrinterInfo> CupsPrintBackend::printers()
{
    if (!reachable())
        return {};
    clearError();
    return queueList().queues;
}

QString CupsPrintBackend::defaultPrinter()
{
    if (!reachable())
        return {};
    const QString name = queueList().defaultQueue;
    if (name.isEmpty())
        setError(PrintErrorCode::NoPrinter,
                 QCoreApplication::translate("platform::CupsPrintBackend",
                                             "No default printer is set."));
    else
        clearError();
    return name;
}

std::optional<PrinterInfo> CupsPrintBackend::printerInfo(const QString& printer)
{
    const std::optional<PrinterInfo> queue = findQueue(printer);
    if (!queue)
        return std::nullopt;
    const QueueList& queues = queueList();
    return PrinterInfo{printer,       queue->description,   queue->location,
                       queue->driver, queues.port(printer), printer == queues.defaultQueue};
}

std::vector<PaperForm> CupsPrintBackend::forms(const QString& printer)
{
    const auto facts = findPrinter(printer);
    return facts ? formsOf(facts->driver) : std::vector<PaperForm>{};
}

bool CupsPrintBackend::takesCustomSize(const QString& printer, int width, int length)
{
    const auto facts = findPrinter(printer);
    if (!facts || width <= 0 || length <= 0)
        return false;
    if (facts->raw)
        return true;
    if (!facts->customSizes)
        return false;
    // Within the driver's range, either way round, in millimetres as Qt converts the points.
    const auto tenths = [](const QSize& points) {
        return QPageSize(points, QString(), QPageSize::ExactMatch).size(QPageSize::Millimeter) * 10;
    };
    const QSizeF least = tenths(facts->driver.customMinimum);
    const QSizeF most = tenths(facts->driver.customMaximum);
    const auto fits = [&](int w, int l) {
        return (least.isEmpty() || (w + 1 >= least.width() && l + 1 >= least.height())) &&
               (most.isEmpty() || (w <= most.width() + 1 && l <= most.height() + 1));
    };
    return fits(width, length) || fits(length, width);
}

std::vector<PaperBin> CupsPrintBackend::bins(const QString& printer)
{
    if (!findQueue(printer))
        return {};
    return makeBins(answers().dest(m_connection->get(), printer));
}

std::optional<DeviceSettings> CupsPrintBackend::defaultSettings(const QString& printer)
{
    const auto facts = findPrinter(printer);
    if (!facts)
        return std::nullopt;
    const std::vector<PaperForm> forms = formsOf(facts->driver);
    const PaperForm paper = *defaultFormOf(facts->driver, forms);
    const DestAttributes a = answers().dest(m_connection->get(), printer);

    DeviceSettings s;
    s.printerName = printer;
    s.fields =
        FieldOrientation | FieldPaperSize | FieldPaperLength | FieldPaperWidth | FieldFormName;
    if (a.maxCopies > 1)
        s.fields |= FieldCopies;
    if (!a.sources.isEmpty())
        s.fields |= FieldDefaultSource;
    s.orientation = OrientationPortrait;
    s.paperSize = paper.code;
    s.paperLength = paper.length;
    s.paperWidth = paper.width;
    s.formName = paper.name;
    for (const PaperBin& bin : makeBins(a))
        if (bin.key == a.defaultSource)
            s.defaultSource = bin.id;
    s.copies = 1;
    return s;
}

bool CupsPrintBackend::mergeSettings(DeviceSettings& settings)
{
    if (!findQueue(settings.printerName))
        return false;
    const DestAttributes a = answers().dest(m_connection->get(), settings.printerName);
    if (settings.orientation != OrientationLandscape)
        settings.orientation = OrientationPortrait;
    settings.copies = std::clamp(settings.copies, 1, a.maxCopies);
    if (settings.defaultSource != 0) {
        const std::vector<PaperBin> bins = makeBins(a);
        if (std::none_of(bins.begin(), bins.end(),
                         [&](const PaperBin& b) { return b.id == settings.defaultSource; }))
            settings.defaultSource = 0;
    }
    return true;
}

std::optional<CupsPrintBackend::Resolved> CupsPrintBackend::resolve(const DeviceSettings& settings)
{
    const auto facts = findPrinter(settings.printerName);
    if (!facts)
        return std::nullopt;
    Answers& known = answers();
    for (const auto& [asked, resolved] : known.resolved)
        if (asked == settings)
            return resolved;
    const std::vector<PaperForm> forms = formsOf(facts->driver);
    const auto paper = resolvePaper(settings, forms, defaultFormOf(facts->driver, forms));
    if (!paper) {
        setError(
            PrintErrorCode::BadSettings,
            QCoreApplication::translate("platform::CupsPrintBackend", "No paper size is set."));
        return std::nullopt;
    }
    const DestAttributes a = known.dest(m_connection->get(), settings.printerName);
    int dpi = a.dpi;
    if (dpi <= 0) {
        const QList<int>& supported = facts->driver.resolutions;
        dpi = supported.isEmpty() ? 0 : *std::max_element(supported.begin(), supported.end());
    }
    if (dpi <= 0)
        dpi = FallbackResolution;
    // The pages are PDF drawn at one resolution, so both directions share the horizontal one.
    const DeviceMetrics metrics =
        makeDeviceMetrics(QSize(paper->width, paper->length), settings.orientation,
                          printableMargins(*facts, *paper), dpi, dpi);
    known.resolved.emplace_back(settings, Resolved{a, *paper, metrics});
    return known.resolved.back().second;
}

std::optional<DeviceMetrics> CupsPrintBackend::deviceMetrics(const DeviceSettings& settings)
{
    const auto r = resolve(settings);
    if (!r)
        return std::nullopt;
    return r->metrics;
}

std::unique_ptr<PrintJob> CupsPrintBackend::startDoc(const DeviceSettings& settings,
                                                     const DocInfo& doc)
{
    const auto r = resolve(settings);
    if (!r)
        return nullptr;

    if (!doc.outputFile.isEmpty()) {
        PrintError error;
        auto job =
            PdfPrintJob::create(m_nextFileJobId, settings, r->metrics, r->paper, doc, &error);
        if (!job) {
            setError(error.code, error.message);
            return nullptr;
        }
        ++m_nextFileJobId;
        return job;
    }

    std::vector<std::pair<QByteArray, QByteArray>> options;
    if (!r->paper.key.isEmpty())
        options.emplace_back("media", r->paper.key.toUtf8());
    else if (r->paper.width > 0 && r->paper.length > 0)
        options.emplace_back("media", QStringLiteral("Custom.%1x%2mm")
                                          .arg(r->paper.width / 10.0)
                                          .arg(r->paper.length / 10.0)
                                          .toUtf8());
    if (settings.defaultSource != 0) {
        for (const PaperBin& bin : makeBins(r->attributes))
            if (bin.id == settings.defaultSource)
                options.emplace_back("media-source", bin.key.toUtf8());
    }
    const int copies = std::min(settings.copies, r->attributes.maxCopies);
    if (copies > 1)
        options.emplace_back("copies", QByteArray::number(copies));

    auto job = std::make_unique<CupsPrintJob>(
        settings, r->metrics, splitName(settings.printerName).first, doc.documentName,
        std::move(options), m_connection, doc.jobPerPage);
    PrintError error;
    if (!job->open(r->paper, &error)) {
        setError(error.code, error.message);
        return nullptr;
    }
    clearError();
    return job;
}

JobStatus CupsPrintBackend::jobStatus(const QString& printer, int jobId)
{
    if (!reachable())
        return {};
    clearError();
    return queryJob(m_connection->get(), splitName(printer).first, jobId);
}

} // namespace platform
