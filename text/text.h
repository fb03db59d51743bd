#pragma once

#include "model/element.h"
#include "model/element_hooks.h"
#include "model/log_font.h"
#include "platform/geometry.h"
#include "text/text_format.h"
#include "text/text_line.h"

#include <QPoint>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class CBox;
class CBulletArray;
class LabelWindow;

// Line spacing of a text element (CText::LineSpaceMode).
enum LineSpaceMode
{
    SpacingNormal = 0,
    SpacingRelative = 1, // percent of the base font's line
    SpacingFixed = 2,    // lines per inch
};

enum TextHorzJustify
{
    JustifyLeft = 0,
    JustifyCentre = 1,
    JustifyRight = 2,
    JustifyMiddle = 3, // the block centred, its lines left-aligned
};

enum TextVertJustify
{
    JustifyTop = 0,
    JustifyVCentre = 1,
    JustifyBottom = 2,
};

// How a text element shows a number (CText::NumFormat).
enum NumericFormatKind
{
    NumericNone = 0,
    NumericCurrency = 1,
    NumericWeightKg = 2,
    NumericWeightLb = 3,
    NumericNumber = 4,
};

// The text element: lines of text in a base font with inline markup,
// optional bullets and border, either free (growing from its origin) or
// fitted into a frame, showing its sample at design time and its print data
// in a print run, optionally through a numeric format.
class CText : public CElement, public TextElementServices
{
public:
    CText();
    CText(const CText& other);
    CText& operator=(const CText& other);
    ~CText() override;

    QByteArray className() const override { return QByteArrayLiteral("CText"); }
    // The record of the file version in theFileVersion; numeric fields are
    // written only from 605. Loading replaces the element only when the
    // whole record was read, then splits and lays the text out again.
    void Serialize(platform::Archive& ar) override;

    // --- Lines ---
    // A line at index with the data markup's runs from start on.
    bool InsertLine(int index, int start, const QString& text = QString());
    void DeleteLines();
    bool CopyLines(const CText& source);
    bool CreateBorder(const CBox* source);
    bool CreateBullets(const CBulletArray* source);
    // Index in the line of its last space that is no non-breaking space; -1.
    // A character's position is its line's start plus its index.
    int FindLastBreakableSpace(int line) const;
    // The clockwise angle of the base font.
    int GetAngle() const { return BaseFont.GetAngle(); }

    // --- Layout ---
    // The full layout; with a window the element is repainted and its bounds
    // updated. A copy-fit text runs the height search first unless skipped.
    void Layout(LabelWindow* window, bool skipCopyFit = false);
    // How many times Layout measured the text (what tests count).
    int LayoutRuns = 0;
    // The copy-fit search: the largest height between the minimum and the
    // maximum at which the data text fits the frame, found by halving the
    // distance to the last height that fitted or failed. Leaves the base
    // font at that height and the lines wrapped. A text that fits at no
    // height is laid out whole at the minimum height and overflows.
    void CopyFit();
    // Wraps the data text at breakable spaces into lines no wider than r;
    // true when all of it fits r (line limit and height included). With
    // complete set the text is laid out whole even when it does not fit:
    // a word wider than r stands alone on its line, lines go below r.
    bool WrapFits(const platform::Rect& r, bool complete = false);
    // Re-wraps at the current height while print data is typed: no search,
    // no line limit, no non-breaking spaces.
    void QuickWrap();
    // Non-empty pieces of the data text between LF characters.
    int CountParagraphs() const;
    // Grows the frame to at least one line high and one character wide.
    void EnsureMinimumFrame();
    // One line per piece between line breaks (up to the maximum lines of a
    // free text), or one joined paragraph for a copy-fit text that does not
    // preserve its breaks.
    void SplitLines(const QString& text);
    // Distance from the top of a line to the top of the next.
    int GetLineSpacing(int line) const;
    bool MarkBulletLines(int line);

    // --- Data ---
    // Trims, applies the lone-zero rule, the data rules, the numeric format,
    // prefix and suffix, splits the result into lines and rebuilds the data
    // text from them.
    void ApplyData(const QString& data);
    // The value text in, the formatted text out; nothing for None.
    void FormatNumber(QString& s);

    // --- Overrides of CElement ---
    // A click with the Text tool: a one-line text at the snapped point.
    void PlaceAt(LabelWindow* window, int x, int y) override;
    // The Text Box tool: a copy-fit text whose frame starts at the snapped
    // point; the drag then goes through TrackCreate and EndCreate.
    void StartTextBox(LabelWindow* window, int x, int y);
    // The frame follows the dragged corner.
    void TrackCreate(LabelWindow* window, int x, int y, bool constrain) override;
    // The font sized to the dragged frame (four lines high, at least four
    // average characters wide), the sample applied and laid out.
    void EndCreate(LabelWindow* window, int flag) override;
    // A bordered free text keeps its text's proportions inside the border.
    void ConstrainAspectRatio() override;
    // Turns by the rotation step; a turned text loses its border.
    void Rotate(LabelWindow* window) override;
    void RotateAbout(LabelWindow* window, int x, int y) override;
    // A table cell's content: a copy-fit text filling the cell, turned by
    // a multiple of 90 degrees.
    void SetBounds(LabelWindow* window, const platform::Rect& rect) override;
    // The background of the frame or text rectangle, and the dotted frame
    // of a copy-fit text at design time.
    void DrawBackground(QPainter& dc) const;
    // A moved or resized rectangle: the origin follows it; a free text
    // scales its font with the height, a copy-fit text its frame.
    void ApplyTracking(LabelWindow* window) override;
    void CalcBounds(LabelWindow* window) override;
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    bool KeepsAspectRatio() const override;
    bool CanUseHandle(int handle) const override;
    int GetContextMenuId() const override { return 128; }
    int GetType() const override { return TypeText; }
    QString GetTypeName() const override { return QStringLiteral("Text"); }
    void SetData(const QString& data, int sourceKind, const QString& sourceName, int flag) override;
    void FinishHeldData() override;
    void BeginDataEntry() override;
    void EndDataEntry() override;
    QString GetInitialData(bool ignoreStore) const override;
    int GetProgressSteps() const override;
    bool GetFont(CLogFont& font) const override;
    void SetFont(LabelWindow* window, const CLogFont& font) override;
    void RefreshLayout() override;
    QString GetData() const override;
    QString GetSampleData() const override { return SampleText; }
    void SetSampleData(LabelWindow* window, const QString& data) override;
    bool IsDataEmpty() const override { return DataText.isEmpty(); }
    bool GetForceSpellCheck() const override { return ForceSpellCheck != 0; }
    void WriteTemplate(TemplateWriter& out) const override;
    bool GetColour(COLORREF& colour) const override;
    bool GetBackgroundColour(COLORREF& colour) const override;
    bool GetBorderColour(COLORREF& colour) const override;
    bool GetBulletColour(COLORREF& colour) const override;
    void MatchColours(LabelWindow* window, const CElement& source) override;
    void Refresh() override;

    // TextElementServices
    int NumericFormat() const override { return NumFormat; }

    // --- Members ---
    QPoint Origin;
    QString DataText;
    CTextFormat DataMarkup;
    platform::Rect TextRect;
    std::vector<std::unique_ptr<CTextLine>> Lines;
    QVector<int> LineStarts;
    CLogFont BaseFont;
    int ColouredBackground = 0;
    COLORREF TextColour = 0;
    COLORREF BackgroundColour = 0;
    int ForceSpellCheck = 0;
    platform::Rect FormatRect;
    int HorzJustify = JustifyLeft;
    int VertJustify = JustifyTop;
    int CopyFitOn = 0;
    int MinHeight = 0;
    int MaxHeight = 0;
    int LineSpacing = SpacingNormal;
    int LineSpaceAmount = 100;
    int PreserveLineBreaks = 1;
    int MaxLines = -1;
    std::unique_ptr<CBox> Border;
    platform::Rect BorderRect;
    int HorzMargin = 0;
    int VertMargin = 0;
    std::unique_ptr<CBulletArray> Bullets;
    QVector<int> BulletLines;
    QString SampleText;
    CTextFormat SampleMarkup;
    int NumFormat = NumericNone;
    int DecimalPlaces = 0;
    QString PrimarySymbol;
    QString SecondarySymbol;
    int UseSecondarySymbol = 0;
    QString RawValue;

    // "0", "0.0" and "0.00": data that counts as none.
    static bool IsLoneZero(const QString& s);
    // The number at the start of s as the C library's atof reads it in the
    // C locale (0 when there is none).
    static double ReadNumber(const QString& s);

    // True only while SetData applies print data.
    static bool IsApplyingPrintData() { return s_printData; }

private:
    // Data given for the value check only: applied, not yet laid out.
    bool m_heldForCheck = false;
    void CopyMembers(const CText& other);
    // Turns by the rotation step, the origin about a point when one is given.
    void Turn(LabelWindow* window, const QPoint* about);
    // The data markup's commands follow the text ApplyData makes of its
    // input: shifted so that they stand on the same characters after
    // trimming and the prefix.
    void AlignDataMarkup(int delta);
    void ResetDataMarkupShift() { m_markupShift = 0; }
    // The data markup := a copy of the sample markup.
    void DataMarkupFromSample();
    void LoadRecord(platform::Archive& ar);
    void ReadRecordInto(platform::Archive& ar, CText& t);
    void TakeRecord(CText& t);
    void LayOutLoadedRecord();
    // The text ApplyData shows for data (the raw value set on the way), and
    // the shift that puts the markup read from data onto it.
    QString ProcessData(const QString& data, int* markupShift);

    // How far the data markup's commands are shifted from the positions
    // they were read at.
    int m_markupShift = 0;
    static bool s_printData;
};
