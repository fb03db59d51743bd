#pragma once

#include "model/paper_service.h"
#include "platform/archive.h"
#include "platform/geometry.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class PaperPrinter;
class PaperService;
class TemplateWriter;

// One paper stock: the sheet or roll, its margins, the label's size and shape,
// the labels across and down with their pitches, the printer paper form that
// goes with it and an optional background picture. Lengths are in 0.1 mm,
// pitches in 0.01 mm.
struct tagPAPERINFO
{
    QString Category;      // group in the selection dialog
    QString Name;          // unique key
    qint32 PageWidth = 0;  // portrait sheet width
    qint32 PageHeight = 0; // portrait sheet height
    qint32 Continuous = 0; // 0 sheets, 1 continuous roll
    qint32 TopMargin = 0;  // page top to the first row
    qint32 LeftMargin = 0; // page left to the first column
    qint32 Type = 0;       // 0 rectangular (rounded by CornerRadius), 1 elliptical
    qint32 CornerRadius = 0;
    qint32 LabelWidth = 0;
    qint32 Columns = 1;   // labels across
    qint32 HorzPitch = 0; // column to column, 0.01 mm
    qint32 LabelHeight = 0;
    qint32 Rows = 1;           // labels down
    qint32 VertPitch = 0;      // row to row, 0.01 mm
    qint32 BuiltIn = 0;        // 1: factory or default stock, never written to the user file
    qint32 SelectionWidth = 0; // printer paper form chosen for the stock
    qint32 SelectionHeight = 0;
    QString BackgroundImage;          // native path of the background picture, empty for none
    qint32 BackgroundOrientation = 0; // 0, 90, 180 or 270 degrees

    bool operator==(const tagPAPERINFO&) const = default;
};

// Every paper stock known on this machine, by name, and the current stock of
// the open label. The stocks come from the factory file Stock.qdx (read-only,
// installed with the programs) and the user file Stock2.qdx (the user's data
// folder); a stock file of an older release is imported once. The current
// stock is part of every label file and of the template export.
class CPaper : public platform::Serializable
{
public:
    // The stock files: factory, user and the older release's archive.
    struct StockFiles
    {
        QString factory;
        QString user;
        QString legacy;
        // Stock.qdx in the factory folder, Stock2.qdx and Tavelle.plf in
        // the user's data folder.
        static StockFiles standard();
    };

    // The header line writers put at the top of a stock file.
    static const char* const kStockFileHeader;

    CPaper();
    ~CPaper() override;
    CPaper(const CPaper&) = delete;
    CPaper& operator=(const CPaper&) = delete;

    // The stock files to use; until set, StockFiles::standard(). An empty
    // path in files stands for no file.
    void SetStockFiles(const StockFiles& files) { m_files = files; }
    StockFiles GetStockFiles() const { return m_files ? *m_files : StockFiles::standard(); }
    // The profile that remembers a legacy stock file already reported, so it
    // is reported once until it changes. Until set: the running program's
    // profile with the standard stock files, none (report every time) with
    // files set by SetStockFiles.
    void SetReportProfile(const QString& path) { m_reportProfile = path; }
    // The printer asked for the as-printed sizes and told about the paper
    // of a selected stock; without one the page is portrait and all printable.
    void SetPrinter(PaperPrinter* printer) { m_printer = printer; }
    PaperPrinter* GetPrinter() const { return m_printer; }

    // Start-up: loads the stock files, falls back to the built-in "A4" when
    // they hold no stock, selects name, else "A4", else the first stock.
    void Initialize(const QString& name);
    // Reads Stock.qdx, then Stock2.qdx, then imports the legacy file; true
    // when either stock file opened or the legacy file was imported. The
    // legacy file is deleted once all its stocks are in Stock2.qdx; a file
    // that stays (damaged, or with stocks that cannot be kept) is reported,
    // naming it, once until it changes. Stock2.qdx is written back at once
    // when a picture of it was found elsewhere, or when it was damaged (the
    // file is kept beside it as Stock2.qdx.bad and the user told).
    bool LoadStockFiles();
    // Adds the stocks of a legacy stock file that are not known yet (not
    // those whose name has a comma); true when the whole file was read. A
    // damaged file is reported, naming it.
    bool ImportLegacyStocks(const QString& path);
    // Writes this program's stock changes to Stock2.qdx: under a lock file
    // beside it (Stock2.qdx.lock), the file is read again and the stocks
    // added, changed or removed here since it was last read or written are
    // applied to it, so the stocks other programs saved meanwhile stay. The
    // file is written whole or not at all, or deleted when no stock is left;
    // true when the file was written. A failure is reported to the user.
    bool SaveUserStocks();
    // The bytes SaveUserStocks would write now; empty when there is no user
    // stock. Comparing two images tells whether the user stocks changed.
    QByteArray UserStocksImage() const;

    // Adds the stock under its name, overwriting one of that name.
    bool AddStock(const tagPAPERINFO& stock);
    // Removes the named stock; nothing when no stock has the name.
    void RemoveStock(const QString& name);
    // Copies the named stock, or the current one; false when there is none.
    bool GetStock(const QString& name, tagPAPERINFO& stock) const;
    bool GetStock(tagPAPERINFO& stock) const;
    // The named stock of the list, nullptr when none.
    const tagPAPERINFO* FindStock(const QString& name) const;
    // Makes the named stock current: label and shadow offsets, the printer's
    // paper form, the bin when one is named, and the orientation a background
    // picture asks for. False, with nothing changed, when no stock has the name.
    bool SelectStock(const QString& name, const QString& bin = QString());
    // Makes a copy of a stock record current again, as undo puts a label's
    // paper back: this machine's stock of its name when that is the same,
    // else the record as the label's own stock (the machine's stock stays as
    // it is); a name the list lacks joins it. False, with nothing changed,
    // for a record that cannot be laid out.
    bool RestoreStock(const tagPAPERINFO& stock, const QString& bin = QString());
    // Takes over the stock list, the current stock and the label's own stock
    // of other (copies); the stock files, the printer and the path flags stay.
    // The document reads a label into a scratch copy and hands the result
    // back only when the whole file was read.
    void CopyStocksFrom(const CPaper& other);
    // The current stock; null only before the first selection.
    const tagPAPERINFO* CurrentStock() const { return m_current; }
    // True when the current stock is the record a label brought that differs
    // from this machine's stock of the same name (which stays as it was).
    bool CurrentIsLabelStock() const { return m_current && m_current == m_labelStock.get(); }

    // Stock names in the list's order.
    QStringList StockNames() const;
    int StockCount() const { return int(m_stocks.size()); }
    // Each category once, compared without regard to case (the combo box of
    // the dialogs).
    QStringList GetCategories() const;
    // Names of the stocks whose category is exactly category.
    QStringList GetStockNames(const QString& category) const;

    // The stock record of the label file, by theFileVersion when loading.
    // A record that cannot be printed (no rows, columns or size) is an
    // ArchiveError (BadData).
    void Serialize(platform::Archive& ar) override;
    QByteArray className() const override { return QByteArrayLiteral("CPaper"); }
    // The "<paper>" block of the template export.
    void WriteTemplate(TemplateWriter& out) const;

    // Label and page extents as printed (swapped in landscape), 0.1 mm.
    int GetLabelWidth() const;
    int GetLabelHeight() const;
    int GetPageWidth() const;
    int GetPageHeight() const;
    // The space below the last row, 0.1 mm.
    int GetBottomMargin() const;
    // The part of the label, in label coordinates, that the printer can print
    // in every label position.
    platform::Rect GetPrintableLabelRect() const;
    // rows x columns.
    QString FormatLabelsPerPage() const;
    // Label width or height (not swapped) for display: units 0 millimetres
    // with one decimal, 1 inches with two, in the user's locale.
    QString FormatLabelWidth(int units) const;
    QString FormatLabelHeight(int units) const;

    // How Serialize writes the background picture's path: relative to the
    // label file (the StoreRelativePaths preference), or, while the zip export
    // writes its label copy, as theZipPictureFolder and the file name.
    bool StoreRelativePaths = false;
    bool ZipExportActive = false;

    // The built-in stock used when no stock file gives one.
    static tagPAPERINFO DefaultStock();
    // True when the stock can be laid out: at least one row and column and
    // page and label sizes above 0.
    static bool IsUsableStock(const tagPAPERINFO& stock);
    // True when category, name and background path can be written to a stock
    // file (no comma). The dialogs that create or rename stocks check it and
    // show StockTextsRefusedMessage otherwise.
    static bool AreStockTextsValid(const tagPAPERINFO& stock);
    static const int StockTextsRefusedMessage;
    // One stock-file line (without its line break) into stock; false when the
    // line is skipped. The background path is taken as it stands.
    static bool ParseStockLine(const QString& line, tagPAPERINFO& stock);
    // The line a stock is written as, without the line break.
    static QString FormatStockLine(const tagPAPERINFO& stock);

private:
    using StockMap = std::map<QString, std::unique_ptr<tagPAPERINFO>>;

    tagPAPERINFO* find(const QString& name) const;
    enum class LegacyImport
    {
        Read,
        Damaged,
        Failed
    };
    // Adds a legacy file's new stocks; refused gets the names that cannot
    // be kept (a comma).
    LegacyImport importLegacy(const QString& path, QStringList& refused);
    // What reading one stock file found besides its stocks.
    struct StockFileRead
    {
        bool opened = false;    // the file could be read at all
        bool damaged = false;   // it held lines that are no stock
        bool keptAside = false; // the damaged file was copied beside it
        // The stocks whose picture was found elsewhere, by name, with the
        // path the file holds.
        std::map<QString, QString> relocated;
    };
    // Reads one stock file; false when adding failed.
    bool readStockFile(const QString& path, int builtIn, StockFileRead& read);
    // Resolves a background path read from a stock file in folder; true when
    // the missing picture was searched for.
    static bool checkStockFilePicture(tagPAPERINFO& stock, const QString& folder);
    // Makes stock current with offsets and printer settings.
    void selectRecord(tagPAPERINFO* stock, const QString& bin);
    // Keeps a current stock after the list changed under it.
    void ensureCurrent();
    void storeRecord(platform::Archive& ar) const;
    void loadRecord(platform::Archive& ar);
    QString storedBackgroundPath(const QString& path) const;
    static QString loadedBackgroundPath(const QString& stored);
    bool isLandscape() const;
    static QString customCategory();

    std::optional<QString> m_reportProfile;
    StockMap m_stocks;
    // The user stocks as the user file last held them for this program.
    std::map<QString, tagPAPERINFO> m_fileStocks;
    tagPAPERINFO* m_current = nullptr;
    // The record of the open label when it differs from the local stock of
    // its name; the local stock is left as it was.
    std::unique_ptr<tagPAPERINFO> m_labelStock;
    std::optional<StockFiles> m_files;
    PaperPrinter* m_printer = nullptr;
};

// The paper stocks of the running program.
extern CPaper thePaper;
// Where the design view draws the label from its origin, and the offset of
// the label's drop shadow; set when a stock is selected (0.1 mm).
extern QPoint theLabelOffset;
extern QPoint theShadowOffset;
// The element model's view of thePaper (services::setPaper).
PaperService& thePaperService();
