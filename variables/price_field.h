#pragma once

#include "model/element.h"
#include "model/element_hooks.h"
#include "model/line.h"
#include "platform/geometry.h"
#include "text/text_base.h"

#include <QPoint>
#include <QString>

#include <array>

struct tagPRICEFORMAT;

// The price element: a price shown as five text runs (primary symbol,
// primary amount, decimal separator, secondary amount, secondary symbol)
// laid out by a price format, with an optional background fill, a cross-out
// of one or two diagonal lines and an optional frame the price is
// copy-fitted and justified into. Every part owns its font; the primary
// amount's font height is the reference height of the whole price.
class CPriceField : public CElement, public PriceElementServices
{
public:
    enum Part
    {
        partPrimarySymbol = 0,
        partPrimaryAmount = 1,
        partDecimalSeparator = 2,
        partSecondaryAmount = 3,
        partSecondarySymbol = 4,
        partCount = 5,
    };
    enum CrossOutPattern
    {
        crossOutUpward = 0,
        crossOutDownward = 1,
        crossOutBoth = 2,
    };

    // The price preferences' fonts, colours, cross-out and format; the
    // sample 12.34. Not laid out until placed, fitted, loaded or changed.
    CPriceField();
    CPriceField(const CPriceField& other);
    CPriceField& operator=(const CPriceField& other);
    ~CPriceField() override;

    QByteArray className() const override { return QByteArrayLiteral("CPriceField"); }
    // The common record, the origin, the five runs, the fill, the angle (from
    // file version 260), the cross-out and its two lines, the samples, the
    // justification, the frame and the format name. Loading changes the
    // element only when the whole record was read, then lays it out.
    void Serialize(platform::Archive& ar) override;

    // --- Layout ---
    // The whole layout; with a window the old and new area are repainted and
    // the bounds recomputed.
    void RecalcLayout(LabelWindow* window) override;
    // Part texts and heights from the format and the two amounts.
    void ApplyFormat();
    // The format's secondary-amount rules applied to the secondary amount.
    void NormaliseSecondaryAmount();
    // textRect at the origin from the part widths.
    void CalcTextRect();
    // x and y of every part inside textRect.
    void PlaceParts();
    // Whether parts 1 to 4 share part 0's face and style.
    bool IsSingleTypeface() const;
    // The amount parts take the sample amounts, then the layout in window.
    void ShowSampleData(LabelWindow* window);

    // --- Data ---
    // Splits a price text into its primary digits (led by "-" for a negative
    // price) and its first two secondary digits ("5" is read as "50").
    void ParsePrice(const QString& text, QString& primary, QString& secondary) const;
    // The decimal separator of GetData: the format's, else the locale's.
    QString DataSeparator() const;
    bool IsNegative() const { return negative; }

    QString PriceFormatName() const override;

    // --- Overrides of CElement ---
    void PlaceAt(LabelWindow* window, int x, int y) override;
    void CalcBounds(LabelWindow* window) override;
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    bool KeepsAspectRatio() const override;
    void ApplyTracking(LabelWindow* window) override;
    void Rotate(LabelWindow* window) override;
    void RotateAbout(LabelWindow* window, int x, int y) override;
    bool CanUseHandle(int handle) const override;
    int GetType() const override { return TypePrice; }
    QString GetTypeName() const override { return QStringLiteral("Price"); }
    void SetData(const QString& data, int sourceKind, const QString& sourceName, int flag) override;
    void BeginDataEntry() override;
    void EndDataEntry() override;
    int GetProgressSteps() const override { return 8; }
    bool GetFont(CLogFont& font) const override;
    void SetFont(LabelWindow* window, const CLogFont& font) override;
    QString GetData() const override;
    QString GetSampleData() const override;
    void SetSampleData(LabelWindow* window, const QString& data) override;
    bool IsDataEmpty() const override;
    void WriteTemplate(TemplateWriter& out) const override;
    bool GetColour(COLORREF& colour) const override;
    bool GetBackgroundColour(COLORREF& colour) const override;
    bool GetCrossOutColour(COLORREF& colour) const override;
    void MatchColours(LabelWindow* window, const CElement& source) override;
    // A table cell's content: copy-fitted into the rectangle, turned to the
    // multiple of 90 degrees below its angle.
    void SetBounds(LabelWindow* window, const platform::Rect& rect) override;
    void Refresh() override;

    // --- Members ---
    QPoint origin;
    std::array<CTextBase, partCount> parts;
    platform::Rect textRect;
    int colouredBackground = 0;
    COLORREF backgroundColour = 0;
    int angle = 0;
    int crossOut = 0;
    int crossOutPattern = crossOutUpward;
    std::array<CLine, 2> crossOutLines;
    // Never null; owned by thePriceFormatList.
    const tagPRICEFORMAT* priceFormat = nullptr;
    QString samplePrimary;
    QString sampleSecondary;
    platform::Rect formatRect;
    int horzJustify = 0;
    int vertJustify = 0;
    int copyFit = 0;

protected:
    // The format of a name, the standard format when the list has none.
    static const tagPRICEFORMAT* FormatNamed(const QString& name);
    // Every part's font takes the angle.
    void SetPartAngles(int degrees);

private:
    // The primary amount's font height.
    int ReferenceHeight() const;
    // Turns by the rotation step, the origin about a point when one is given.
    void Turn(LabelWindow* window, const QPoint* about);
    // Takes new amounts into the amount parts.
    void TakeAmounts(const QString& primary, const QString& secondary);

    // The amounts shown are below zero; set with them.
    bool negative = false;
};
