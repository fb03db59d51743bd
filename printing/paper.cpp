#include "printing/paper.h"

#include "model/file_path.h"
#include "model/file_search.h"
#include "model/globals.h"
#include "model/helpers.h"
#include "model/linked_files.h"
#include "model/progress_sink.h"
#include "model/template_writer.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/data_locations.h"
#include "platform/locked_store.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/no_memory.h"
#include "platform/profile.h"
#include "platform/stored_path.h"
#include "printing/printer_services.h"
#include "printing/screen_metrics.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <limits>
#include <new>

CPaper thePaper;
QPoint theLabelOffset;
QPoint theShadowOffset;
QPointF theScreenPixelsPerMm(96.0 / 25.4, 96.0 / 25.4);

namespace {

// The label extent as printed, for the element model.
class PaperStockService : public PaperService
{
public:
    int LabelWidth() const override { return thePaper.GetLabelWidth(); }
    int LabelHeight() const override { return thePaper.GetLabelHeight(); }
    int LabelsAcross() const override
    {
        const tagPAPERINFO* stock = thePaper.CurrentStock();
        return stock ? stock->Columns : 1;
    }
    int LabelsDown() const override
    {
        const tagPAPERINFO* stock = thePaper.CurrentStock();
        return stock ? stock->Rows : 1;
    }
    QString BackgroundImage() const override
    {
        const tagPAPERINFO* stock = thePaper.CurrentStock();
        return stock ? stock->BackgroundImage : QString();
    }
    int BackgroundOrientation() const override
    {
        const tagPAPERINFO* stock = thePaper.CurrentStock();
        return stock ? stock->BackgroundOrientation : 0;
    }
};

} // namespace

PaperService& thePaperService()
{
    static PaperStockService service;
    return service;
}

const char* const CPaper::kStockFileHeader =
    "[Category,Name,Page Width,Page Height,Continuous,Top Margin,Left Margin,Type,Corner "
    "Radius,Label Width,Columns,Horz Pitch,Label Height,Rows,Vert Pitch{,Selection "
    "Width,Selection Height,Background Image,Background Orientation}]";

const int CPaper::StockTextsRefusedMessage = 63321;

namespace {

// Where the profile remembers the legacy stock file it last reported, so a
// file that cannot be imported is reported once, not at every start.
const QString kPaperSection = QStringLiteral("PaperStocks");
const QString kReportedLegacyFile = QStringLiteral("LegacyFileReported");

QString fileStamp(const QString& path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

qint32 clampInt(qint64 v)
{
    return qint32(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                     std::numeric_limits<qint32>::max()));
}

// The C library's atoi: leading blanks, an optional sign, digits up to the
// first other character; an empty or non-numeric text reads 0.
qint32 readInt(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 v = 0;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > qint64(std::numeric_limits<qint32>::max()) + 1)
            break;
    }
    return clampInt(negative ? -v : v);
}

// (count - 1) x pitch in 0.01 mm, rounded to 0.1 mm.
qint64 span(qint32 count, qint32 pitch)
{
    return (qint64(count - 1) * pitch + 5) / 10;
}

// Windows IntersectRect: an empty intersection is (0, 0, 0, 0).
platform::Rect intersect(const platform::Rect& a, const platform::Rect& b)
{
    const platform::Rect r(std::max(a.left, b.left), std::max(a.top, b.top),
                           std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    return r.isEmpty() ? platform::Rect() : r;
}

// Every field but the built-in flag, which says where a stock came from.
bool sameStock(const tagPAPERINFO& a, const tagPAPERINFO& b)
{
    tagPAPERINFO x = a;
    tagPAPERINFO y = b;
    x.BuiltIn = y.BuiltIn = 0;
    return x == y;
}

QString decodeStockFile(const QByteArray& data)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    if (utf8.hasError())
        text = platform::CodePage::decode(data);
    return text;
}

QString formatDecimal(double v, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'f', decimals);
}

qint32 readInt32(platform::Archive& ar)
{
    qint32 v = 0;
    ar >> v;
    return v;
}

} // namespace

CPaper::StockFiles CPaper::StockFiles::standard()
{
    return {platform::DataLocations::factoryFile(QStringLiteral("Stock.qdx")),
            platform::DataLocations::userFile(QStringLiteral("Stock2.qdx")),
            platform::DataLocations::userFile(QStringLiteral("Tavelle.plf"))};
}

CPaper::CPaper() = default;
CPaper::~CPaper() = default;

tagPAPERINFO CPaper::DefaultStock()
{
    tagPAPERINFO s;
    s.Category = QStringLiteral("Standard");
    s.Name = QStringLiteral("A4");
    s.PageWidth = 2100;
    s.PageHeight = 2970;
    s.LabelWidth = 2100;
    s.LabelHeight = 2970;
    s.Columns = 1;
    s.Rows = 1;
    s.BuiltIn = 1;
    s.SelectionWidth = 2100;
    s.SelectionHeight = 2970;
    return s;
}

bool CPaper::IsUsableStock(const tagPAPERINFO& s)
{
    return s.Rows > 0 && s.Columns > 0 && s.PageWidth > 0 && s.PageHeight > 0 && s.LabelWidth > 0 &&
           s.LabelHeight > 0;
}

bool CPaper::AreStockTextsValid(const tagPAPERINFO& s)
{
    for (const QString* text : {&s.Category, &s.Name, &s.BackgroundImage}) {
        for (QChar c : *text) {
            if (c == u',' || c == u'\r' || c == u'\n')
                return false;
        }
    }
    return true;
}

QString CPaper::customCategory()
{
    const QString text = platform::StringTable::text(msg::kCustomCategory);
    return text.isEmpty() ? QCoreApplication::translate("CPaper", "Custom") : text;
}

tagPAPERINFO* CPaper::find(const QString& name) const
{
    const auto it = m_stocks.find(name);
    return it == m_stocks.end() ? nullptr : it->second.get();
}

const tagPAPERINFO* CPaper::FindStock(const QString& name) const
{
    return find(name);
}

// ---- stock files --------------------------------------------------------

bool CPaper::ParseStockLine(const QString& line, tagPAPERINFO& s)
{
    const QStringList f = line.split(QLatin1Char(','));
    // The first fourteen fields must each be followed by a comma.
    if (f.size() < 15)
        return false;
    // A selection width must be followed by a selection height.
    if (f.size() == 16)
        return false;
    s = tagPAPERINFO();
    s.Category = f[0];
    s.Name = f[1];
    qint32* const numbers[] = {&s.PageWidth,  &s.PageHeight, &s.Continuous,   &s.TopMargin,
                               &s.LeftMargin, &s.Type,       &s.CornerRadius, &s.LabelWidth,
                               &s.Columns,    &s.HorzPitch,  &s.LabelHeight,  &s.Rows,
                               &s.VertPitch};
    for (int i = 0; i < 13; ++i)
        *numbers[i] = readInt(f[i + 2]);
    s.SelectionWidth = s.PageWidth;
    s.SelectionHeight = s.PageHeight;
    if (f.size() >= 17) {
        // Earlier releases left both selection fields empty beside a
        // picture; such a stock keeps its page size as the selection.
        if (!f[15].trimmed().isEmpty() || !f[16].trimmed().isEmpty()) {
            s.SelectionWidth = readInt(f[15]);
            s.SelectionHeight = readInt(f[16]);
        }
        if (f.size() >= 18)
            s.BackgroundImage = f[17];
        if (f.size() >= 19)
            s.BackgroundOrientation = readInt(f[18]);
    }
    return true;
}

QString CPaper::FormatStockLine(const tagPAPERINFO& s)
{
    QStringList f{s.Category, s.Name};
    for (qint32 v :
         {s.PageWidth, s.PageHeight, s.Continuous, s.TopMargin, s.LeftMargin, s.Type,
          s.CornerRadius, s.LabelWidth, s.Columns, s.HorzPitch, s.LabelHeight, s.Rows, s.VertPitch})
        f << QString::number(v);
    const bool ownSelection = s.SelectionWidth != s.PageWidth || s.SelectionHeight != s.PageHeight;
    // An orientation is kept also while the stock has no picture, so that
    // the line reads back as the same stock.
    const bool background = !s.BackgroundImage.isEmpty() || s.BackgroundOrientation != 0;
    if (ownSelection || background)
        f << QString::number(s.SelectionWidth) << QString::number(s.SelectionHeight);
    if (background)
        f << s.BackgroundImage << QString::number(s.BackgroundOrientation);
    return f.join(QLatin1Char(','));
}

bool CPaper::checkStockFilePicture(tagPAPERINFO& s, const QString& folder)
{
    if (s.BackgroundImage.isEmpty())
        return false;
    const auto r = platform::StoredPath::resolve(s.BackgroundImage, folder);
    if (r.found) {
        s.BackgroundImage = r.path;
        return false;
    }
    // Abort leaves the stock without a picture.
    s.BackgroundImage = LocateMissingFile(r.path.isEmpty() ? s.BackgroundImage : r.path);
    return true;
}

bool CPaper::readStockFile(const QString& path, int builtIn, StockFileRead& read)
{
    read = StockFileRead();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return true;
    read.opened = true;
    const QByteArray bytes = file.readAll();
    file.close();
    const QString text = decodeStockFile(bytes);
    const QString folder = QFileInfo(path).absolutePath();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // A text file holds no NUL byte: such a file was damaged on the disk.
    bool damaged = bytes.contains('\0');
    // The first line is the header, whatever it holds.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        tagPAPERINFO s;
        if (!ParseStockLine(line, s) || !IsUsableStock(s)) {
            damaged = damaged || !line.trimmed().isEmpty();
            continue;
        }
        s.BuiltIn = builtIn;
        const QString stored = s.BackgroundImage;
        // Abort (also a run that must not ask) is not taken as an answer to
        // keep: the path stays in the file for the next start.
        if (checkStockFilePicture(s, folder) && !s.BackgroundImage.isEmpty())
            read.relocated[s.Name] = stored;
        else
            read.relocated.erase(s.Name);
        if (!AddStock(s))
            return false;
    }
    // The user's file is rewritten from what could be read (LoadStockFiles):
    // the damaged one is kept beside it, and the user told once.
    read.damaged = damaged;
    if (damaged && builtIn == 0) {
        read.keptAside = platform::WriteFileAtomically(path + QStringLiteral(".bad"), bytes);
        platform::ShowMessageText(platform::StringTable::text(msg::kUnexpectedFileFormat) +
                                      QLatin1Char('\n') + QDir::toNativeSeparators(path),
                                  platform::MB_ICONWARNING);
    }
    return true;
}

bool CPaper::LoadStockFiles()
{
    const StockFiles files = GetStockFiles();
    StockFileRead factory, user;
    if (!readStockFile(files.factory, 1, factory) || !readStockFile(files.user, 0, user))
        return false;
    // What the user file gave: saving writes only the changes made since.
    m_fileStocks.clear();
    for (const auto& [name, stock] : m_stocks) {
        if (stock->BuiltIn == 0)
            m_fileStocks.emplace(name, *stock);
    }
    // A picture found elsewhere is a change to write, so that it is not
    // searched for again at the next start; a damaged file, once kept aside,
    // is written back with what could be read.
    for (const auto& [name, stored] : user.relocated) {
        const auto it = m_fileStocks.find(name);
        if (it != m_fileStocks.end())
            it->second.BackgroundImage = stored;
    }
    bool rewriteUserFile = !user.relocated.empty() || user.keptAside;
    if (user.damaged && !user.keptAside)
        rewriteUserFile = false;
    bool result = factory.opened || user.opened;

    if (!files.legacy.isEmpty() && QFileInfo::exists(files.legacy)) {
        QStringList refused;
        const LegacyImport outcome = importLegacy(files.legacy, refused);
        const bool imported = outcome == LegacyImport::Read;
        if (!result)
            result = imported;
        // The legacy file goes only once every stock of it is safely in the
        // user file; otherwise it stays for the next start.
        bool saved = false;
        if (imported) {
            const bool anyUserStock =
                std::any_of(m_stocks.begin(), m_stocks.end(),
                            [](const auto& entry) { return entry.second->BuiltIn == 0; });
            saved = !anyUserStock || SaveUserStocks();
            rewriteUserFile = rewriteUserFile && !anyUserStock;
            if (saved && refused.isEmpty())
                QFile::remove(files.legacy);
        }
        // A file that stays is reported once (until it changes), not at
        // every start.
        const bool damaged = outcome == LegacyImport::Damaged;
        if (damaged || (saved && !refused.isEmpty())) {
            const QString stamp = fileStamp(files.legacy);
            QString profilePath;
            if (m_reportProfile) {
                profilePath = *m_reportProfile;
            } else if (!m_files) {
                QString program = QCoreApplication::applicationName();
                if (program.isEmpty())
                    program = QStringLiteral("Tavelle");
                profilePath = platform::Profile::programFile(program);
            }
            std::unique_ptr<platform::Profile> profile;
            if (!profilePath.isEmpty())
                profile = std::make_unique<platform::Profile>(profilePath);
            if (!profile || profile->readString(kPaperSection, kReportedLegacyFile) != stamp) {
                const QString file = QDir::toNativeSeparators(files.legacy);
                if (damaged)
                    platform::ShowMessageText(
                        platform::FormatString(platform::StringTable::text(msg::kLegacyFileDamaged),
                                               {file}),
                        platform::MB_ICONWARNING);
                else
                    platform::ShowMessageText(
                        platform::FormatString(
                            platform::StringTable::text(msg::kLegacyStocksRefused),
                            {file, refused.join(QStringLiteral("\n"))}),
                        platform::MB_ICONWARNING);
                if (profile) {
                    profile->writeString(kPaperSection, kReportedLegacyFile, stamp);
                    profile->sync();
                }
            }
        }
    }
    if (rewriteUserFile)
        SaveUserStocks();
    return result;
}

bool CPaper::ImportLegacyStocks(const QString& path)
{
    QStringList refused;
    const LegacyImport outcome = importLegacy(path, refused);
    if (outcome == LegacyImport::Damaged)
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kLegacyFileDamaged),
                                   {QDir::toNativeSeparators(path)}),
            platform::MB_ICONWARNING);
    return outcome == LegacyImport::Read;
}

CPaper::LegacyImport CPaper::importLegacy(const QString& path, QStringList& refused)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LegacyImport::Damaged;
    try {
        platform::Archive ar(&file, platform::Archive::Load);
        const qint32 first = readInt32(ar);
        qint32 version = first;
        qint32 count = first;
        if (first >= 103)
            count = readInt32(ar);
        // A name takes at least its length byte; then ten or eleven int32.
        const qint64 minBytes = 1 + (version >= 264 ? 11 : 10) * 4;
        if (count < 0 || count > ar.bytesLeft() / minBytes)
            throw platform::ArchiveError(platform::ArchiveError::BadCount,
                                         "stock count larger than the file");
        for (qint32 i = 0; i < count; ++i) {
            tagPAPERINFO s;
            s.Name = ar.ReadString();
            ar >> s.PageWidth >> s.PageHeight;
            if (version >= 264)
                ar >> s.Continuous;
            ar >> s.TopMargin >> s.LeftMargin >> s.LabelWidth >> s.Columns >> s.HorzPitch >>
                s.LabelHeight >> s.Rows >> s.VertPitch;
            if (version < 110) {
                s.HorzPitch = clampInt(qint64(s.HorzPitch) * 10);
                s.VertPitch = clampInt(qint64(s.VertPitch) * 10);
            }
            s.SelectionWidth = s.PageWidth;
            s.SelectionHeight = s.PageHeight;
            s.Category = customCategory();
            s.BuiltIn = 0;
            // Known stocks win; one that cannot be laid out is left behind.
            if (find(s.Name) || !IsUsableStock(s))
                continue;
            // A name with a comma cannot be written to the user file: the
            // stock is not taken, and named to the user.
            if (!AreStockTextsValid(s)) {
                refused << s.Name;
                continue;
            }
            if (!AddStock(s))
                return LegacyImport::Failed;
        }
        return LegacyImport::Read;
    } catch (const platform::ArchiveError&) {
        return LegacyImport::Damaged;
    }
}

QByteArray CPaper::UserStocksImage() const
{
    QStringList lines;
    for (const auto& [name, stock] : m_stocks) {
        // A comma in a text would break the line apart; such a stock can
        // only have come from a label, which still carries it.
        if (stock->BuiltIn == 0 && AreStockTextsValid(*stock))
            lines << FormatStockLine(*stock);
    }
    if (lines.isEmpty())
        return {};
    QByteArray bytes = QByteArray(kStockFileHeader) + "\r\n";
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

bool CPaper::SaveUserStocks()
{
    const QString path = GetStockFiles().user;
    // This program's changes since the file was last read or written: new
    // or changed stocks by name, and the names deleted.
    std::map<QString, tagPAPERINFO> changed;
    std::map<QString, tagPAPERINFO> userStocks;
    for (const auto& [name, stock] : m_stocks) {
        // A comma in a text would break the line apart; such a stock can
        // only have come from a label, which still carries it.
        if (stock->BuiltIn == 0 && AreStockTextsValid(*stock)) {
            userStocks.emplace(name, *stock);
            const auto known = m_fileStocks.find(name);
            if (known == m_fileStocks.end() || !(known->second == *stock))
                changed.emplace(name, *stock);
        }
    }
    // A stock that is still here but cannot be written (a comma) keeps its
    // line.
    QStringList deleted;
    for (const auto& [name, stock] : m_fileStocks) {
        const tagPAPERINFO* now = find(name);
        if (!now || now->BuiltIn != 0)
            deleted << name;
    }

    // The other programs write the same file: its current lines are read
    // and changed under the lock, so their stocks stay.
    platform::StoreUpdateError failed;
    bool emptied = false;
    const bool saved = platform::UpdateLockedFile(
        path, 10000,
        [&](const std::optional<QByteArray>& current) {
            QStringList lines;
            // A name the file holds twice reads as its later line: a change
            // replaces the first and the later ones go.
            QStringList replaced;
            const QStringList fileLines =
                current ? decodeStockFile(*current).split(QLatin1Char('\n')) : QStringList();
            // The first line is the header, whatever it holds.
            for (qsizetype i = 1; i < fileLines.size(); ++i) {
                QString line = fileLines[i];
                if (line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
                tagPAPERINFO s;
                if (!ParseStockLine(line, s) || !IsUsableStock(s) || deleted.contains(s.Name) ||
                    replaced.contains(s.Name))
                    continue;
                const auto mine = changed.find(s.Name);
                if (mine != changed.end()) {
                    line = FormatStockLine(mine->second);
                    changed.erase(mine);
                    replaced << s.Name;
                }
                lines << line;
            }
            for (const auto& [name, stock] : changed)
                lines << FormatStockLine(stock);
            emptied = lines.isEmpty();
            if (emptied)
                return platform::StoreChange::remove();
            QByteArray bytes = QByteArray(kStockFileHeader) + "\r\n";
            for (const QString& line : lines)
                bytes += line.toUtf8() + "\r\n";
            return platform::StoreChange::write(bytes);
        },
        &failed);
    // No stock left: the file is deleted (or stays, when it cannot be), and
    // there was nothing to save.
    if (emptied && (saved || failed.stage == platform::StoreUpdateError::Remove)) {
        m_fileStocks = std::move(userStocks);
        return false;
    }
    if (saved) {
        m_fileStocks = std::move(userStocks);
        return true;
    }
    const QString error = failed.reason;
    platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kUserStocksNotSaved),
                               {QDir::toNativeSeparators(path), error}),
        platform::MB_ICONWARNING);
    return false;
}

// ---- the list -----------------------------------------------------------

bool CPaper::AddStock(const tagPAPERINFO& stock)
{
    return platform::tryRun([&] {
        if (tagPAPERINFO* existing = find(stock.Name))
            *existing = stock;
        else
            m_stocks.emplace(stock.Name, std::make_unique<tagPAPERINFO>(stock));
    });
}

void CPaper::RemoveStock(const QString& name)
{
    const auto it = m_stocks.find(name);
    if (it == m_stocks.end())
        return;
    const bool wasCurrent = it->second.get() == m_current;
    m_stocks.erase(it);
    if (wasCurrent) {
        m_current = nullptr;
        ensureCurrent();
    }
}

void CPaper::ensureCurrent()
{
    if (m_current)
        return;
    if (m_stocks.empty())
        AddStock(DefaultStock());
    m_current = find(QStringLiteral("A4"));
    if (!m_current && !m_stocks.empty())
        m_current = m_stocks.begin()->second.get();
}

bool CPaper::GetStock(const QString& name, tagPAPERINFO& stock) const
{
    const tagPAPERINFO* s = find(name);
    if (!s)
        return false;
    stock = *s;
    return true;
}

bool CPaper::GetStock(tagPAPERINFO& stock) const
{
    if (!m_current)
        return false;
    stock = *m_current;
    return true;
}

QStringList CPaper::StockNames() const
{
    QStringList names;
    for (const auto& entry : m_stocks)
        names << entry.first;
    return names;
}

QStringList CPaper::GetCategories() const
{
    QStringList categories;
    for (const auto& entry : m_stocks) {
        if (!categories.contains(entry.second->Category, Qt::CaseInsensitive))
            categories << entry.second->Category;
    }
    return categories;
}

QStringList CPaper::GetStockNames(const QString& category) const
{
    QStringList names;
    for (const auto& entry : m_stocks) {
        if (entry.second->Category == category)
            names << entry.first;
    }
    return names;
}

// ---- selection ----------------------------------------------------------

void CPaper::Initialize(const QString& name)
{
    if (!LoadStockFiles())
        AddStock(DefaultStock());
    // Stock files that open but hold no usable stock leave the list empty.
    if (m_stocks.empty())
        AddStock(DefaultStock());
    if (SelectStock(name) || SelectStock(QStringLiteral("A4")))
        return;
    if (!m_stocks.empty())
        m_current = m_stocks.begin()->second.get();
}

bool CPaper::SelectStock(const QString& name, const QString& bin)
{
    tagPAPERINFO* s = find(name);
    if (!s)
        return false;
    selectRecord(s, bin);
    return true;
}

bool CPaper::RestoreStock(const tagPAPERINFO& stock, const QString& bin)
{
    if (!IsUsableStock(stock))
        return false;
    tagPAPERINFO* local = find(stock.Name);
    if (!local) {
        if (!AddStock(stock))
            return false;
        selectRecord(find(stock.Name), bin);
    } else if (sameStock(*local, stock)) {
        selectRecord(local, bin);
    } else if (CurrentIsLabelStock() && *m_current == stock) {
        selectRecord(m_current, bin);
    } else {
        m_labelStock = std::make_unique<tagPAPERINFO>(stock);
        selectRecord(m_labelStock.get(), bin);
    }
    return true;
}

void CPaper::selectRecord(tagPAPERINFO* s, const QString& bin)
{
    m_current = s;
    if (m_labelStock && m_labelStock.get() != s)
        m_labelStock.reset();
    const qint64 sum = qint64(s->LabelWidth) + s->LabelHeight;
    const int offset = int(0.02 * double(sum) + 0.5);
    const int shadow = int(0.01 * double(sum) + 0.5);
    theLabelOffset = QPoint(offset, offset);
    theShadowOffset = QPoint(shadow, shadow);
    if (!m_printer)
        return;
    m_printer->SelectPaperForm(*s);
    if (!bin.isEmpty())
        m_printer->SelectBin(bin);
    if (!s->BackgroundImage.isEmpty()) {
        const bool turned = s->BackgroundOrientation == 90 || s->BackgroundOrientation == 270;
        m_printer->SetOrientation(turned ? PaperPrinter::Landscape : PaperPrinter::Portrait);
    }
}

void CPaper::CopyStocksFrom(const CPaper& other)
{
    if (&other == this)
        return;
    StockMap stocks;
    for (const auto& [name, stock] : other.m_stocks)
        stocks[name] = std::make_unique<tagPAPERINFO>(*stock);
    std::unique_ptr<tagPAPERINFO> labelStock =
        other.m_labelStock ? std::make_unique<tagPAPERINFO>(*other.m_labelStock) : nullptr;
    tagPAPERINFO* current = nullptr;
    if (other.m_current && other.m_current == other.m_labelStock.get()) {
        current = labelStock.get();
    } else if (other.m_current) {
        const auto it = stocks.find(other.m_current->Name);
        current = it == stocks.end() ? nullptr : it->second.get();
    }
    m_stocks = std::move(stocks);
    m_labelStock = std::move(labelStock);
    m_current = current;
}

// ---- the label file -----------------------------------------------------

void CPaper::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring())
        storeRecord(ar);
    else
        loadRecord(ar);
    if (theProgressDialog)
        theProgressDialog->StepIt();
}

QString CPaper::storedBackgroundPath(const QString& path) const
{
    if (path.isEmpty())
        return path;
    if (ZipExportActive)
        return zip_names::StoredPath(theZipPictureFolder, path);
    return platform::StoredPath::toStored(path, theLabelFolder, StoreRelativePaths);
}

QString CPaper::loadedBackgroundPath(const QString& stored)
{
    if (stored.isEmpty())
        return stored;
    const auto r = platform::StoredPath::resolve(stored, theLabelFolder);
    if (r.found)
        return r.path;
    const QString chosen = LocateMissingFile(r.path.isEmpty() ? stored : r.path);
    if (!chosen.isEmpty())
        theLoadStatus = 3;
    return chosen;
}

void CPaper::storeRecord(platform::Archive& ar) const
{
    const tagPAPERINFO s = m_current ? *m_current : DefaultStock();
    ar.WriteString(s.Category);
    ar.WriteString(s.Name);
    for (qint32 v : {s.PageWidth, s.PageHeight, s.Continuous, s.TopMargin, s.LeftMargin, s.Type,
                     s.CornerRadius, s.LabelWidth, s.Columns, s.HorzPitch, s.LabelHeight, s.Rows,
                     s.VertPitch, s.BuiltIn, s.SelectionWidth, s.SelectionHeight})
        ar << v;
    ar.WriteString(storedBackgroundPath(s.BackgroundImage));
    ar << s.BackgroundOrientation;
}

void CPaper::loadRecord(platform::Archive& ar)
{
    const int version = theFileVersion;
    tagPAPERINFO s;
    if (version >= 300)
        s.Category = ar.ReadString();
    s.Name = ar.ReadString();
    ar >> s.PageWidth >> s.PageHeight;
    if (version >= 264)
        ar >> s.Continuous;
    ar >> s.TopMargin >> s.LeftMargin;
    if (version >= 300)
        ar >> s.Type >> s.CornerRadius;
    ar >> s.LabelWidth >> s.Columns >> s.HorzPitch >> s.LabelHeight >> s.Rows >> s.VertPitch;
    if (version < 110) {
        s.HorzPitch = clampInt(qint64(s.HorzPitch) * 10);
        s.VertPitch = clampInt(qint64(s.VertPitch) * 10);
    }

    tagPAPERINFO* local = find(s.Name);
    bool fromLocal = false;
    if (version >= 300) {
        ar >> s.BuiltIn >> s.SelectionWidth >> s.SelectionHeight;
    } else if (local) {
        // Older labels name a stock; the machine's own stock of that name wins.
        s = *local;
        fromLocal = true;
    } else {
        s.Category = customCategory();
        s.BuiltIn = 0;
        s.SelectionWidth = s.PageWidth;
        s.SelectionHeight = s.PageHeight;
    }
    if (version >= 400) {
        s.BackgroundImage = ar.ReadString();
        ar >> s.BackgroundOrientation;
    }
    if (!IsUsableStock(s))
        throw platform::ArchiveError(platform::ArchiveError::BadData, "Unexpected file format");

    if (fromLocal) {
        selectRecord(local, QString());
    } else {
        s.BackgroundImage = loadedBackgroundPath(s.BackgroundImage);
        if (!local) {
            // A stock this machine does not know joins the list.
            // Out of memory (already reported): the current stock stays.
            if (!AddStock(s))
                return;
            selectRecord(find(s.Name), QString());
        } else if (sameStock(*local, s)) {
            selectRecord(local, QString());
        } else {
            // The label keeps its own stock; the machine's stock of the same
            // name stays as it was.
            m_labelStock = std::make_unique<tagPAPERINFO>(s);
            selectRecord(m_labelStock.get(), QString());
        }
    }
}

void CPaper::WriteTemplate(TemplateWriter& out) const
{
    const tagPAPERINFO s = m_current ? *m_current : DefaultStock();
    auto n = [](qint32 v) { return QString::number(v); };
    out << "<paper>\n\n";
    out << QStringLiteral("  <page units=\"TMM\" width=\"%1\" height=\"%2\"/>\n")
               .arg(n(s.PageWidth), n(s.PageHeight));
    out << QStringLiteral("  <margins units=\"TMM\" left=\"%1\" top=\"%2\"/>\n")
               .arg(n(s.LeftMargin), n(s.TopMargin));
    out << QStringLiteral("  <sign units=\"TMM\" type=\"%1\" corner-radius=\"%2\" width=\"%3\" "
                          "height=\"%4\"/>\n")
               .arg(n(s.Type), n(s.CornerRadius), n(s.LabelWidth), n(s.LabelHeight));
    out << QStringLiteral("  <layout rows=\"%1\" columns=\"%2\"/>\n").arg(n(s.Rows), n(s.Columns));
    out << QStringLiteral("  <pitch units=\"HMM\" horizontal=\"%1\" vertical=\"%2\"/>\n")
               .arg(n(s.HorzPitch), n(s.VertPitch));
    out << "\n</paper>\n\n";
}

// ---- geometry -----------------------------------------------------------

bool CPaper::isLandscape() const
{
    if (!m_printer || !m_printer->EnsureDC())
        return false;
    return m_printer->Orientation() != PaperPrinter::Portrait;
}

int CPaper::GetLabelWidth() const
{
    if (!m_current)
        return 0;
    return isLandscape() ? m_current->LabelHeight : m_current->LabelWidth;
}

int CPaper::GetLabelHeight() const
{
    if (!m_current)
        return 0;
    return isLandscape() ? m_current->LabelWidth : m_current->LabelHeight;
}

int CPaper::GetPageWidth() const
{
    if (!m_current)
        return 0;
    return isLandscape() ? m_current->PageHeight : m_current->PageWidth;
}

int CPaper::GetPageHeight() const
{
    if (!m_current)
        return 0;
    return isLandscape() ? m_current->PageWidth : m_current->PageHeight;
}

int CPaper::GetBottomMargin() const
{
    if (!m_current)
        return 0;
    const tagPAPERINFO& s = *m_current;
    return clampInt(qint64(s.PageHeight) - span(s.Rows, s.VertPitch) - s.LabelHeight - s.TopMargin);
}

platform::Rect CPaper::GetPrintableLabelRect() const
{
    if (!m_current)
        return {};
    const tagPAPERINFO& s = *m_current;
    const bool ready = m_printer && m_printer->EnsureDC();
    const bool landscape = ready && m_printer->Orientation() != PaperPrinter::Portrait;
    const qint64 w = landscape ? s.LabelHeight : s.LabelWidth;
    const qint64 h = landscape ? s.LabelWidth : s.LabelHeight;
    // Without a printer the whole page is printable.
    platform::Rect p = ready ? m_printer->PrintableArea()
                             : (landscape ? platform::Rect(0, 0, s.PageHeight, s.PageWidth)
                                          : platform::Rect(0, 0, s.PageWidth, s.PageHeight));
    qint64 pl = p.left, pt = p.top, pr = p.right, pb = p.bottom;
    // The printable area is taken as centred across the sheet.
    if (!landscape) {
        const qint64 dx = (qint64(s.PageWidth) - (pr - pl)) / 2 - pl;
        pl += dx;
        pr += dx;
    } else {
        const qint64 dy = (qint64(s.PageWidth) - (pb - pt)) / 2 - pt;
        pt += dy;
        pb += dy;
    }
    // Left and top from the first label position, right and bottom from the
    // last, so the result prints wherever the label lands.
    qint64 l = 0, t = 0, r = w, b = h;
    if (!landscape) {
        l += pl - s.LeftMargin;
        t += pt - s.TopMargin;
        r += pr - span(s.Columns, s.HorzPitch) - s.LabelWidth - s.LeftMargin;
        b += pb - span(s.Rows, s.VertPitch) - s.LabelHeight - s.TopMargin;
    } else {
        l += span(s.Rows, s.VertPitch) + s.LabelHeight + s.TopMargin + pl - s.PageHeight;
        t += pt - s.LeftMargin;
        r += s.TopMargin + pr - s.PageHeight;
        b += pb - span(s.Columns, s.HorzPitch) - s.LabelWidth - s.LeftMargin;
    }
    const platform::Rect rect(clampInt(l), clampInt(t), clampInt(r), clampInt(b));
    return intersect(rect, platform::Rect(0, 0, clampInt(w), clampInt(h)));
}

QString CPaper::FormatLabelsPerPage() const
{
    if (!m_current)
        return QStringLiteral("0");
    return QString::number(qint64(m_current->Rows) * m_current->Columns);
}

QString CPaper::FormatLabelWidth(int units) const
{
    double v = m_current ? m_current->LabelWidth / 10.0 : 0.0;
    if (units == 1) {
        MillimetresToInches(v);
        return formatDecimal(v, 2);
    }
    return formatDecimal(v, 1);
}

QString CPaper::FormatLabelHeight(int units) const
{
    double v = m_current ? m_current->LabelHeight / 10.0 : 0.0;
    if (units == 1) {
        MillimetresToInches(v);
        return formatDecimal(v, 2);
    }
    return formatDecimal(v, 1);
}
