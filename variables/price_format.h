#pragma once

#include "platform/archive.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QComboBox;
class QListWidget;
class QWidget;
class TemplateWriter;

// Vertical alignment of a price part against the primary amount.
enum PricePartAlignment
{
    AlignTop = 0,
    AlignCentre = 1,
    AlignBottom = 2,
    AlignBaseline = 3,
};

// One price format: how a price element lays out its parts. Parts are
// indexed 0 primary symbol, 1 primary amount, 2 decimal separator, 3
// secondary amount, 4 secondary symbol; only 0, 2 and 4 hold text.
struct tagPRICEFORMAT
{
    static constexpr int PartCount = 5;

    QString name;
    QString partText[PartCount];
    // Height relative to the primary amount (1.0 the same height).
    double partSize[PartCount] = {1.0, 1.0, 1.0, 1.0, 1.0};
    qint32 partAlignment[PartCount] = {AlignBaseline, AlignBaseline, AlignBaseline, AlignBaseline,
                                       AlignBaseline};
    // Thousands separator of the primary amount; empty for no grouping.
    QString digitSeparator;
    qint32 secondaryAlwaysShow = 0;
    qint32 secondaryNeverShow = 0;
    qint32 symbolSuffix = 0;
    qint32 primaryAlwaysShow = 1;
    qint32 secondaryShowZero = 1;

    bool operator==(const tagPRICEFORMAT&) const = default;
};

// A part size as the whole percentage the editor and the template show. The
// small allowance keeps a stored 0.29 (28.999... when multiplied) at 29, while
// 0.555 still shows as 55.
int WholePercent(double size);

// The application-wide price formats by name (letter case counts): the
// built-in "Standard Format" made from the user's locale, and the user's own
// formats, kept in the ".pff" file of the user data folder. Label files carry
// copies of the formats their price elements use.
class CPriceFormatList : public platform::Serializable
{
public:
    static const QString StandardName;
    // The file version Save writes.
    static constexpr qint32 FileVersion = 609;

    CPriceFormatList();
    ~CPriceFormatList() override;
    CPriceFormatList(const CPriceFormatList&) = delete;
    CPriceFormatList& operator=(const CPriceFormatList&) = delete;

    // The built-in format as the default locale gives it.
    static tagPRICEFORMAT MakeStandardFormat();
    // The user's ".pff" file: the data folder's Tavelle.pff.
    static QString DefaultFilePath();

    // Stores a copy under its name, replacing an entry of that name; returns
    // the list's record. nullptr for an empty name or the standard format's
    // name, and after "Insufficient memory".
    tagPRICEFORMAT* Add(const tagPRICEFORMAT& format);
    tagPRICEFORMAT* Find(const QString& name) const;
    // Removes the entry under the record's name; the standard format stays.
    bool RemoveFormat(const tagPRICEFORMAT* format);
    const tagPRICEFORMAT* standardFormat() const { return m_standard; }
    int GetCount() const { return int(m_formats.size()); }
    // Every name in the list's order, the standard format's only when asked.
    QStringList Names(bool withStandard) const;
    // Fill a combo or list box with Names(withStandard). Widget code:
    // price_format_combo.cpp.
    void FillCombo(QComboBox* combo, bool withStandard) const;
    void FillList(QListWidget* list, bool withStandard) const;

    // The editor dialogs (widget code: price_format_dlg.cpp). NewFormat runs
    // the "Price Format" wizard over a copy of the standard format and adds
    // the result on Finish; nullptr on Cancel. EditFormat edits a copy of
    // format in the tabbed sheet; OK assigns it back and returns true.
    tagPRICEFORMAT* NewFormat(QWidget* parent);
    bool EditFormat(QWidget* parent, tagPRICEFORMAT* format);
    // A format chosen from the list, nullptr on Cancel or when there is
    // none to choose. With only the standard format no dialog is shown: it
    // is returned when withStandard, else nullptr.
    tagPRICEFORMAT* SelectFormat(QWidget* parent, const QString& initialName, bool withStandard);

    // Reads the ".pff" file (path empty: DefaultFilePath()). A missing file
    // is no error. A damaged one is reported; what was read before stays, and
    // the file is then never written back, so its unread formats survive.
    void Load(const QString& path = QString());
    // Writes the user formats to the file Load read, whole or not at all, or
    // deletes it when there are none. After a failed load that file is never
    // written: when formats were added or removed since, the user is told
    // once and offered to save the formats under a new name instead.
    bool Save();
    // The bytes Save would write now (empty, with error set, when they
    // cannot be made). Comparing two images tells whether the list changed.
    QByteArray FileImage(QString* error = nullptr) const;
    const QString& filePath() const { return m_filePath; }
    bool loadFailed() const { return m_loadFailed; }

    // Asks for the new file name offered after a failed load, given a
    // proposal; empty when the user cancels. Installed by the user
    // interface; without one nothing is saved.
    using SaveAsDialog = std::function<QString(const QString& proposedPath)>;
    void SetSaveAsDialog(SaveAsDialog dialog) { m_saveAsDialog = std::move(dialog); }

    QByteArray className() const override { return QByteArrayLiteral("CPriceFormatList"); }
    // The record in the label file: the user formats the label's price
    // elements use. Loading adds those whose names the list lacks.
    void Serialize(platform::Archive& ar) override;

    // The "<format>" block of the template export.
    void WriteTemplate(TemplateWriter& out, const tagPRICEFORMAT& format) const;

    // One format record; the flags read by version (104, 230, 250, 264, 400).
    static void WriteRecord(platform::Archive& ar, const tagPRICEFORMAT& format);
    static tagPRICEFORMAT ReadRecord(platform::Archive& ar, int version);

private:
    // Throws BadCount when count records cannot fit in what is left.
    static void checkCount(platform::Archive& ar, qint32 count);
    void readFile();
    // Writes the user formats to path; a failure is reported.
    bool writeFile(const QString& path);
    bool offerNewFile();

    std::map<QString, std::unique_ptr<tagPRICEFORMAT>> m_formats;
    const tagPRICEFORMAT* m_standard = nullptr;
    QString m_filePath;
    bool m_loadFailed = false;
    // Formats added or removed since the last load.
    bool m_changed = false;
    bool m_damageReported = false;
    SaveAsDialog m_saveAsDialog;
};

extern CPriceFormatList thePriceFormatList;
