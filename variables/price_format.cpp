/*
 * Keeps the price formats in a map by name and moves them between memory, the user's .pff file,
 * the label file and the template export. Both binary forms go through WriteRecord and ReadRecord,
 * so a change to one must be matched in the other, and the version handed to ReadRecord decides
 * which flags are read. The built-in format sits in the same map but is left out of what is
 * written, which is why loops test against m_standard. Load belongs before Save: without it Save
 * would replace or delete a file whose formats were not read in.
 */
#include "price_format.h"

#include "model/element_list.h"
#include "model/globals.h"
#include "model/progress_sink.h"
#include "model/template_writer.h"
#include "platform/atomic_file.h"
#include "platform/data_locations.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/no_memory.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <new>

namespace {

// The smallest record: five one-byte empty strings and a name and a digit
// separator of one length byte each, five doubles and five int32.
constexpr qint64 kMinRecordBytes = 7 + 5 * 8 + 5 * 4;

QString ratio(double size)
{
    return QString::number(WholePercent(size));
}

} // namespace

int WholePercent(double size)
{
    // A size no format could hold (from a damaged file) shows as 0.
    const double r = std::floor(size * 100.0 + 1e-6);
    // Converting a NaN, an infinity or a value outside the range of int is undefined, so these are
    // caught while r is still a double; 1e9 fits a 32-bit int.
    if (!std::isfinite(r) || std::fabs(r) > 1e9)
        return 0;
    return int(r);
}

// Defined ahead of thePriceFormatList because the statics of one source file are constructed in
// order of definition, and the list's constructor already uses this name through
// MakeStandardFormat.
const QString CPriceFormatList::StandardName = QStringLiteral("Standard Format");

CPriceFormatList thePriceFormatList;

// Parts 1, 3 and 4 keep an empty text. For the global list this runs before main, so a default
// locale set later does not reach its built-in format.
tagPRICEFORMAT CPriceFormatList::MakeStandardFormat()
{
    const QLocale locale;
    tagPRICEFORMAT f;
    f.name = StandardName;
    f.partText[0] = locale.currencySymbol(QLocale::CurrencySymbol);
    f.partText[2] = locale.decimalPoint();
    f.digitSeparator = locale.groupSeparator();
    for (int p = 0; p < tagPRICEFORMAT::PartCount; ++p) {
        f.partSize[p] = 1.0;
        f.partAlignment[p] = AlignBaseline;
    }
    f.secondaryAlwaysShow = 0;
    f.secondaryNeverShow = 0;
    // The symbol follows the amount when the locale writes it after the digits.
    const QString sample = locale.toCurrencyString(1.0);
    // An empty symbol counts as not found. With "$1.00" the symbol is at 0 and the digit at 1,
    // which gives 0; with "1.00 €" they are at 5 and 0, which gives 1. If either is missing from
    // the sample, the flag stays 0.
    const qsizetype symbolAt = f.partText[0].isEmpty() ? -1 : sample.indexOf(f.partText[0]);
    const qsizetype digitAt = sample.indexOf(locale.toString(1));
    f.symbolSuffix = (symbolAt >= 0 && digitAt >= 0 && symbolAt > digitAt) ? 1 : 0;
    f.primaryAlwaysShow = 1;
    f.secondaryShowZero = 1;
    return f;
}

QString CPriceFormatList::DefaultFilePath()
{
    return platform::DataLocations::userFile(QStringLiteral("Tavelle.pff"));
}

CPriceFormatList::CPriceFormatList()
{
    // Add tests for the reserved name through m_standard, which is still null here, so this one
    // call may store the built-in format. The block below runs only when Add returned nullptr;
    // NewFormat and SelectFormat dereference m_standard without a test.
    m_standard = Add(MakeStandardFormat());
    if (!m_standard) {
        // Add refuses the reserved name; the standard format goes in directly.
        auto standard = std::make_unique<tagPRICEFORMAT>(MakeStandardFormat());
        m_standard = standard.get();
        m_formats[StandardName] = std::move(standard);
    }
}

CPriceFormatList::~CPriceFormatList() = default;

// Replacing an entry destroys the old record, so pointers to it from an earlier Add or Find
// dangle. The copy is made first, which lets format itself be the record that is replaced.
tagPRICEFORMAT* CPriceFormatList::Add(const tagPRICEFORMAT& format)
{
    if (format.name.isEmpty())
        return nullptr;
    // The built-in format cannot be replaced: callers hold on to it.
    if (m_standard && format.name == m_standard->name)
        return nullptr;
    tagPRICEFORMAT* record = nullptr;
    platform::tryRun([&] {
        auto copy = std::make_unique<tagPRICEFORMAT>(format);
        record = copy.get();
        m_formats[format.name] = std::move(copy);
    });
    if (record)
        m_changed = true;
    return record;
}

tagPRICEFORMAT* CPriceFormatList::Find(const QString& name) const
{
    const auto it = m_formats.find(name);
    return it == m_formats.end() ? nullptr : it->second.get();
}

// Goes by the name, not the address: a copy of a format removes the list's own record of that
// name, and pointers to that record dangle afterwards. The second test against m_standard catches
// a copy that carries the built-in name.
bool CPriceFormatList::RemoveFormat(const tagPRICEFORMAT* format)
{
    if (!format || format == m_standard)
        return false;
    const auto it = m_formats.find(format->name);
    if (it == m_formats.end() || it->second.get() == m_standard)
        return false;
    m_formats.erase(it);
    m_changed = true;
    return true;
}

QStringList CPriceFormatList::Names(bool withStandard) const
{
    QStringList names;
    // The map compares names by character code, so capitals come before small letters: "Zloty"
    // precedes "euro".
    for (const auto& [name, format] : m_formats)
        if (withStandard || format.get() != m_standard)
            names << name;
    return names;
}

// ---- records ------------------------------------------------------------

void CPriceFormatList::WriteRecord(platform::Archive& ar, const tagPRICEFORMAT& f)
{
    // The flags go last, in ascending order of the versions ReadRecord tests. All five are
    // written, so the file around the record must carry a version of 400 or more to be read back
    // in step.
    ar.WriteString(f.name);
    for (int p = 0; p < tagPRICEFORMAT::PartCount; ++p) {
        ar.WriteString(f.partText[p]);
        ar << f.partSize[p] << f.partAlignment[p];
    }
    ar.WriteString(f.digitSeparator);
    ar << f.secondaryAlwaysShow << f.secondaryNeverShow << f.symbolSuffix << f.primaryAlwaysShow
       << f.secondaryShowZero;
}

tagPRICEFORMAT CPriceFormatList::ReadRecord(platform::Archive& ar, int version)
{
    tagPRICEFORMAT f;
    f.name = ar.ReadString();
    for (int p = 0; p < tagPRICEFORMAT::PartCount; ++p) {
        f.partText[p] = ar.ReadString();
        ar >> f.partSize[p] >> f.partAlignment[p];
    }
    f.digitSeparator = ar.ReadString();
    // These values stand for flags the version does not hold: version 250 has the first three and
    // leaves primaryAlwaysShow and secondaryShowZero at 1. Reading a flag too many would take
    // bytes of the next record and shift all that follows.
    f.secondaryAlwaysShow = 0;
    f.secondaryNeverShow = 0;
    f.symbolSuffix = 0;
    f.primaryAlwaysShow = 1;
    f.secondaryShowZero = 1;
    if (version >= 104)
        ar >> f.secondaryAlwaysShow;
    if (version >= 230)
        ar >> f.secondaryNeverShow;
    if (version >= 250)
        ar >> f.symbolSuffix;
    if (version > 263)
        ar >> f.primaryAlwaysShow;
    if (version >= 400)
        ar >> f.secondaryShowZero;
    return f;
}

void CPriceFormatList::checkCount(platform::Archive& ar, qint32 count)
{
    // The minimum of 67 bytes counts the five alignments but no flags, so it holds for old
    // versions too. With 670 bytes left, a count of 10 passes and 11 throws. A negative bytesLeft
    // skips the size test, and only a negative count is refused.
    const qint64 left = ar.bytesLeft();
    if (count < 0 || (left >= 0 && count > left / kMinRecordBytes))
        throw platform::ArchiveError(platform::ArchiveError::BadCount,
                                     "price format count larger than the file");
}

// ---- the .pff file ------------------------------------------------------

void CPriceFormatList::Load(const QString& path)
{
    // Formats already in the list stay, except that a record of the same name replaces the one
    // there. m_changed is cleared last because Add sets it for each record read.
    m_filePath = path.isEmpty() ? DefaultFilePath() : path;
    m_loadFailed = false;
    m_damageReported = false;
    readFile();
    m_changed = false;
}

void CPriceFormatList::readFile()
{
    QFile file(m_filePath);
    // A missing file leaves m_loadFailed false, so a later Save may create it.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Not readable now: nothing to report, but not to be replaced either.
        m_loadFailed = true;
        return;
    }
    try {
        platform::Archive ar(&file, platform::Archive::Load);
        qint32 version = 0;
        qint32 count = 0;
        ar >> version >> count;
        checkCount(ar, count);
        for (qint32 i = 0; i < count; ++i) {
            const tagPRICEFORMAT f = ReadRecord(ar, version);
            // A record without a name is damage: the rest is not trusted.
            if (f.name.isEmpty()) {
                m_loadFailed = true;
                return;
            }
            // A stray record under the built-in name is passed over.
            if (f.name == StandardName)
                continue;
            if (!Add(f)) {
                m_loadFailed = true;
                return;
            }
        }
    } catch (const platform::ArchiveError&) {
        m_loadFailed = true;
        platform::ShowMessage(msg::kUnexpectedFileFormat, platform::MB_ICONERROR);
    }
}

bool CPriceFormatList::Save()
{
    if (m_filePath.isEmpty())
        m_filePath = DefaultFilePath();
    // After a failed load the result is true only when the formats went into a new file. Nothing
    // is asked when no format was added or removed.
    if (m_loadFailed)
        return m_changed && !m_damageReported && offerNewFile();
    // The built-in format counts as one, so a count of 1 means there are no user formats. If the
    // file is absent as well, there is nothing to do.
    if (GetCount() <= 1) {
        if (QFileInfo::exists(m_filePath))
            return QFile::remove(m_filePath);
        return true;
    }
    return writeFile(m_filePath);
}

bool CPriceFormatList::offerNewFile()
{
    // Set before the question, so that a No, a cancelled dialog or a failed write also keeps later
    // Saves from asking, until Load clears it.
    m_damageReported = true;
    const int answer = platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kPriceFileNotRead),
                               {QDir::toNativeSeparators(m_filePath)}),
        platform::MB_YESNO | platform::MB_ICONWARNING);
    if (answer != platform::IDYES || !m_saveAsDialog)
        return false;
    const QFileInfo damaged(m_filePath);
    // Tavelle.pff, for example, gives "Tavelle (new).pff" in the same folder.
    const QString proposed =
        damaged.absoluteDir().filePath(damaged.completeBaseName() + QStringLiteral(" (new).pff"));
    const QString target = m_saveAsDialog(proposed);
    // The unread file itself is never the target.
    if (target.isEmpty() || QFileInfo(target).absoluteFilePath() == damaged.absoluteFilePath())
        return false;
    return writeFile(target);
}

QByteArray CPriceFormatList::FileImage(QString* error) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    try {
        platform::Archive ar(&buffer, platform::Archive::Store);
        // The count leaves out the built-in format and must agree with the test in the loop, since
        // readFile reads exactly that many records. The map's order gives equal lists equal bytes,
        // which a comparison of two images depends on.
        ar << FileVersion << qint32(GetCount() - 1);
        for (const auto& [name, format] : m_formats)
            if (format.get() != m_standard)
                WriteRecord(ar, *format);
        ar.Flush();
    } catch (const platform::ArchiveError& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return {};
    }
    return bytes;
}

bool CPriceFormatList::writeFile(const QString& path)
{
    QString error;
    const QByteArray bytes = FileImage(&error);
    // FileImage sets error only on failure, so an empty string means the image is complete. The
    // file on disk is not touched before that.
    if (error.isEmpty() && platform::WriteFileAtomically(path, bytes, &error))
        return true;
    platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kPriceFormatsNotSaved),
                               {QDir::toNativeSeparators(path), error}),
        platform::MB_ICONWARNING);
    return false;
}

// ---- the label file -----------------------------------------------------

void CPriceFormatList::Serialize(platform::Archive& ar)
{
    if (ar.IsStoring()) {
        // The count precedes the records in the file, so the formats in use are gathered first.
        std::vector<const tagPRICEFORMAT*> used;
        for (const auto& [name, format] : m_formats)
            if (format.get() != m_standard && theElementList.IsPriceFormatUsed(name))
                used.push_back(format.get());
        ar << qint32(used.size());
        for (const tagPRICEFORMAT* f : used)
            WriteRecord(ar, *f);
    } else {
        qint32 count = 0;
        ar >> count;
        checkCount(ar, count);
        for (qint32 i = 0; i < count; ++i) {
            // The layout follows the label file's version, not the one stored in the .pff file. A
            // record under the built-in name is found and skipped, and one without a name is
            // refused by Add. A format added here is from then on part of FileImage like the
            // user's own.
            const tagPRICEFORMAT f = ReadRecord(ar, theFileVersion);
            // The user's own format of a name wins over the label's copy.
            if (!Find(f.name))
                Add(f);
        }
    }
    if (theProgressDialog)
        theProgressDialog->StepIt();
}

// ---- the template -------------------------------------------------------

void CPriceFormatList::WriteTemplate(TemplateWriter& out, const tagPRICEFORMAT& f) const
{
    const auto n = [](qint32 v) { return QString::number(v); };
    out << "    <format>\n\n";
    // All values go into one arg call, which fills the markers in a single pass, so a symbol that
    // contains "%2" is left as it is. Chained calls would replace it.
    out << QStringLiteral("        <primary-symbol symbol=\"%1\" ratio=\"%2\" alignment=\"%3\" "
                          "suffix=\"%4\" always-show=\"%5\"/>\n")
               .arg(EscapeXmlText(f.partText[0]), ratio(f.partSize[0]), n(f.partAlignment[0]),
                    n(f.symbolSuffix), n(f.primaryAlwaysShow));
    out << QStringLiteral("        <digit-separator=\"%1\">\n")
               .arg(EscapeXmlText(f.digitSeparator));
    out << QStringLiteral("        <decimal-separator=\"%1\">\n").arg(EscapeXmlText(f.partText[2]));
    // The sizes and alignments of the primary amount and of the decimal separator are not
    // exported.
    out << QStringLiteral("        <secondary-amount ratio=\"%1\" alignment=\"%2\" "
                          "never-show=\"%3\" always-show=\"%4\"/>\n")
               .arg(ratio(f.partSize[3]), n(f.partAlignment[3]), n(f.secondaryNeverShow),
                    n(f.secondaryAlwaysShow));
    out << QStringLiteral(
               "        <secondary-symbol symbol=\"%1\" ratio=\"%2\" alignment=\"%3\"/>\n")
               .arg(EscapeXmlText(f.partText[4]), ratio(f.partSize[4]), n(f.partAlignment[4]));
    out << "\n    </format>\n\n";
}
