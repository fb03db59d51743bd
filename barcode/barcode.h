#pragma once

#include "barcode/bar_bitmap.h"
#include "barcode/symbology_table.h"
#include "model/element.h"
#include "model/element_hooks.h"
#include "text/text_base.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <array>
#include <memory>

class CBox;
class CEanAddOn;
struct tagBARCODESTYLE;

// The base of every barcode element (type 6): the data and the strings the
// symbology's encoder derives from it, the geometry of the bars and the
// human-readable text, the style and flags, and the build pipeline that turns
// the data into a 1-bit bar bitmap at the printer's resolution. Each
// symbology class sets its row and overrides Encode and BuildPattern (and
// where its layout differs RenderBars, LayoutText and PostBuild).
//
// Encoders read the data as the legacy code-page bytes of the label file, so
// what a file holds reaches the symbol byte for byte; data the code page
// cannot hold is invalid.
class CBarcode : public CElement, public BarcodeElementServices
{
public:
    // Bar height limits: a record's height outside them is clamped; a resize
    // never goes below the minimum.
    static constexpr int kMinResizeHeight = 10;
    static constexpr int kMaxBarHeight = 15000;
    // The resolution the symbol is built at when there is no printer.
    static constexpr int kFallbackDpi = 300;
    // The context menu of barcodes.
    static constexpr int kContextMenu = 189;
    // String 63165.
    static QString InvalidDataText();

    // The base defaults: preferences' font, colour and justification, no row.
    CBarcode();
    CBarcode(const CBarcode& other);
    CBarcode& operator=(const CBarcode& other);
    ~CBarcode() override;

    QByteArray className() const override { return QByteArrayLiteral("CBarcode"); }
    void Serialize(platform::Archive& ar) override;

    // --- Element operations ---
    void PlaceAt(LabelWindow* window, int x, int y) override;
    void CalcBounds(LabelWindow* window) override;
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    void ApplyTracking(LabelWindow* window) override;
    void Rotate(LabelWindow* window) override;
    void RotateAbout(LabelWindow* window, int x, int y) override;
    bool CanUseHandle(int handle) const override;
    int GetContextMenuId() const override { return kContextMenu; }
    int GetType() const override { return TypeBarcode; }
    QString GetTypeName() const override { return QStringLiteral("Barcode"); }
    void SetData(const QString& data, int sourceKind, const QString& sourceName, int flag) override;
    void FinishHeldData() override;
    bool CanRefuseValue() const override { return true; }
    void BeginDataEntry() override;
    void EndDataEntry() override;
    void OnPrinterChanged(LabelWindow* window) override;
    int GetProgressSteps() const override { return 5; }
    QString GetData() const override { return Data; }
    // The data as the label shows it, for a message to quote: the data itself; a GS1 symbol's
    // without the FNC1 markers the symbol keeps in it.
    virtual QString ShownData() const { return Data; }
    QString GetSampleData() const override { return Sample; }
    void SetSampleData(LabelWindow* window, const QString& data) override;
    bool IsDataEmpty() const override { return Data.isEmpty(); }
    void WriteTemplate(TemplateWriter& out) const override;
    void Refresh() override;
    // Sends the element as the native barcode escape when the printer's
    // driver draws its symbology at its orientation; false to paint it.
    bool DrawNative(QPainter& dc) override;

    // --- Barcode operations ---
    // Translates the data escapes of s in place; returns the new length.
    virtual int TranslateEscapes(QByteArray& s);
    // Encode, then the bars and text or the placeholder, then PostBuild.
    virtual void Rebuild();
    virtual void RenderBars();
    virtual void RenderInvalid();
    virtual void LayoutText();
    // Validates the data and fills EncodedText, DataWithoutCheck,
    // CheckChars and HumanText; non-zero when valid. The base: invalid.
    virtual int Encode();
    // Turns EncodedText into Pattern. The base: nothing.
    virtual void BuildPattern();
    // Draws the whole element scaled and centred into target.
    virtual void DrawPreview(QPainter& dc, const QRect& target);
    virtual void PostBuild();

    // --- BarcodeElementServices ---
    int SymbologyId() const override { return Row ? Row->id : -1; }
    const tagBARCODESTYLE* Style() const override { return StylePtr; }
    void RebuildAndRedraw(LabelWindow* window) override;
    bool GetOrigin(QPoint& origin) const override
    {
        origin = Origin;
        return true;
    }

    // --- The pipeline's parts ---
    // Printer resolution along the symbol and across the bars.
    int GetLengthDpi() const;
    // The current printer's horizontal or vertical resolution (a fallback
    // without a printer).
    static int PrinterDpi(bool horizontal);
    int GetHeightDpi() const;
    void CalcModuleWidths();
    int GetBitmapWidth();
    int GetBitmapHeight() const;
    // Bar height in dots across the bars.
    int GetBarHeightDots() const;
    // Paints count pattern elements from first into bitmap at (x, y), the
    // first a space when startsWithSpace; returns the x after them.
    int DrawElements(BarBitmap& bitmap, int barHeight, int x, int y, int first, int count,
                     bool startsWithSpace) const;
    void CalcBarRect();
    void RotateBitmap();
    // The data as the code page's bytes; false when a character has none.
    bool GetDataBytes(QByteArray& bytes) const;
    // The data's bytes for a symbology with in-band controls, where a
    // character becomes a control only by its own code point: the element's
    // own data gives its code-page bytes, as a label file holds them; a
    // value fed to it (a field, a variable, a script) gives ASCII as it is
    // and U+0081-U+0088 the bytes 0x81-0x88, and any other character is
    // refused (RefuseCharacter's reason), as no such symbology's set holds
    // it: a character the code page puts in 0x80-0x9F never becomes one of
    // the controls.
    bool GetControlBytes(QByteArray& bytes);
    // Why the data cannot be encoded when no encoder said: the first
    // character the code page lacks, else that the symbology cannot hold it.
    QString DataRefusal() const;
    // Empties EncodedText, DataWithoutCheck, CheckChars and HumanText.
    void ClearEncoding();
    // The start of an Encode: ClearEncoding, then GetDataBytes.
    bool StartEncoding(QByteArray& bytes);
    // A new add-on of digits (2 or 5) replacing any, or none for 0.
    void SetAddOnDigits(int digits);
    // Sets the style by StyleName and the row's family, then recomputes the
    // module widths.
    void LookupStyle();
    // Data given for the value check only (DataForCheck) is encoded now, once, and not drawn:
    // IsPlaceholder and Refusal then say whether it can be printed.
    void CheckHeldValue();
    // The last build drew the invalid-data placeholder.
    bool IsPlaceholder() const { return m_placeholder; }
    // Why the last build drew the placeholder (the character and its
    // position, the length, the capacity); empty when the symbol stands.
    QString Refusal() const { return m_placeholder ? m_refusal : QString(); }
    // The construction contract of a symbology with a preferences row (every
    // linear one, GS1-128 and GS1 Data Matrix): the row, the preferences or the
    // row's defaults, the sample, the style, Rebuild.
    // flags: the class's own generate-check, human-readable and show-check.
    void InitSymbology(int id, const QString& sampleText, int generate, int human, int show);

    // --- Members ---
    const tagSYMBOLOGY* Row = nullptr;
    QString Data;
    QByteArray EncodedText;
    QByteArray DataWithoutCheck;
    QByteArray CheckChars;
    QString Sample;
    std::array<quint16, 4> Margins{}; // left, right, top, bottom (dots)
    std::array<quint16, 8> ModuleWidths{};
    QByteArray Pattern;
    qint32 BarHeight = 0;
    QPoint Origin;
    platform::Rect BarRect;
    BarBitmap Bitmap;
    QString HumanText;
    std::array<CTextBase, 4> Runs;
    platform::Rect TextRect;
    qint32 HorzJustify = 1;
    qint32 VertJustify = 0;
    tagBARCODESTYLE* StylePtr = nullptr;
    QString StyleName;
    qint32 GenerateCheck = 0;
    qint32 ShowCheck = 0;
    qint32 HumanReadable = 0;
    // The add-on's digit count (0, 2 or 5) and the add-on symbol, which
    // only the EAN/UPC classes fill and which draws nothing until they do.
    qint32 AddOnDigits = 0;
    std::unique_ptr<CEanAddOn> AddOn;
    std::unique_ptr<CBox> Frame;

protected:
    // The build the value check asks for: whatever can refuse the data, without what only
    // draws it. The base: the whole Rebuild.
    virtual void BuildForCheck();
    // BuildForCheck of a linear symbology: Encode, BuildPattern and what RenderBars would
    // refuse (BarsWouldDraw); no bitmap and no human-readable text.
    void EncodeWithoutDrawing();
    // Whether RenderBars would draw the pattern's bars rather than the placeholder, asked
    // without making a bitmap; when not, the refusal RenderBars keeps is kept. The base: the
    // bars and margins within the bitmap limit, and the bars on the label (BarsOnLabel). A
    // class with its own RenderBars gives its own.
    virtual bool BarsWouldDraw();
    // Whether the bars or modules of a symbol widthDots x heightDots (before its turn, the
    // margins, which are quiet zones, within it) at the element's origin and orientation lie on
    // the label; when they would run off it, Refuse says the size the symbol needs. True while
    // no label size is known.
    bool BarsOnLabel(int widthDots, int heightDots);
    // The build under way is the value check's (BuildForCheck): RenderInvalid only marks the
    // placeholder and its refusal, and draws nothing.
    bool BuildingForCheck() const { return m_checking; }
    // Moves bars, runs, text rectangle and frame by (dx, dy).
    void Offset(int dx, int dy);
    // Orientation after a turn by the preference's rotation step.
    int StepDegrees() const;
    void Rebuilt(LabelWindow* window);
    // Data becomes data after the element's data rules.
    void TakeData(const QString& data);
    // For classes that replace Rebuild: whether the placeholder stands (off
    // also forgets the last refusal).
    void SetPlaceholder(bool on)
    {
        m_placeholder = on;
        if (!on)
            m_refusal.clear();
    }
    // Keeps why the data cannot be encoded; 0, for an Encode to return.
    // The first reason of a build stands.
    int Refuse(const QString& why);
    // The character at index of the data's code-page bytes is not in the
    // symbology's set; 0.
    int RefuseCharacter(const QByteArray& bytes, qsizetype index);
    // The data is not count characters long (lengths: "12 or 13"); 0.
    int RefuseLength(const QString& lengths, qsizetype count);
    // The data has count characters, more than max; 0.
    int RefuseTooLong(int max, qsizetype count);
    // The given check character is not the computed one; 0.
    int RefuseCheck(char given, char computed);
    // The symbology's display name.
    QString SymbologyName() const;
    // The placeholder's bitmap, width x height dots: an outline one dot in
    // from the edges and the invalid-data text in the preference font,
    // centred across with its top on the middle line. The human-readable
    // runs and their rectangle are emptied.
    void DrawPlaceholder(int width, int height);

private:
    void CopyMembers(const CBarcode& other);
    // The bars, the add-on, the text runs and the frame.
    void drawSymbol(QPainter& dc, const platform::Rect& clip);
    // Set by RenderInvalid during a build: the placeholder stands instead of
    // bars and text.
    bool m_placeholder = false;
    // Why, as Refuse kept it (or the fallback RenderInvalid finds).
    QString m_refusal;
    // Data given for the value check only: taken, then encoded by CheckHeldValue.
    enum class HeldData
    {
        None,
        Taken,
        Encoded
    };
    HeldData m_held = HeldData::None;
    // Set while CheckHeldValue runs BuildForCheck.
    bool m_checking = false;
};

// Registers CBarcode with the archive's classes (symbology classes derive
// from it in files).
void RegisterBarcodeBase();
