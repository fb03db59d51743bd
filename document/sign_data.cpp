#include "document/sign_data.h"
#include "document/label_state.h"

#include "barcode/barcode_classes.h"
#include "barcode/matrix/matrix_classes.h"
#include "database/database_classes.h"
#include "database/statement_wait.h"
#include "document/open_label.h"
#include "model/data_node.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/linked_files.h"
#include "model/model_classes.h"
#include "model/ole_object.h"
#include "model/template_export.h"
#include "model/template_writer.h"
#include "model/undo.h"
#include "platform/atomic_file.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/regular_file.h"
#include "platform/wait_cursor.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/printer.h"
#include "printing/printing_classes.h"
#include "text/text_classes.h"
#include "variables/price_format.h"
#include "variables/variable.h"
#include "variables/variable_classes.h"
#include "variables/variable_graph.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

namespace {

// The folder of the archive's file with a trailing separator (for a file
// being saved, the folder of the file it replaces); empty for an archive in
// memory.
// A label file opened through its checked descriptor, which keeps its name:
// Qt's file opened from a descriptor has none, and the label's folder is
// read from it.
class LabelFile : public QFile
{
public:
    explicit LabelFile(const QString& path) : m_path(path) {}
    QString fileName() const override { return m_path; }

private:
    QString m_path;
};

QString folderOf(const platform::Archive& ar)
{
    QString name;
    if (const auto* file = qobject_cast<const QFileDevice*>(ar.device()))
        name = file->fileName();
    else if (const auto* saved = qobject_cast<const platform::AtomicFile*>(ar.device()))
        name = saved->FileName();
    if (name.isEmpty())
        return QString();
    QString folder = QFileInfo(name).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Fills the "%d" places of a message in order.
QString formatNumbers(QString text, std::initializer_list<int> numbers)
{
    for (int n : numbers) {
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(n));
    }
    return text;
}

// The progress display the user interface installed.
CSignData::ProgressMaker& defaultProgress()
{
    static CSignData::ProgressMaker maker;
    return maker;
}

// theProgressDialog points at the progress display while it lives, and is
// cleared before the display goes, also when an exception leaves.
class ProgressScope
{
public:
    explicit ProgressScope(std::unique_ptr<ProgressSink> sink) : m_sink(std::move(sink))
    {
        theProgressDialog = m_sink.get();
    }
    ~ProgressScope() { theProgressDialog = nullptr; }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    std::unique_ptr<ProgressSink> m_sink;
};

// The label extent of the stock being read, for elements that ask while
// they are read.
class ScratchPaperService : public PaperService
{
public:
    explicit ScratchPaperService(const CPaper& paper) : m_paper(paper) {}
    int LabelWidth() const override { return m_paper.GetLabelWidth(); }
    int LabelHeight() const override { return m_paper.GetLabelHeight(); }

private:
    const CPaper& m_paper;
};

// What a label file brings, read into objects of its own. The program's
// objects take it over only once the whole file was read.
struct LoadedLabel
{
    QString title;
    QString author;
    QString description;
    std::unique_ptr<CPrinter> printer;
    std::unique_ptr<CPaper> paper;
    CPriceFormatList formats;
    CVariableList variables;
    CElementList elements;
    CDatabaseLink link;
    CPageLabels pageLabels;
    bool pageLabelsRead = false;
    qint32 dockingMode = 2;
    qint32 printViewMode = 0;
    qint32 showAllFields = 1;
    QVector<qint32> gridColumnWidths;
};

// While the file is read, the element model's printer and paper services
// answer from the printer and stock being read, as they will once the label
// is in place; they are put back afterwards.
class ServiceRedirect
{
public:
    ServiceRedirect(CPrinter& printer, const CPaper& paper) : m_paperService(paper)
    {
        if (&services::printer() == static_cast<PrinterService*>(&thePrinter)) {
            services::setPrinter(&printer);
            m_printer = true;
        }
        if (&services::paper() == &thePaperService()) {
            services::setPaper(&m_paperService);
            m_paper = true;
        }
    }
    ~ServiceRedirect()
    {
        if (m_printer)
            services::setPrinter(&thePrinter);
        if (m_paper)
            services::setPaper(&thePaperService());
    }
    ServiceRedirect(const ServiceRedirect&) = delete;
    ServiceRedirect& operator=(const ServiceRedirect&) = delete;

private:
    ScratchPaperService m_paperService;
    bool m_printer = false;
    bool m_paper = false;
};

// The price formats a label brings join the program's list as soon as they
// are read, because the price elements read after them look their formats
// up there. A load that fails takes them out again.
class PriceFormatMerge
{
public:
    PriceFormatMerge() = default;
    ~PriceFormatMerge()
    {
        if (m_committed)
            return;
        for (const QString& name : std::as_const(m_added))
            thePriceFormatList.RemoveFormat(thePriceFormatList.Find(name));
    }
    PriceFormatMerge(const PriceFormatMerge&) = delete;
    PriceFormatMerge& operator=(const PriceFormatMerge&) = delete;

    void merge(const CPriceFormatList& formats)
    {
        for (const QString& name : formats.Names(false)) {
            // The user's own format of a name stays; one that differs from
            // the label's is named once the label is open.
            if (const tagPRICEFORMAT* own = thePriceFormatList.Find(name)) {
                if (!(*own == *formats.Find(name)))
                    m_differing << name;
                continue;
            }
            if (thePriceFormatList.Add(*formats.Find(name)))
                m_added << name;
        }
    }
    void commit() { m_committed = true; }
    const QStringList& differing() const { return m_differing; }

private:
    QStringList m_added;
    QStringList m_differing;
    bool m_committed = false;
};

// The label and shadow offsets follow the stock selected while the file is
// read; a load that fails puts them back.
class OffsetGuard
{
public:
    OffsetGuard() : m_label(theLabelOffset), m_shadow(theShadowOffset) {}
    ~OffsetGuard()
    {
        if (m_committed)
            return;
        theLabelOffset = m_label;
        theShadowOffset = m_shadow;
    }
    OffsetGuard(const OffsetGuard&) = delete;
    OffsetGuard& operator=(const OffsetGuard&) = delete;
    void commit() { m_committed = true; }

private:
    QPoint m_label;
    QPoint m_shadow;
    bool m_committed = false;
};

// A printer that starts as a copy of the program's settings and reaches the
// same print system.
std::unique_ptr<CPrinter> scratchPrinter()
{
    auto printer = std::make_unique<CPrinter>();
    printer->SetBackend(&thePrinter.Backend());
    printer->SetPreferenceSource([] { return thePrinter.Preferences(); });
    printer->SetProgramIdentification(thePrinter.ProgramIdentification());
    printer->CopySettingsFrom(thePrinter);
    return printer;
}

// A stock list that starts as a copy of the program's; its printer is the
// scratch printer where the program's stock talks to the program's printer.
std::unique_ptr<CPaper> scratchPaper(CPrinter& printer)
{
    auto paper = std::make_unique<CPaper>();
    paper->SetStockFiles(thePaper.GetStockFiles());
    paper->StoreRelativePaths = thePaper.StoreRelativePaths;
    paper->ZipExportActive = thePaper.ZipExportActive;
    paper->SetPrinter(thePaper.GetPrinter() == static_cast<PaperPrinter*>(&thePrinter)
                          ? static_cast<PaperPrinter*>(&printer)
                          : thePaper.GetPrinter());
    paper->CopyStocksFrom(thePaper);
    return paper;
}

// The objects a label file is written from: the program's, or a label read
// into objects of its own.
struct LabelObjects
{
    const QString& title;
    const QString& author;
    const QString& description;
    CPrinter& printer;
    CPaper& paper;
    CPriceFormatList& formats;
    CVariableList& variables;
    CElementList& elements;
    CDatabaseLink& link;
    int dockingMode;
    int printViewMode;
    int showAllFields;
    QVector<qint32>& gridColumnWidths;
    CPageLabels& pageLabels;
};

// Writes a label file's rows: the version a save writes (609 when a text
// element uses a numeric format, else 604), the progress count and texts,
// then each object in the file's order.
void storeObjects(platform::Archive& ar, LabelObjects& label,
                  const std::function<std::unique_ptr<ProgressSink>(int upper)>& progressFor,
                  const std::function<void(int row)>& rowDone)
{
    const int version = label.elements.UsesNumericFormat() ? CSignData::kNumericFormatVersion
                                                           : CSignData::kPlainVersion;
    const qint64 steps =
        qint64(label.variables.GetProgressSteps()) + label.elements.CountProgressSteps();
    const qint32 count = qint32(std::clamp<qint64>(steps, 0, INT_MAX - 4));
    theFileVersion = version;
    ar << quint32(version) << count << label.title << label.author << label.description;
    rowDone(CSignData::RowTexts);

    ProgressScope progress(progressFor ? progressFor(count + 4) : nullptr);
    label.printer.Serialize(ar);
    rowDone(CSignData::RowPrinter);
    label.paper.Serialize(ar);
    rowDone(CSignData::RowPaper);
    label.formats.Serialize(ar);
    rowDone(CSignData::RowPriceFormats);
    label.variables.Serialize(ar);
    rowDone(CSignData::RowVariables);
    label.elements.Serialize(ar);
    rowDone(CSignData::RowElements);
    label.link.Serialize(ar);
    rowDone(CSignData::RowDatabaseLink);
    ar << qint32(label.dockingMode) << qint32(label.printViewMode) << qint32(label.showAllFields);
    platform::SerializeIntArray(ar, label.gridColumnWidths);
    rowDone(CSignData::RowLayout);
    label.pageLabels.Serialize(ar);
    rowDone(CSignData::RowPageLabels);
}

// Why a label file could not be read: one that ends before its parts are
// read is damaged (cut short), anything else is a format not read here.
void reportUnreadable(const std::exception& e)
{
    const auto* archive = dynamic_cast<const platform::ArchiveError*>(&e);
    if (archive && (archive->cause() == platform::ArchiveError::EndOfFile ||
                    archive->cause() == platform::ArchiveError::BadCount))
        platform::ShowMessageText(
            QCoreApplication::translate("CSignData", "The file is damaged or incomplete"),
            platform::MB_ICONERROR);
    else
        platform::ShowMessage(msg::kUnexpectedFileFormat, platform::MB_ICONERROR);
}

// Reads a label file's rows into label, from the version on. A version
// outside the range read is reported and refused.
void readLabel(platform::Archive& ar, LoadedLabel& label, PriceFormatMerge& formats,
               const std::function<std::unique_ptr<ProgressSink>(int upper)>& progressFor)
{
    quint32 version = 0;
    ar >> version;
    if (version < quint32(CSignData::kOldestVersion) || version / 10 > 60) {
        platform::ShowMessage(msg::kUnexpectedFileFormat, platform::MB_ICONERROR);
        throw LabelLoadRefused();
    }
    theFileVersion = int(version);
    const int v = theFileVersion;
    qint32 count = 0;
    ar >> count;

    if (v >= 105)
        ar >> label.title >> label.author >> label.description;

    ProgressScope progress(progressFor ? progressFor(std::clamp(count, 0, INT_MAX - 4) + 4)
                                       : nullptr);
    label.printer = scratchPrinter();
    label.paper = scratchPaper(*label.printer);
    {
        ServiceRedirect redirect(*label.printer, *label.paper);
        label.printer->Serialize(ar);
        label.paper->Serialize(ar);
        label.formats.Serialize(ar);
        formats.merge(label.formats);
        if (v >= 110)
            label.variables.Serialize(ar);
    }
    // A label holding an embedded object must read to its last byte: an
    // object length that fits but is wrong shows only in what follows. Such
    // a label is refused as one whose object cannot be read here.
    const auto holdsObject = [&label] {
        return std::any_of(label.elements.begin(), label.elements.end(),
                           [](const CElement* e) { return e->GetType() == TypeOleObject; });
    };
    try {
        {
            ServiceRedirect redirect(*label.printer, *label.paper);
            label.elements.Serialize(ar);
            label.link.Serialize(ar);
        }

        // The layout values: a value outside its range keeps the reset value.
        label.dockingMode = theDockingMode;
        label.printViewMode = thePrintViewMode;
        label.showAllFields = theShowAllFields;
        qint32 value = 0;
        if (v >= 110) {
            ar >> value;
            if (value == 2 || value == 3)
                label.dockingMode = value;
        }
        if (v >= 300) {
            ar >> value;
            if (value == 0 || value == 1)
                label.printViewMode = value;
        }
        if (v >= 200) {
            ar >> value;
            label.showAllFields = value != 0 ? 1 : 0;
            platform::SerializeIntArray(ar, label.gridColumnWidths);
        }
        if (v >= 250) {
            label.pageLabels.Serialize(ar);
            label.pageLabelsRead = true;
        }
        if (holdsObject() && !ar.atEnd())
            throw EmbeddedObjectError("bytes after the last record of a label with an object");
    } catch (const EmbeddedObjectError&) {
        throw;
    } catch (const platform::ArchiveError& e) {
        if (holdsObject())
            throw EmbeddedObjectError(e.what());
        throw;
    }
}

} // namespace

// ---- the document -------------------------------------------------------

CSignData::CSignData() = default;
CSignData::~CSignData() = default;

void CSignData::SetPathName(const QString& path, bool addToRecentFiles)
{
    m_pathName =
        path.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (addToRecentFiles && AddToRecentFiles && !m_pathName.isEmpty())
        AddToRecentFiles(m_pathName);
}

int CSignData::SaveVersion()
{
    return theElementList.UsesNumericFormat() ? kNumericFormatVersion : kPlainVersion;
}

QString CSignData::ProposedFileName(const QString& title)
{
    QString name = title;
    const auto bad = std::find_if(name.cbegin(), name.cend(),
                                  [](QChar c) { return QStringView(u" #%;/\\").contains(c); });
    name.truncate(bad - name.cbegin());
    if (name.isEmpty())
        name = platform::StringTable::text(msg::kUntitled);
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    return name + QStringLiteral(".lab");
}

std::unique_ptr<ProgressSink> CSignData::makeProgress(int captionId, int upper) const
{
    if (ProgressFactory)
        return ProgressFactory(captionId, upper);
    if (defaultProgress())
        return defaultProgress()(captionId, upper, MainWindow);
    return nullptr;
}

CSignData::ProgressMaker CSignData::SetDefaultProgressFactory(ProgressMaker maker)
{
    return std::exchange(defaultProgress(), std::move(maker));
}

void CSignData::rowDone(platform::Archive& ar, int row)
{
    if (!RowStored)
        return;
    ar.Flush();
    RowStored(row);
}

void CSignData::DeleteContents()
{
    Title.clear();
    Author.clear();
    Description.clear();
    ResetLabelState();
    StoreColumnsToAdd.clear();
}

bool CSignData::OnNewDocument()
{
    DeleteContents();
    m_pathName.clear();
    SetModifiedFlag(false);
    theFileVersion = kNumericFormatVersion;
    return true;
}

// ---- reading and writing --------------------------------------------------

void CSignData::Serialize(platform::Archive& ar)
{
    theLabelFolder = folderOf(ar);
    if (ar.IsStoring())
        storeLabel(ar);
    else
        loadLabel(ar);
}

void CSignData::storeLabel(platform::Archive& ar)
{
    // Variables nothing takes data from are not kept; the progress count
    // then matches what is written.
    theVariableList.PurgeUnused();
    LabelObjects label{Title,
                       Author,
                       Description,
                       thePrinter,
                       thePaper,
                       thePriceFormatList,
                       theVariableList,
                       theElementList,
                       theDatabaseLink,
                       theDockingMode,
                       thePrintViewMode,
                       theShowAllFields,
                       theGridColumnWidths,
                       thePageLabels};
    storeObjects(
        ar, label, [this](int upper) { return makeProgress(msg::kSavingCaption, upper); },
        [this, &ar](int row) { rowDone(ar, row); });
}

void CSignData::loadLabel(platform::Archive& ar)
{
    // The window's wait for the link's data; it outlives the link read.
    const std::unique_ptr<StatementWait> wait = DataWait ? DataWait() : nullptr;
    LoadedLabel label;
    label.link.Wait = wait.get();
    OffsetGuard offsets;
    PriceFormatMerge formats;
    readLabel(ar, label, formats,
              [this](int upper) { return makeProgress(msg::kLoadingCaption, upper); });
    label.link.Wait = nullptr;
    const int v = theFileVersion;

    // The whole file was read: the label takes it over.
    Title = label.title;
    Author = label.author;
    Description = label.description;
    thePrinter.CopySettingsFrom(*label.printer);
    thePaper.CopyStocksFrom(*label.paper);
    offsets.commit();
    formats.commit();
    while (!label.variables.IsEmpty())
        theVariableList.Add(label.variables.Detach(label.variables.GetAt(0)));
    theElementList.AppendAll(label.elements);
    theDatabaseLink.Swap(label.link);
    theDockingMode = label.dockingMode;
    thePrintViewMode = label.printViewMode;
    theShowAllFields = label.showAllFields;
    theGridColumnWidths = std::move(label.gridColumnWidths);
    if (label.pageLabelsRead)
        thePageLabels.TakeSettings(label.pageLabels);

    // Old data-store labels keep their option lists in store columns; the
    // data-entry side adds them when the user works with the store.
    StoreColumnsToAdd.clear();
    if (v < 240 && theDatabaseLink.LinkType == LINK_DATA_STORE) {
        for (int i = 0; i < theVariableList.GetCount(); ++i)
            if (theVariableList.GetAt(i)->GetKind() == CVariable::kindOptionList)
                StoreColumnsToAdd << theVariableList.GetAt(i)->GetName();
    }
    theDataNodeMap.Rebuild();
    if (!formats.differing().isEmpty())
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kOwnPriceFormatsKept),
                                   {formats.differing().join(QStringLiteral("\n"))}),
            platform::MB_ICONINFORMATION);
}

bool CSignData::OnOpenDocument(const QString& path)
{
    if (m_loading)
        return false;
    theLoadStatus = 0;
    // Only a regular file: a named pipe or device in its place would block
    // the window or never end.
    LabelFile file(path);
    QString why;
    if (!platform::OpenRegularFile(&file, path, &why)) {
        // Nothing was reset: the label open before stays, shown whole as
        // after any failed load.
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kCannotOpen),
                                   {QDir::toNativeSeparators(path), why}),
            platform::MB_ICONERROR);
        if (ShowWholeLabel)
            ShowWholeLabel();
        return false;
    }
    DeleteContents();
    bool loaded = false;
    m_loading = true;
    const auto loadEnds = qScopeGuard([this] { m_loading = false; });
    try {
        platform::Archive ar(&file, platform::Archive::Load);
        Serialize(ar);
        loaded = true;
    } catch (const LoadAbandoned&) {
        // Reported already, or the user's own choice.
    } catch (const std::bad_alloc&) {
        platform::ShowMessage(msg::kInsufficientMemory);
    } catch (const EmbeddedObjectError&) {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kCannotOpen),
                                   {QDir::toNativeSeparators(path),
                                    platform::StringTable::text(msg::kObjectUnreadable)}),
            platform::MB_ICONERROR);
    } catch (const std::exception& e) {
        reportUnreadable(e);
    }
    if (!loaded) {
        // What was read is gone with the objects it was read into: a clean
        // new label, shown whole.
        OnNewDocument();
        if (ShowWholeLabel)
            ShowWholeLabel();
        return false;
    }
    SetPathName(path);
    SetModifiedFlag(false);
    // Every element measures itself before anything looks at the label: the
    // first Whole Label fit takes in elements that reach past the label.
    for (int i = 0; i < theElementList.GetCount(); ++i)
        theElementList.GetAt(i)->UpdateBounds(nullptr);
    // A label whose link, store or files could not all be restored is
    // repaired and offered for saving.
    if (RepairLabelAfterLoad(theElementList, [] { theDataNodeMap.Rebuild(); }))
        SetModifiedFlag(true);
    return true;
}

bool CSignData::OnSaveDocument(const QString& path)
{
    const int previousVersion = theFileVersion;
    platform::AtomicFile file(path);
    QString error;
    try {
        if (!file.Open()) {
            error = file.ErrorString();
        } else {
            {
                platform::Archive ar(&file, platform::Archive::Store);
                Serialize(ar);
                ar.Flush();
            }
            if (file.Commit()) {
                SetModifiedFlag(false);
                return true;
            }
            error = file.ErrorString();
        }
    } catch (const std::bad_alloc&) {
        error = platform::StringTable::text(msg::kInsufficientMemory);
    } catch (const std::exception& e) {
        error =
            !file.ErrorString().isEmpty() ? file.ErrorString() : QString::fromLocal8Bit(e.what());
    }
    // The temporary file goes; the file that was there stays as it was.
    file.Cancel();
    theFileVersion = previousVersion;
    platform::ShowMessageText(platform::FormatString(platform::StringTable::text(msg::kCannotSave),
                                                     {QDir::toNativeSeparators(path), error}),
                              platform::MB_ICONERROR);
    return false;
}

bool CSignData::DoSave(const QString& path, bool replace)
{
    if (theFileVersion != 0 && theFileVersion / 100 < 6) {
        const QString text = formatNumbers(platform::StringTable::text(msg::kOldVersionQuestion),
                                           {theFileVersion / 100, 6, 6});
        if (platform::ShowMessageText(text, platform::MB_ICONWARNING | platform::MB_YESNO) !=
            platform::IDYES)
            return false;
    }
    QString target = path;
    if (target.isEmpty()) {
        QString name = m_pathName;
        if (name.isEmpty() && replace)
            name = ProposedFileName(Title);
        // Without a window that can ask, there is no name to save under.
        target = SaveAsDialog ? SaveAsDialog(MainWindow, name) : QString();
        if (target.isEmpty())
            return false;
        QString folder = QFileInfo(target).absolutePath();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        theLastTemplatePath = folder;
    }
    {
        platform::WaitCursor wait;
        if (!OnSaveDocument(target))
            return false;
    }
    if (replace)
        SetPathName(target);
    return true;
}

bool CSignData::ExportAsText(const QString& path)
{
    TemplateWriter out;
    WriteTemplateStart(out, Title, Author, Description);
    thePrinter.WriteTemplate(out);
    thePaper.WriteTemplate(out);
    theElementList.WriteTemplate(out);
    theVariableList.WriteTemplate(out);
    theDatabaseLink.WriteTemplate(out);
    thePageLabels.WriteTemplate(out);
    WriteTemplateEnd(out);
    if (out.save(path))
        return true;
    platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kCannotExport),
                               {QDir::toNativeSeparators(path)}),
        platform::MB_ICONERROR);
    return false;
}

// ---- the zip export's label copies ---------------------------------------

struct CLabelCopy::Impl
{
    LoadedLabel label;
};

CLabelCopy::CLabelCopy() = default;
CLabelCopy::~CLabelCopy() = default;

namespace {

// The label-wide values reading or writing a label file sets, put back when
// the copy is done with them.
class LabelValuesGuard
{
public:
    LabelValuesGuard()
        : m_version(theFileVersion), m_status(theLoadStatus), m_folder(theLabelFolder)
    {
    }
    ~LabelValuesGuard()
    {
        theFileVersion = m_version;
        theLoadStatus = m_status;
        theLabelFolder = m_folder;
    }
    LabelValuesGuard(const LabelValuesGuard&) = delete;
    LabelValuesGuard& operator=(const LabelValuesGuard&) = delete;

private:
    int m_version;
    int m_status;
    QString m_folder;
};

} // namespace

bool CLabelCopy::Read(const QString& path)
{
    d.reset();
    m_path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    LabelFile file(path);
    QString why;
    if (!platform::OpenRegularFile(&file, path, &why)) {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kCannotOpen),
                                   {QDir::toNativeSeparators(path), why}),
            platform::MB_ICONERROR);
        return false;
    }
    LabelValuesGuard values;
    OffsetGuard offsets;
    // The label's price formats are looked up by name; they leave the
    // program's list again once the file is read.
    PriceFormatMerge formats;
    auto impl = std::make_unique<Impl>();
    try {
        platform::Archive ar(&file, platform::Archive::Load);
        theLabelFolder = folderOf(ar);
        theLoadStatus = 0;
        readLabel(ar, impl->label, formats, {});
        // The copy is the label as opening it gives it: a link that could
        // not be re-created leaves no element reading from it.
        RepairLabelAfterLoad(impl->label.elements);
    } catch (const LoadAbandoned&) {
        return false;
    } catch (const std::bad_alloc&) {
        platform::ShowMessage(msg::kInsufficientMemory);
        return false;
    } catch (const std::exception& e) {
        reportUnreadable(e);
        return false;
    }
    d = std::move(impl);
    return true;
}

namespace {

QStringList picturesOf(const CElementList& elements)
{
    QStringList files;
    for (const CElement* e : elements)
        if (const auto* linked = dynamic_cast<const CLinkedFiles*>(e))
            for (const QString& f : linked->GetLinkedFiles())
                if (!f.isEmpty())
                    files << f;
    return files;
}

QString backgroundOf(const CPaper* paper)
{
    if (!paper || !paper->CurrentStock())
        return QString();
    return paper->CurrentStock()->BackgroundImage;
}

QString databaseFileOf(const CDatabaseLink& link)
{
    // A connection string names no file.
    if (link.LinkType == LINK_NONE || link.FileTypeId() == DBFILE_OLEDB)
        return QString();
    return link.Path;
}

} // namespace

QStringList CLabelCopy::GetPictures() const
{
    return d ? picturesOf(d->label.elements) : QStringList();
}

QString CLabelCopy::GetBackground() const
{
    return d ? backgroundOf(d->label.paper.get()) : QString();
}

QString CLabelCopy::GetDatabaseFile() const
{
    return d ? databaseFileOf(d->label.link) : QString();
}

LabelFiles CLabelCopy::GetFiles() const
{
    LabelFiles files;
    if (!d)
        return files;
    files.pictures = picturesOf(d->label.elements);
    files.background = backgroundOf(d->label.paper.get());
    files.database = databaseFileOf(d->label.link);
    files.databaseType = d->label.link.FileTypeId();
    return files;
}

LabelFiles OpenLabelFiles()
{
    LabelFiles files;
    files.pictures = picturesOf(theElementList);
    files.background = backgroundOf(&thePaper);
    files.database = databaseFileOf(theDatabaseLink);
    files.databaseType = theDatabaseLink.FileTypeId();
    return files;
}

bool CLabelCopy::Write(QByteArray* bytes, const QString& folder,
                       const QHash<QString, QString>& names, QString* error) const
{
    if (!d) {
        if (error)
            *error = QCoreApplication::translate("CSignData", "no label was read");
        return false;
    }
    LoadedLabel& label = d->label;
    LabelValuesGuard values;
    const QString pictureFolder = theZipPictureFolder;
    const QString databaseFolder = theZipDatabaseFolder;
    const bool linkFlag = CDatabaseLink::ZipExportActive;
    theZipPictureFolder = folder;
    theZipDatabaseFolder = folder;
    CDatabaseLink::ZipExportActive = true;
    label.paper->ZipExportActive = true;
    CLinkedFiles::ZipExportActive = true;
    zip_names::SetEntryNames(&names);
    bool ok = false;
    QBuffer buffer(bytes);
    try {
        buffer.open(QIODevice::WriteOnly);
        ServiceRedirect redirect(*label.printer, *label.paper);
        platform::Archive ar(&buffer, platform::Archive::Store);
        theLabelFolder = QString();
        LabelObjects objects{label.title,
                             label.author,
                             label.description,
                             *label.printer,
                             *label.paper,
                             label.formats,
                             label.variables,
                             label.elements,
                             label.link,
                             label.dockingMode,
                             label.printViewMode,
                             label.showAllFields,
                             label.gridColumnWidths,
                             label.pageLabels};
        storeObjects(ar, objects, {}, [](int) {});
        ar.Flush();
        ok = true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
    }
    // Whatever happened, the flags and names are put back.
    zip_names::SetEntryNames(nullptr);
    label.paper->ZipExportActive = false;
    CLinkedFiles::ZipExportActive = false;
    CDatabaseLink::ZipExportActive = linkFlag;
    theZipPictureFolder = pictureFolder;
    theZipDatabaseFolder = databaseFolder;
    return ok;
}

void InitialiseLabelModel()
{
    // One registration per library; each registers the same things again on
    // a second call.
    RegisterModelElementClasses();
    RegisterTextElementClasses();
    RegisterBarcodeElementClasses();
    RegisterMatrixElementClasses();
    RegisterVariableClasses();
    RegisterDatabaseClasses();
    RegisterPrintingClasses();
    InstallVariableGraph(OpenLabelVariables());
}
