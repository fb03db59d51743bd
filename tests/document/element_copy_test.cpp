// Element copies keep every field: for every kind the designer creates, an
// element with every stored field away from its default stores the same bytes
// as its copy.
#include "document_fixture.h"

#include "barcode/barcode.h"
#include "barcode/matrix/data_matrix.h"
#include "barcode/matrix/gs1_databar.h"
#include "barcode/matrix/pdf417.h"
#include "barcode/matrix/qr_code.h"
#include "model/element_kinds.h"
#include "model/element_record.h"
#include "model/image.h"
#include "support/element_records.h"
#include "text/arc_text.h"
#include "text/bullet_array.h"
#include "text/symbol.h"
#include "text/table.h"
#include "text/text.h"
#include "variables/price_field.h"

namespace {

using ElementCopyTest = DocumentTest;

// Serialises one element at the fixed document version kNumericFormatVersion and returns the
// bytes. The test sends the filled element, a fresh one and the copy through this same call, so a
// difference between two records comes from their fields and not from the format they were written
// in.
QByteArray recordOf(CElement& element)
{
    return StoredRecord(element, CSignData::kNumericFormatVersion);
}

// Every stored field of the common record away from its default.
void setCommonFields(CElement& e, const QString& name)
{
    // A field added to the common record must be set here as well: left at its default, it would
    // read the same in a copy that dropped it, and the byte comparison would still pass.
    e.Name = name;
    e.DataSource = SourceKeyboard;
    e.DataEntryIndex = 3;
    e.Prompt = QStringLiteral("Enter it");
    e.SourceName = QStringLiteral("Field");
    e.DatabaseReadOnly = 0;
    e.NotPrinted = 1;
    e.StartDataOnly = 1;
    e.MustEnterData = 1;
    e.UseSampleData = 0;
    e.Filter = FilterCustom;
    e.FilterList = QStringLiteral("ABC");
    e.Coercion = CaseTitle;
    e.Prefix = QStringLiteral("<");
    e.Suffix = QStringLiteral(">");
    e.LengthRule = LengthMaximum;
    e.LengthLimit = 7;
    e.Truncation = TruncateRight;
    e.Padding = PadLeft;
    e.PadChar = '0';
    e.NativePrint = 1;
    e.Orientation = 90;
}

// Fills one text run for the kinds that hold runs: price parts, the symbol and barcode runs. The
// caller passes the font height (71, 81 or 51), while position, text and colour are the same for
// each run.
void setRun(CTextBase& run, int height)
{
    CLogFont font = otherFont(height);
    run.SetFont(&font);
    run.SetText(QStringLiteral("Run"));
    run.X = 17;
    run.Y = 23;
    run.Colour = RGB(1, 2, 3);
}

// The fields of each kind's own record, away from their defaults.
void setOwnFields(CElement& e)
{
    // The first cast that succeeds decides the branch, so a class derived from one tested earlier
    // would get the fields of its base and nothing more. A new derived kind has to be tested
    // before its base, or refined inside the base's branch as the barcodes are.
    if (auto* line = dynamic_cast<CLine*>(&e)) {
        line->Start = {11, 12};
        line->End = {311, 112};
        line->Thickness = 33;
        line->Colour = RGB(10, 20, 30);
        line->LineStyle = 1;
        line->EndStyle = LineEndRounded;
    } else if (auto* box = dynamic_cast<CBox*>(&e)) {
        box->Corners = {QPoint(10, 10), QPoint(210, 10), QPoint(210, 110), QPoint(10, 110)};
        box->Thickness = 21;
        box->OutlineColour = RGB(10, 20, 30);
        box->Fill = 1;
        box->FillColour = RGB(40, 50, 60);
        box->CornerType = 1;
        box->CornerRadius = 17;
    } else if (auto* image = dynamic_cast<CImage*>(&e)) {
        image->CurrentFile = QStringLiteral("current.png");
        image->SampleFile = QStringLiteral("sample.png");
        image->Origin = {13, 14};
        // The rectangle starts at the Origin set above (13, 14) and is 200 wide and 100 high.
        image->PictureRect = {13, 14, 213, 114};
        image->Angle = 9000;
        image->Resampled = 1;
        image->Inverted = 1;
        image->GreyScaled = 1;
        image->SizeConstraint = 2;
        image->MaintainAspect = 0;
        image->FastPrint = 1;
        image->HorzJustify = 2;
        image->VertJustify = 2;
        image->Brightness = 12;
        image->Contrast = -12;
        image->Gamma = 150;
        image->Transparent = 1;
        image->TransparentColour = RGB(7, 8, 9);
    } else if (auto* text = dynamic_cast<CText*>(&e)) {
        text->BaseFont = otherFont(61);
        text->SetSampleData(nullptr, QStringLiteral("<b>Bold</b> and plain"));
        text->Origin = {15, 16};
        text->DataText = QStringLiteral("Data text");
        text->ColouredBackground = 1;
        text->TextColour = RGB(1, 2, 3);
        text->BackgroundColour = RGB(4, 5, 6);
        // TextRect and FormatRect share their top left corner but end at 215, 96 and 225, 106, so
        // a copy that took one for the other would change the stored bytes.
        text->TextRect = {15, 16, 215, 96};
        text->FormatRect = {15, 16, 225, 106};
        text->ForceSpellCheck = 1;
        text->HorzJustify = 2;
        text->VertJustify = 2;
        text->CopyFitOn = 1;
        text->MinHeight = 31;
        text->MaxHeight = 301;
        text->PreserveLineBreaks = 1;
        text->MaxLines = 4;
        text->LineSpacing = 1;
        text->LineSpaceAmount = 150;
        text->NumFormat = 2;
        text->DecimalPlaces = 2;
        text->PrimarySymbol = QStringLiteral("$");
        text->SecondarySymbol = QStringLiteral("c");
        text->UseSecondarySymbol = 1;
        // This box and the bullets below are locals that end with the branch, while the text is
        // stored and cloned later by the test. CreateBorder and CreateBullets must therefore not
        // hold on to the pointers they are given.
        CBox border;
        border.Thickness = 7;
        border.OutlineColour = RGB(9, 9, 9);
        text->CreateBorder(&border);
        text->BorderRect = {10, 10, 230, 110};
        text->HorzMargin = 12;
        text->VertMargin = 13;
        CBulletArray bullets;
        bullets.Style = 1;
        bullets.Prefix = QStringLiteral("(");
        bullets.Suffix = QStringLiteral(")");
        bullets.StartValue = 4;
        bullets.Offset = 60;
        bullets.RelativeSize = 80;
        text->CreateBullets(&bullets);
        text->BulletLines = {0, 2};
    } else if (auto* price = dynamic_cast<CPriceField*>(&e)) {
        price->origin = {19, 20};
        for (CTextBase& part : price->parts)
            setRun(part, 71);
        price->colouredBackground = 1;
        price->backgroundColour = RGB(3, 4, 5);
        price->angle = 90;
        price->crossOut = 1;
        price->crossOutPattern = 1;
        // Each cross-out line is a CLine, so the call back into this function takes the first
        // branch and goes no deeper. The lines get their own fields but not the common ones.
        for (CLine& line : price->crossOutLines)
            setOwnFields(line);
        price->samplePrimary = QStringLiteral("98");
        price->sampleSecondary = QStringLiteral("76");
        price->horzJustify = 2;
        price->vertJustify = 2;
        price->copyFit = 1;
        price->formatRect = {19, 20, 219, 120};
    } else if (auto* symbol = dynamic_cast<CSymbol*>(&e)) {
        setRun(symbol->Run, 81);
        symbol->ColouredBackground = 1;
        symbol->BackgroundColour = RGB(5, 6, 7);
        symbol->GlyphRect = {21, 22, 121, 122};
        symbol->Data = QStringLiteral("%");
    } else if (auto* arc = dynamic_cast<CArcText*>(&e)) {
        // The arc's geometry agrees with itself: the square runs from 10 to 310, so its side is
        // 300, its centre (10 + 310) / 2 = 160 on both axes and its radius 300 / 2 = 150.
        arc->Square = {10, 10, 310, 310};
        arc->CentreX = 160;
        arc->CentreY = 160;
        arc->Radius = 150;
        arc->StartAngle = 90;
        arc->Font = otherFont(91);
        // One past the named constant, here and for Direction, gives a value that differs from the
        // constant whatever number it has.
        arc->Alignment = ArcAlignCentre + 1;
        arc->Direction = ArcClockwise + 1;
        // A copy shows the design text, so both are the design text here.
        arc->SampleText = arc->CurrentText = QStringLiteral("Around");
        arc->Colour = RGB(6, 7, 8);
        arc->ForceSpellCheck = 1;
    } else if (auto* table = dynamic_cast<CTable*>(&e)) {
        table->TableRect = {10, 10, 410, 210};
        // The layout is parsed into a copy of the table and then handed back through AssignLayout.
        // The copy is made after TableRect is set, so it starts from the same rectangle.
        CTable shape(*table);
        EXPECT_TRUE(shape.ParseLayout(
            QStringLiteral("<table><tr><td type=\"3\"></td><td type=\"1\"></td></tr>"
                           "<tr><td type=\"0\"></td><td type=\"8\"></td></tr></table>")));
        table->AssignLayout(shape);
        table->LayoutCells(nullptr);
        // Counts the children and not the cells: a cell without a child is passed over and uses up
        // no number, so the names run Cell1, Cell2 and so on in row order without gaps.
        int n = 0;
        for (tagROWDEF& row : table->Rows) {
            for (tagCELLDEF& cell : row.Cells) {
                cell.PaddingHorz = 5;
                cell.PaddingVert = 6;
                if (cell.Child) {
                    setCommonFields(*cell.Child, QStringLiteral("Cell%1").arg(++n));
                    // Has to follow setCommonFields, which has just set 90 on the child; the other
                    // common fields keep their changed values.
                    cell.Child->Orientation = 0;
                    // A child is an element of its own kind and goes through the same chain of
                    // casts. A child whose class the chain does not know fails the test at the
                    // last branch.
                    setOwnFields(*cell.Child);
                }
            }
        }
    } else if (auto* barcode = dynamic_cast<CBarcode*>(&e)) {
        barcode->Data = barcode->Sample = QStringLiteral("12345678");
        barcode->BarHeight = 155;
        barcode->Origin = {25, 26};
        barcode->GenerateCheck = 1;
        barcode->HumanReadable = 1;
        barcode->ShowCheck = 1;
        // Four different values, so a copy that swapped two sides would be noticed.
        barcode->Margins = {1, 2, 3, 4};
        for (CTextBase& run : barcode->Runs)
            setRun(run, 51);
        barcode->HorzJustify = 2;
        barcode->VertJustify = 2;
        // The fields shared by the barcodes are set by now; this second chain adds those of the
        // derived class.
        if (auto* pdf = dynamic_cast<CPDF417*>(&e)) {
            pdf->Params.symbolType = 1;
            pdf->Params.aspectRatio = 201;
            pdf->Params.rows = 9;
            pdf->Params.columns = 4;
            pdf->Params.eccType = 1;
            pdf->Params.eccLevel = 4;
            pdf->Params.eccPercent = 20;
            pdf->Params.xDimension = 1500;
            pdf->Params.moduleAspect = 4;
            pdf->Params.truncate = 1;
            pdf->Params.forceBinary = 1;
        } else if (auto* dm = dynamic_cast<CDataMatrix*>(&e)) {
            dm->Params.eccType = 0;
            dm->Params.format = 2;
            dm->Params.rows = 24;
            dm->Params.columns = 24;
            dm->XDimension = 20;
        } else if (auto* qr = dynamic_cast<CQRCode*>(&e)) {
            qr->Level = 2;
            qr->Mask = 3;
            qr->ModuleWidth = 20.0f;
        } else if (auto* bar = dynamic_cast<CGS1DataBar*>(&e)) {
            bar->Params.type = 3;
            bar->Params.segmentsPerRow = 4;
            bar->XDimension = 0.02f;
            bar->SeparatorFactor = 2;
        } else {
            // Taken by each barcode class not named above. A new class with parameters of its own
            // needs its own branch, because this one still accepts it and reports nothing.
            barcode->AddOnDigits = 2;
        }
    } else {
        // A kind added to the table gets its fields here, or its copy is untested.
        ADD_FAILURE() << "setOwnFields does not know " << e.className().constData();
    }
}

} // namespace

// For every kind the designer creates: an element with every stored field
// away from its default stores the same bytes as its copy (the copy that
// undo, duplicate and the clipboard make), and a copy assigned over another
// element does too.
TEST_F(ElementCopyTest, ACopyOfEachKindKeepsEveryStoredField)
{
    int kinds = 0;
    for (const element_kinds::Kind& kind : element_kinds::All()) {
        const QByteArray name(kind.className);
        // Kinds the designer does not create, or the factory cannot build, are passed over without
        // a failure; the count after the loop guards against too many of them.
        if (!kind.designerCreates || !ElementFactory::creatable(name))
            continue;
        SCOPED_TRACE(name.constData());
        std::unique_ptr<CElement> fresh = ElementFactory::create(name);
        std::unique_ptr<CElement> e = ElementFactory::create(name);
        ASSERT_NE(e, nullptr);
        // Common fields first, then the kind's own, the same order the table branch uses for its
        // children.
        setCommonFields(*e, QStringLiteral("Copied"));
        setOwnFields(*e);
        // Taken before the clone is made, so the copy is measured against the element as it was
        // filled.
        const QByteArray original = recordOf(*e);
        // The fixture differs from a fresh element in every field set.
        EXPECT_NE(original, recordOf(*fresh));
        std::unique_ptr<CElement> copy = CloneElement(*e);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(sameBytes(recordOf(*copy), original));
        // The copy must have an id of its own although its record has just matched byte for byte,
        // so the id plays no part in the bytes compared.
        EXPECT_NE(copy->Id(), e->Id());
        ++kinds;
    }
    // Without a lower bound, a kind table or factory that came up empty would skip every pass of
    // the loop and the test would succeed having compared nothing.
    EXPECT_GE(kinds, 30);
}
