/*
 * Keeps the program's barcode sizes: a compiled-in table first, then custom styles from the style
 * file and from labels. Files and labels share one seven-field record, and Check decides which of
 * the records read may join the list. m_fileStyles is the state last loaded or saved; IsModified
 * and SaveCustomStyles compare the list with it to find this program's own changes. A save does
 * not simply overwrite: it reads the file again under a lock and merges. Saving without a path
 * needs an earlier load or save that set m_filePath.
 */
#include "barcode/barcode_style.h"

#include "model/template_writer.h"
#include "platform/archive.h"
#include "platform/locked_store.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>
#include <new>

// Its constructor reads kBuiltIns, which stands further down. That works because the table has
// constant initialisers and so is ready before dynamic initialisation; an entry computed at run
// time would break this.
CBarcodeStyleList theBarcodeStyleList;

namespace {

// How long a save waits for the other label program to finish its own.
constexpr int kLockWaitMs = 10000;

struct BuiltIn
{
    qint32 family;
    const char* name;
    const char* description;
    double xDimension; // inches
    // 300 means 3:1 and 250 means 2.5:1. Rows outside family 1 carry 300 too, but Check ignores it
    // there.
    qint32 ratio;
    double printGain; // inches
};

// 1.7 mil, within the 10 mil that MaxPrintGain allows.
constexpr double kGain = 0.0017;

// The built-in styles in list order.
const BuiltIn kBuiltIns[] = {
    {1, "Standard", "15 mil X Dimension, Nominal 3:1 ratio (ideal for use on laser printers)",
     0.015, 300, kGain},
    {1, "High density", "7.5 mil X Dimension, Nominal 3:1 ratio", 0.0075, 300, kGain},
    {1, "Low density", "20 mil X Dimension, Nominal 3:1 ratio", 0.02, 300, kGain},
    {1, "2:1 Low density", "15 mil X Dimension, Nominal 2:1 ratio", 0.015, 200, kGain},
    {1, "AIAG / Odette", "13.3 mil X Dimension, Nominal 3:1 ratio", 1.0 / 75.0, 300, kGain},
    {1, "ITF-14 62.5%", "0.64mm nominal element width, 2.5:1 ratio", 0.0250984, 250, kGain},
    {1, "ITF-14 70%", "0.71mm nominal element width, 2.5:1 ratio", 0.0281102, 250, kGain},
    {1, "ITF-14 80%", "0.81mm nominal element width, 2.5:1 ratio", 0.0321259, 250, kGain},
    // This one alone widens spaces by nothing.
    {1, "ITF-14 90%", "0.91mm nominal element width, 2.5:1 ratio", 0.0361417, 250, 0},
    {1, "ITF-14 100%", "1.02mm nominal element width, 2.5:1 ratio", 0.0401574, 250, kGain},
    {1, "ITF-14 110%", "1.12mm nominal element width, 2.5:1 ratio", 0.0441732, 250, kGain},
    {1, "ITF-14 120%", "1.22mm nominal element width, 2.5:1 ratio", 0.0481889, 250, kGain},
    {3, "EAN 100%", "Nominal 100%", 0.01299, 300, 0},
    {3, "EAN 80%", "Nominal 80%", 0.01039, 300, 0},
    {3, "EAN 120%", "Nominal 120%", 0.01559, 300, 0},
    {3, "EAN 150%", "Nominal 150%", 0.01949, 300, 0},
    {3, "EAN 175%", "Nominal 175%", 0.02274, 300, 0},
    {3, "EAN 200%", "Nominal 200%", 0.02598, 300, 0},
    {2, "Standard", "13 mil X Dimension (standard for Code128)", 1.0 / 75.0, 300, 0},
    {2, "High density", "7.5 mil X Dimension", 0.0075, 300, 0},
    {2, "Low density", "20 mil X Dimension", 0.02, 300, 0},
    {2, "EAN-128 25%", "0.25mm nominal bar width", 0.00635, 300, 0},
    {2, "EAN-128 40%", "0.4mm nominal bar width", 0.01016, 300, 0},
    {2, "EAN-128 50%", "0.5mm nominal bar width", 0.0127, 300, 0},
    {2, "EAN-128 60%", "0.6mm nominal bar width", 0.01524, 300, 0},
    {2, "EAN-128 80%", "0.8mm nominal bar width", 0.02032, 300, 0},
    {2, "EAN-128 100%", "1mm nominal bar width", 0.0254, 300, 0},
    {2, "EAN-128 120%", "1.2mm nominal bar width", 0.03048, 300, 0},
    {0, "Standard", "Dimensions are set by the symbology standard", 0.03048, 300, 0},
};

bool sameBits(float a, float b)
{
    // Unlike ==, this finds a NaN equal to the same NaN and tells 0.0 from -0.0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A line on stderr (through Qt's message handler).
void note(const QString& text)
{
    // The text goes in as an argument, not as the format, since style names such as "EAN 80%"
    // contain percent signs.
    qWarning("%s", qPrintable(text));
}

// The first record of records with style's name and family; -1 when none.
int indexOf(const std::vector<tagBARCODESTYLE>& records, const tagBARCODESTYLE& style)
{
    // Takes the first match, as CBarcodeStyleList::Find does, but without its fallback to another
    // style of the family.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].family == style.family && records[i].name == style.name)
            return int(i);
    return -1;
}

} // namespace

// Stricter than the identity by name and family: a record with the same name and family that fails
// this test has been edited.
bool tagBARCODESTYLE::operator==(const tagBARCODESTYLE& other) const
{
    // Floats compare by their bits, so the same bytes count as the same value.
    return name == other.name && description == other.description && family == other.family &&
           sameBits(xDimension, other.xDimension) && ratio == other.ratio &&
           sameBits(printGain, other.printGain) && custom == other.custom;
}

// ---- the list -------------------------------------------------------------

CBarcodeStyleList::CBarcodeStyleList()
{
    m_styles.reserve(std::size(kBuiltIns));
    for (const BuiltIn& b : kBuiltIns) {
        // Each record is a separate heap object. When the vector grows it moves the pointers
        // alone, so addresses handed out by GetAt, Add and Find stay valid.
        auto style = std::make_unique<tagBARCODESTYLE>();
        style->name = QString::fromUtf8(b.name);
        style->description = QString::fromUtf8(b.description);
        style->family = b.family;
        style->xDimension = float(b.xDimension);
        style->ratio = b.ratio;
        style->printGain = float(b.printGain);
        // Keeps the built-in styles out of the style file, as SaveCustomStyles collects flagged
        // records.
        style->custom = 0;
        m_styles.push_back(std::move(style));
    }
}

CBarcodeStyleList::~CBarcodeStyleList() = default;

tagBARCODESTYLE* CBarcodeStyleList::GetAt(int index) const
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    return index >= 0 && index < GetSize() ? m_styles[size_t(index)].get() : nullptr;
}

tagBARCODESTYLE* CBarcodeStyleList::Add(const tagBARCODESTYLE& style)
{
    // ReadStyleFile stops at an empty name, so such a style, once saved, would cut off the records
    // after it. Sizes and duplicate names are not examined here; callers do that first where it
    // matters.
    if (style.name.isEmpty())
        return nullptr;
    try {
        m_styles.push_back(std::make_unique<tagBARCODESTYLE>(style));
    } catch (const std::bad_alloc&) {
        platform::ShowMessage(msg::kInsufficientMemory, platform::MB_ICONERROR);
        return nullptr;
    }
    return m_styles.back().get();
}

// The result may bear another name. With the built-in list, an unknown name in family 1 yields
// "Standard" at 15 mil, and so does "standard" in lower case. A caller that needs to know whether
// the name exists must compare the returned name.
tagBARCODESTYLE* CBarcodeStyleList::Find(const QString& name, int family) const
{
    tagBARCODESTYLE* first = nullptr;
    for (const auto& style : m_styles) {
        if (style->family != family)
            continue;
        if (style->name == name)
            return style.get();
        if (!first)
            first = style.get();
    }
    return first;
}

QStringList CBarcodeStyleList::Names(int family) const
{
    // Positions count within the family and are not indexes for GetAt: the "Standard" of family 2
    // is 0 here but 18 in the list.
    QStringList names;
    for (const auto& style : m_styles)
        if (style->family == family)
            names << style->name;
    return names;
}

// Reports the first fault found, in the order x-dimension, gain, ratio. The upper limits are
// inclusive and are floats like the fields: 100 mil typed in the dialog becomes 0.1f and passes,
// whereas a comparison with the double 0.1 would refuse it, because 0.1f is slightly larger.
CBarcodeStyleList::Fault CBarcodeStyleList::Check(const tagBARCODESTYLE& style)
{
    // The negated comparisons also refuse NaN.
    if (!std::isfinite(style.xDimension) || !(style.xDimension > 0) ||
        !(style.xDimension <= MaxXDimension))
        return Fault::XDimension;
    if (!std::isfinite(style.printGain) || !(style.printGain >= 0) ||
        !(style.printGain <= MaxPrintGain))
        return Fault::PrintGain;
    if (style.family == FamilyTwoWidth && (style.ratio < MinRatio || style.ratio > MaxRatio))
        return Fault::Ratio;
    return Fault::None;
}

// ---- records ------------------------------------------------------------------

void CBarcodeStyleList::WriteRecord(platform::Archive& ar, const tagBARCODESTYLE& style)
{
    // This order is the format of both labels and the style file, and ReadRecord must mirror it.
    // As the format number is not evaluated on reading, a moved or added field would make existing
    // files be misread.
    ar << style.name << style.description << style.family << style.xDimension << style.ratio
       << style.printGain << style.custom;
}

tagBARCODESTYLE CBarcodeStyleList::ReadRecord(platform::Archive& ar)
{
    tagBARCODESTYLE style;
    ar >> style.name >> style.description >> style.family >> style.xDimension >> style.ratio >>
        style.printGain >> style.custom;
    return style;
}

tagBARCODESTYLE* CBarcodeStyleList::SerializeStyle(platform::Archive& ar, tagBARCODESTYLE& style)
{
    if (ar.IsStoring()) {
        WriteRecord(ar, style);
        return nullptr;
    }
    // The caller's record takes the stored values even when they are refused below. The returned
    // pointer can therefore differ from it: a label's "Standard" of family 1 with other sizes
    // fills style, but the list's own "Standard" is returned.
    style = ReadRecord(ar);
    // A style met in a label joins the list (and so the user's style file)
    // only when its values are usable and its family lacks the name; else
    // the list's style of that name, or the family's first, is used.
    if (Check(style) == Fault::None) {
        // Find may have fallen back to the family's first style, hence the comparison of names. An
        // added style keeps its stored custom flag, which decides whether the next save includes
        // it.
        const tagBARCODESTYLE* known = Find(style.name, style.family);
        if (!known || known->name != style.name)
            Add(style);
    }
    return Find(style.name, style.family);
}

void CBarcodeStyleList::WriteStyleTemplate(TemplateWriter& out, const tagBARCODESTYLE& style)
{
    // The products in single precision, as the sizes are held.
    const float xMil = style.xDimension * 1000.0f;
    const float gainMil = style.printGain * 1000.0f;
    // QString::number uses a decimal point whatever the user's locale is. The AIAG width of 1/75
    // inch comes out as 13.33.
    out << QStringLiteral("    <x-dimension units=\"mil\" value=\"%1\"/>\n")
               .arg(QString::number(double(xMil), 'f', 2));
    out << QStringLiteral("    <ratio=\"%1:1\"/>\n")
               .arg(QString::number(double(style.ratio) / 100.0, 'f', 2));
    out << QStringLiteral("    <print-gain=\"mil\" value=\"%1\"/>\n")
               .arg(QString::number(double(gainMil), 'f', 2));
}

// ---- the style file -------------------------------------------------------

bool CBarcodeStyleList::ReadStyleFile(QIODevice* device, std::vector<tagBARCODESTYLE>& records)
{
    platform::Archive ar(device, platform::Archive::Load);
    qint32 format = 0;
    qint32 count = 0;
    // Any format number is read all the same.
    ar >> format >> count;
    if (count < 0)
        throw platform::ArchiveError(platform::ArchiveError::BadCount, "negative style count");
    // Nothing is reserved by the count: a count larger than the file ends
    // at its end like a short file.
    for (qint32 i = 0; i < count; ++i) {
        tagBARCODESTYLE style = ReadRecord(ar);
        // Ends the reading without an exception, so LoadCustomStyles reports failure but shows no
        // message box. Records before this one stay in the caller's vector.
        if (style.name.isEmpty())
            return false;
        records.push_back(std::move(style));
    }
    return true;
}

void CBarcodeStyleList::WriteStyleFile(QIODevice* device,
                                       const std::vector<tagBARCODESTYLE>& records)
{
    platform::Archive ar(device, platform::Archive::Store);
    ar << FileFormat << qint32(records.size());
    for (const tagBARCODESTYLE& style : records)
        WriteRecord(ar, style);
    ar.Flush();
}

bool CBarcodeStyleList::LoadCustomStyles(const QString& path)
{
    // Remembered even if the file is missing, so that a later save can create it there. Nothing is
    // taken out of m_styles and Add accepts duplicates, so this is meant to be called once per
    // list.
    m_filePath = path;
    m_loadFailed = false;
    m_fileStyles.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable now: the list keeps the built-ins, the file its styles.
        m_loadFailed = true;
        return false;
    }
    std::vector<tagBARCODESTYLE> records;
    bool whole = false;
    try {
        // If this throws, whole stays false while records keeps what was read so far; those styles
        // are still added below.
        whole = ReadStyleFile(&file, records);
    } catch (const platform::ArchiveError&) {
        platform::ShowMessage(msg::kUnexpectedFileFormat, platform::MB_ICONERROR);
    }
    for (const tagBARCODESTYLE& style : records) {
        // An unusable record does not count as damage: whole is left alone, so saving remains
        // allowed.
        if (Check(style) != Fault::None) {
            note(QStringLiteral("barcode style \"%1\" in %2 has unusable sizes; it is skipped")
                     .arg(style.name, QDir::toNativeSeparators(path)));
            continue;
        }
        // The name is not empty here, so this means memory ran out. Marking the load as incomplete
        // keeps a later save from replacing the file with a shortened list.
        if (!Add(style)) {
            whole = false;
            break;
        }
        m_fileStyles.push_back(style);
    }
    m_loadFailed = !whole;
    return whole;
}

bool CBarcodeStyleList::IsModified() const
{
    size_t custom = 0;
    for (const auto& style : m_styles) {
        if (!style->custom)
            continue;
        ++custom;
        // No match means a new style; a match that differs in some field means an edited one.
        const int loaded = indexOf(m_fileStyles, *style);
        if (loaded < 0 || !(m_fileStyles[size_t(loaded)] == *style))
            return true;
    }
    // Catches removal, which the loop cannot see: with three styles loaded and two unchanged ones
    // left, no record differs but 2 is not 3.
    return custom != m_fileStyles.size();
}

bool CBarcodeStyleList::SaveCustomStyles(const QString& path)
{
    const QString target = path.isEmpty() ? m_filePath : path;
    if (target.isEmpty())
        return false;
    // Guards the damaged file alone; saving under a different path is still possible. The note is
    // given once, however often a save is tried.
    if (m_loadFailed && (path.isEmpty() || path == m_filePath)) {
        // Writing now would keep only the styles read before the damage.
        if (!m_loadFailureNoted)
            note(QCoreApplication::translate(
                     "CBarcodeStyleList",
                     "the barcode style file %1 was not read whole at start-up; "
                     "it is left as it is and new custom styles are not saved")
                     .arg(QDir::toNativeSeparators(target)));
        m_loadFailureNoted = true;
        return false;
    }
    std::vector<const tagBARCODESTYLE*> mine;
    for (const auto& style : m_styles)
        if (style->custom)
            mine.push_back(style.get());
    // Counts as success and leaves an existing file untouched.
    if (mine.empty())
        return true;

    auto fail = [&](const QString& reason) {
        platform::ShowMessageText(
            platform::FormatString(platform::StringTable::text(msg::kStylesNotSaved),
                                   {QDir::toNativeSeparators(target), reason}),
            platform::MB_ICONWARNING);
        return false;
    };

    // Both label programs write this file: one at a time, each applying its
    // own changes to what the file holds now.
    std::vector<tagBARCODESTYLE> applied;
    platform::StoreUpdateError failed;
    const bool saved = platform::UpdateLockedFile(
        target, kLockWaitMs,
        [&](const std::optional<QByteArray>& current) {
            std::vector<tagBARCODESTYLE> merged;
            // Without present content the merge starts empty and the file receives this program's
            // styles alone.
            if (current) {
                QBuffer buffer;
                buffer.setData(*current);
                buffer.open(QIODevice::ReadOnly);
                std::vector<tagBARCODESTYLE> records;
                bool whole = false;
                try {
                    whole = ReadStyleFile(&buffer, records);
                } catch (const platform::ArchiveError&) {
                }
                // Stopping here leaves the file as it is; going on would write back a list lacking
                // the records that could not be read.
                if (!whole)
                    return platform::StoreChange::fail(QCoreApplication::translate(
                        "CBarcodeStyleList", "The file's present content cannot be read."));
                // Of records with the same name and family the first stays, the one a lookup would
                // find. Records without the custom flag or with unusable sizes are not carried
                // over.
                for (tagBARCODESTYLE& style : records)
                    if (style.custom && Check(style) == Fault::None && indexOf(merged, style) < 0)
                        merged.push_back(std::move(style));
            }
            for (const tagBARCODESTYLE* style : mine) {
                // A second style of the same name and family is never found
                // by a lookup; the file keeps what it has for it.
                if (indexOf(applied, *style) >= 0)
                    continue;
                applied.push_back(*style);
                // Example: a style was loaded at 15 mil and the file now says 20. Unchanged here,
                // it stays at 20; edited here to 18, it is written as 18. A style the file no
                // longer holds is put back in both cases.
                const int loaded = indexOf(m_fileStyles, *style);
                const bool changedHere = loaded < 0 || !(m_fileStyles[size_t(loaded)] == *style);
                const int at = indexOf(merged, *style);
                if (at < 0)
                    merged.push_back(*style);
                else if (changedHere)
                    merged[size_t(at)] = *style;
            }
            QByteArray bytes;
            // The whole file is built in memory first, so an error while writing records ends the
            // update before any bytes are handed over.
            QBuffer out(&bytes);
            out.open(QIODevice::WriteOnly);
            try {
                WriteStyleFile(&out, merged);
            } catch (const platform::ArchiveError&) {
                return platform::StoreChange::fail(QCoreApplication::translate(
                    "CBarcodeStyleList", "The styles cannot be written."));
            }
            return platform::StoreChange::write(bytes);
        },
        &failed);
    // m_fileStyles and m_filePath are still the old ones, so IsModified goes on reporting the
    // changes and a later save can try again.
    if (!saved)
        return fail(failed.reason);
    // A save to another path makes that path the target of later saves without one.
    m_filePath = target;
    // From now on only what changes after this save counts as this
    // program's change; the file's other values stay when it saves again.
    m_fileStyles = std::move(applied);
    // The target now holds a complete file, so the guard at the top must not block the next save.
    m_loadFailed = false;
    return true;
}
