#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QIODevice;
class TemplateWriter;

namespace platform {
class Archive;
}

// Style families: which styles a symbology may use.
enum BarcodeStyleFamily : qint32
{
    FamilyFixed = 0,    // dimensions fixed by the symbology
    FamilyTwoWidth = 1, // wide and narrow elements
    FamilyModular = 2,  // Code 128, Code 93
    FamilyEanUpc = 3,
};

// One barcode style: the physical size of a symbol's elements. Lengths are
// in inches, held as 32-bit floats exactly as the files carry them.
struct tagBARCODESTYLE
{
    QString name; // unique within its family, compared case-sensitively
    QString description;
    qint32 family = FamilyFixed;
    float xDimension = 0; // the narrow element (module) width
    qint32 ratio = 300;   // wide-to-narrow ratio times 100; family 1 only
    float printGain = 0;  // added to every space
    qint32 custom = 0;    // 1 for the user's own styles

    bool operator==(const tagBARCODESTYLE& other) const;
};

// The styles of the program: the built-in ones in a fixed order, then the
// user's custom styles from the style file and from labels. The order
// matters: lookups fall back to a family's first style and lists show the
// styles in this order. Records stay at their address while the list lives.
class CBarcodeStyleList
{
public:
    // The number written first in the style file.
    static constexpr qint32 FileFormat = 609;
    // The limits a style must keep to be used (in inches; ratio times 100).
    static constexpr float MaxXDimension = 0.1f; // 100 mil
    static constexpr float MaxPrintGain = 0.01f; // 10 mil
    static constexpr qint32 MinRatio = 100;
    static constexpr qint32 MaxRatio = 1000;

    // Why a style is refused.
    enum class Fault
    {
        None,
        XDimension,
        PrintGain,
        Ratio
    };

    // The 29 built-in styles.
    CBarcodeStyleList();
    ~CBarcodeStyleList();
    CBarcodeStyleList(const CBarcodeStyleList&) = delete;
    CBarcodeStyleList& operator=(const CBarcodeStyleList&) = delete;

    int GetSize() const { return int(m_styles.size()); }
    tagBARCODESTYLE* GetAt(int index) const;

    // Appends a copy of style and returns it; nullptr (nothing appended)
    // for an empty name, or with message 63000 when memory runs out.
    tagBARCODESTYLE* Add(const tagBARCODESTYLE& style);
    // The style of family named exactly name; else the family's first
    // style; else nullptr.
    tagBARCODESTYLE* Find(const QString& name, int family) const;
    // The names of the family's styles in list order.
    QStringList Names(int family) const;
    // Fills the combo box with Names(family) (in the widget library).
    void FillCombo(QComboBox* combo, int family) const;

    // Whether a style's values can be used: a finite x-dimension above 0 and
    // at most 100 mil, a finite print gain from 0 to 10 mil, and for
    // family 1 a ratio from 100 to 1000.
    static Fault Check(const tagBARCODESTYLE& style);

    // One style record as files carry it (seven fields).
    static void WriteRecord(platform::Archive& ar, const tagBARCODESTYLE& style);
    static tagBARCODESTYLE ReadRecord(platform::Archive& ar);

    // The style record of a barcode record in a label. Storing writes style.
    // Loading reads the record into style; a usable record whose name the
    // family lacks is added to the list, a refused one never. Returns the
    // list's style for the stored name and family (the family's first style
    // when the name is unknown), or nullptr when storing or the family has
    // no style.
    tagBARCODESTYLE* SerializeStyle(platform::Archive& ar, tagBARCODESTYLE& style);

    // The three style lines of a barcode's text description.
    static void WriteStyleTemplate(TemplateWriter& out, const tagBARCODESTYLE& style);

    // Reads the user's custom styles from the style file at path, adding
    // each usable one (refused ones are skipped). A missing file is no
    // error. A file that cannot be read to its end keeps what was read
    // before the damage and is never written back. False when the file was
    // not read whole.
    bool LoadCustomStyles(const QString& path);
    // Writes the custom styles back to the file LoadCustomStyles read (or
    // path), under a lock shared with the other label program: the file is
    // read again and this program's new and edited styles are applied to
    // it, so styles the other program saved meanwhile stay. Nothing is
    // written when the list holds no custom style, nor over a file whose
    // load failed. False when the file was left as it was for a failure.
    // Whether the custom styles differ from those last read or saved (a
    // style added, removed or changed by this program).
    bool IsModified() const;
    bool SaveCustomStyles(const QString& path = QString());

    // The records of a style file (format number, count, records), read
    // until the count or the first empty name. Throws ArchiveError for
    // damage; records is filled as far as the file could be read.
    static bool ReadStyleFile(QIODevice* device, std::vector<tagBARCODESTYLE>& records);
    static void WriteStyleFile(QIODevice* device, const std::vector<tagBARCODESTYLE>& records);

private:
    std::vector<std::unique_ptr<tagBARCODESTYLE>> m_styles;
    QString m_filePath;
    // The custom styles as loaded from the file, then as this list held
    // them at its last save: what differs from them is this program's new
    // and edited styles, to be applied over what the file holds.
    std::vector<tagBARCODESTYLE> m_fileStyles;
    bool m_loadFailed = false;
    bool m_loadFailureNoted = false;
};

// The program's style list.
extern CBarcodeStyleList theBarcodeStyleList;
