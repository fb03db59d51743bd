#include "platform/cups_driver_description.h"

#include "platform/cups_queues.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryFile>

#include <cups/ppd.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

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

} // namespace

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

// The driver description is read through the library's old interface on purpose: it is what Qt's
// print support reads, and the papers and margins must be the ones it reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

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

} // namespace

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

} // namespace platform
