/*
 * Keeps the value, look and position of a barcode symbol on a label and carries them through
 * editing, drawing and storage. A new value passes through ApplyDataRules into Data, and Rebuild
 * then renews the symbol from the element's current state. When a value cannot be encoded, the
 * Refuse methods keep the first reason in m_refusal. Editing methods mostly invalidate the old
 * area, change state, rebuild, update the bounds and invalidate the new area, in that order.
 * Serialize reads the older record layouts as well as the one it writes, and ends by looking up
 * the style and rebuilding.
 */
#include "barcode/barcode.h"

#include "barcode/barcode_preferences.h"
#include "barcode/barcode_style.h"
#include "barcode/ean_upc.h"
#include "model/box.h"
#include "model/globals.h"
#include "model/guide_service.h"
#include "model/helpers.h"
#include "model/preference_service.h"
#include "model/record_geometry.h"
#include "model/template_writer.h"
#include "platform/archive.h"
#include "platform/codepage.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

namespace {

// A bar height from a file, brought into the range a symbol can have.
qint32 clampBarHeight(qint32 h)
{
    // Zero and negative heights become 1, and heights above kMaxBarHeight are cut to it.
    return std::clamp(h, qint32(1), qint32(CBarcode::kMaxBarHeight));
}

// Any angle to 0, 90, 180 or 270.
int quarterOrientation(qint64 degrees)
{
    // The remainder of a negative angle is negative in C++, so a full turn is added and the
    // remainder taken again: -90 gives 270, and 450 gives 90.
    const int d = int(((degrees % 360) + 360) % 360);
    // Integer division drops to the quarter turn below: 135 becomes 90 and 359 becomes 270.
    return d / 90 * 90;
}

// Never returns, so a reader can call it in the middle of a record and no later field is read.
[[noreturn]] void unexpectedFormat(const char* what)
{
    throw platform::ArchiveError(platform::ArchiveError::BadData, what);
}

} // namespace

QString CBarcode::InvalidDataText()
{
    return QStringLiteral("BARCODE DATA INVALID");
}

CBarcode::CBarcode()
{
    const BarcodeElementPreferences& p = theBarcodePreferences;
    const CLogFont font(p.Font);
    // Each run gets a font of its own, built from the same preference, so the font of one run can
    // change without the others.
    for (CTextBase& run : Runs) {
        run.CreateOwnFont(&font);
        run.Colour = 0;
    }
    HorzJustify = p.HorzJustify;
    VertJustify = p.VertJustify;
}

// The BarcodeElementServices base is default-constructed, not copied; what the copy has to share
// with the source comes through CopyMembers.
CBarcode::CBarcode(const CBarcode& other) : CElement(other), BarcodeElementServices()
{
    CopyMembers(other);
}

CBarcode& CBarcode::operator=(const CBarcode& other)
{
    if (this != &other) {
        CElement::operator=(other);
        CopyMembers(other);
    }
    return *this;
}

CBarcode::~CBarcode() = default;

// Both the copy constructor and the assignment rely on this list, so a new field that belongs to
// the symbol has to be added here too. The check state in m_held and m_checking is not carried
// over.
void CBarcode::CopyMembers(const CBarcode& other)
{
    Row = other.Row;
    Data = other.Data;
    EncodedText = other.EncodedText;
    DataWithoutCheck = other.DataWithoutCheck;
    CheckChars = other.CheckChars;
    Sample = other.Sample;
    Margins = other.Margins;
    ModuleWidths = other.ModuleWidths;
    Pattern = other.Pattern;
    BarHeight = other.BarHeight;
    Origin = other.Origin;
    BarRect = other.BarRect;
    Bitmap = other.Bitmap;
    HumanText = other.HumanText;
    Runs = other.Runs;
    TextRect = other.TextRect;
    HorzJustify = other.HorzJustify;
    VertJustify = other.VertJustify;
    StylePtr = other.StylePtr;
    StyleName = other.StyleName;
    GenerateCheck = other.GenerateCheck;
    ShowCheck = other.ShowCheck;
    HumanReadable = other.HumanReadable;
    AddOnDigits = other.AddOnDigits;
    // The add-on and the frame are owned, so the copy gets objects of its own; an absent one stays
    // null and drops whatever the target had.
    AddOn = other.AddOn ? std::make_unique<CEanAddOn>(*other.AddOn) : nullptr;
    Frame = other.Frame ? std::make_unique<CBox>(*other.Frame) : nullptr;
    // The copied bitmap may be the placeholder: the copy must know it too.
    m_placeholder = other.m_placeholder;
    m_refusal = other.m_refusal;
}

// For an unknown id Row becomes null and everything else stays as it was. The stored preferences
// apply when they were saved for this same symbology; otherwise the row's defaults and the passed
// values are used.
void CBarcode::InitSymbology(int id, const QString& sampleText, int generate, int human, int show)
{
    Row = FindSymbology(id);
    if (!Row)
        return;
    const BarcodeElementPreferences& p = theBarcodePreferences;
    if (p.Type == id) {
        StyleName = p.Style;
        // A preference height of 0 or less means none was set, so the symbology's default is
        // taken.
        BarHeight = p.Height > 0 ? clampBarHeight(p.Height) : Row->defaultHeight;
        // A negative preference means not set: -1 falls back to the passed value, while 0 is a
        // real choice and stays 0.
        GenerateCheck = p.CalcChecksum >= 0 ? p.CalcChecksum : generate;
        HumanReadable = p.ShowHuman >= 0 ? p.ShowHuman : human;
        ShowCheck = p.ShowChecksum >= 0 ? p.ShowChecksum : show;
    } else {
        StyleName = Row->DefaultStyleName();
        BarHeight = Row->defaultHeight;
        GenerateCheck = generate;
        HumanReadable = human;
        ShowCheck = show;
    }
    Data = sampleText;
    Sample = sampleText;
    // LookupStyle also recalculates the module widths, so it has to come before Rebuild.
    LookupStyle();
    Rebuild();
}

void CBarcode::SetAddOnDigits(int digits)
{
    // Anything but 2 or 5 means no add-on: 3 is stored as 0 and an existing add-on is released.
    AddOnDigits = digits == 2 || digits == 5 ? digits : 0;
    AddOn = AddOnDigits ? std::make_unique<CEanAddOn>(AddOnDigits) : nullptr;
}

// Without a Row there is no family to search, so StylePtr becomes null. StyleName is kept either
// way, which lets Serialize still write the name.
void CBarcode::LookupStyle()
{
    const int family = Row ? Row->family : -1;
    StylePtr = family >= 0 ? theBarcodeStyleList.Find(StyleName, family) : nullptr;
    CalcModuleWidths();
}

// On failure bytes comes back empty, so a caller cannot go on with part of the value.
bool CBarcode::GetDataBytes(QByteArray& bytes) const
{
    if (!platform::CodePage::fits(Data)) {
        bytes.clear();
        return false;
    }
    bytes = platform::CodePage::encode(Data);
    return true;
}

namespace {

QString barcodeTr(const char* text)
{
    return QCoreApplication::translate("CBarcode", text);
}

// A character as a reason quotes it: itself when it prints (a space too), else its code.
QString shownCharacter(char32_t c)
{
    if (QChar::isPrint(c))
        return QString::fromUcs4(&c, 1);
    // Pads the code to four hexadecimal digits, so character 7 is shown as U+0007.
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// The position is shown to the user and counts from 1.
QString characterReason(char32_t c, qsizetype position, const QString& symbology)
{
    return barcodeTr("the character \"%1\" at position %2 is not in the %3 set")
        .arg(shownCharacter(c), QString::number(position), symbology);
}

} // namespace

QString CBarcode::SymbologyName() const
{
    return Row ? Row->Name() : GetTypeName();
}

// The first reason wins: later ones are dropped while m_refusal holds text. Returning 0 lets an
// encoder refuse and leave in a single return statement.
int CBarcode::Refuse(const QString& why)
{
    if (m_refusal.isEmpty())
        m_refusal = why;
    return 0;
}

int CBarcode::RefuseCharacter(const QByteArray& bytes, qsizetype index)
{
    // An index outside the bytes points at no character, so the reason is worked out from Data
    // instead.
    if (index < 0 || index >= bytes.size())
        return Refuse(DataRefusal());
    const QString c = platform::CodePage::decode(bytes.mid(index, 1));
    // A byte that decodes to nothing is quoted as a question mark; index + 1 turns the zero-based
    // index into a position.
    return Refuse(characterReason(c.isEmpty() ? U'?' : char32_t(c.at(0).unicode()), index + 1,
                                  SymbologyName()));
}

// Fixed data goes through the code page. Data from any other source is taken code by code, so that
// control characters and the codes 0x81 to 0x88 reach the encoder as single bytes of the same
// value.
bool CBarcode::GetControlBytes(QByteArray& bytes)
{
    if (DataSource == SourceFixed)
        return GetDataBytes(bytes);
    bytes.clear();
    bytes.reserve(Data.size());
    qsizetype position = 0;
    // Walking code points rather than UTF-16 units makes a surrogate pair count as one position in
    // the reason.
    for (const char32_t c : Data.toUcs4()) {
        ++position;
        // 0x81 passes as the byte 0x81, while 0x80, 0x89 and an accented letter such as 0xE9 are
        // refused.
        if (c < 0x80 || (c >= 0x81 && c <= 0x88)) {
            bytes += char(c);
            continue;
        }
        // The bytes gathered so far are dropped, so a refused value leaves nothing to encode.
        bytes.clear();
        Refuse(characterReason(c, position, SymbologyName()));
        return false;
    }
    return true;
}

int CBarcode::RefuseLength(const QString& lengths, qsizetype count)
{
    return Refuse(barcodeTr("%1 takes %2 characters, the value has %3")
                      .arg(SymbologyName(), lengths, QString::number(count)));
}

int CBarcode::RefuseTooLong(int max, qsizetype count)
{
    return Refuse(barcodeTr("%1 takes at most %2 characters, the value has %3")
                      .arg(SymbologyName(), QString::number(max), QString::number(count)));
}

int CBarcode::RefuseCheck(char given, char computed)
{
    return Refuse(barcodeTr("the check character \"%1\" is wrong, \"%2\" is right")
                      .arg(QString(QLatin1Char(given)), QString(QLatin1Char(computed))));
}

// Finds the reason after the fact: an empty value first, then the first character outside the code
// page, and a general sentence when every character fits and the trouble lies elsewhere.
QString CBarcode::DataRefusal() const
{
    if (Data.isEmpty())
        return barcodeTr("the value is empty");
    const QList<uint> chars = Data.toUcs4();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[i]), 1);
        if (!platform::CodePage::fits(one))
            return characterReason(chars[i], i + 1, SymbologyName());
    }
    return barcodeTr("%1 cannot hold the value").arg(SymbologyName());
}

// Clears the results of encoding, not Data, Pattern or Bitmap.
void CBarcode::ClearEncoding()
{
    EncodedText.clear();
    DataWithoutCheck.clear();
    CheckChars.clear();
    HumanText.clear();
}

bool CBarcode::StartEncoding(QByteArray& bytes)
{
    // Clearing comes first, so a value that fails to convert does not leave the previous value's
    // text and check characters behind.
    ClearEncoding();
    return GetDataBytes(bytes);
}

// --- Geometry ---

void CBarcode::Offset(int dx, int dy)
{
    // Moves the finished layout without rebuilding it. Origin is not touched: PlaceAt and
    // ApplyTracking set it themselves.
    if (!dx && !dy)
        return;
    BarRect = BarRect.translated(dx, dy);
    for (CTextBase& run : Runs) {
        run.X += dx;
        run.Y += dy;
    }
    if (!TextRect.isEmpty())
        TextRect = TextRect.translated(dx, dy);
    if (AddOn)
        AddOn->Offset(dx, dy);
    if (Frame)
        for (QPoint& c : Frame->Corners)
            c += QPoint(dx, dy);
}

void CBarcode::PlaceAt(LabelWindow* window, int x, int y)
{
    // Snapping comes before the shift is worked out, so the layout and Origin move by the same
    // amount: with Origin at 100 and a snapped point at 130, everything moves by 30.
    const QPoint p = services::guides().SnapPoint(window, QPoint(x, y));
    Offset(p.x() - Origin.x(), p.y() - Origin.y());
    Origin = p;
    UpdateBounds(window);
    Invalidate(window, false);
}

void CBarcode::CalcBounds(LabelWindow* window)
{
    platform::Rect b;
    bool any = false;
    auto add = [&](const platform::Rect& r) {
        // An empty rectangle, such as that of a symbol without text, must not pull the bounds
        // towards its position.
        if (r.isEmpty())
            return;
        b = any ? b.united(r) : r;
        any = true;
    };
    add(BarRect);
    add(TextRect);
    if (AddOn) {
        add(AddOn->BarRect);
        add(AddOn->TextRect);
    }
    if (Frame) {
        Frame->CalcBounds(window);
        // A corner is a point without area, so it is widened to one unit each way; otherwise add
        // would skip it as empty.
        for (const QPoint& c : Frame->Corners)
            add(platform::Rect(c.x(), c.y(), c.x() + 1, c.y() + 1));
    }
    // With nothing laid out, the bounds shrink to an empty rectangle at Origin.
    Bounds = any ? b : platform::Rect(Origin.x(), Origin.y(), Origin.x(), Origin.y());
}

void CBarcode::DrawBody(QPainter& dc, const platform::Rect& clip)
{
    // SetData clears Data for an empty value without rebuilding, so Bitmap may still hold the
    // previous symbol; this test keeps it from being drawn.
    if (!Data.isEmpty())
        drawSymbol(dc, clip);
    // The outline and the handles across the bars go over the symbol, as
    // every element draws them after itself.
    DrawTracker(dc);
}

void CBarcode::drawSymbol(QPainter& dc, const platform::Rect& clip)
{
    if (Bitmap.IsAllocated()) {
        if (IsPrinterDC(dc)) {
            // Printers get the bars 1:1 in device pixels: what the style asks
            // for, whole dots, never scaled.
            const QPointF device = dc.transform().map(QPointF(BarRect.left, BarRect.top));
            // PaintUnscaled ignores the painter's transform, so the corner is mapped to device
            // pixels beforehand and rounded to the nearest: 120.6 becomes 121.
            Bitmap.PaintUnscaled(dc, QPoint(qRound(device.x()), qRound(device.y())));
        } else {
            const QRectF target(BarRect.left, BarRect.top, BarRect.width(), BarRect.height());
            const QRectF clipRect(clip.left, clip.top, clip.width(), clip.height());
            // An empty clip rectangle stands for no clipping, not for nothing to paint.
            Bitmap.Paint(dc, target, clip.isEmpty() ? nullptr : &clipRect);
        }
    }
    if (AddOn)
        AddOn->Draw(dc, clip);
    for (const CTextBase& run : Runs)
        if (!run.GetText().isEmpty())
            run.Draw(dc, clip);
    if (Frame)
        Frame->DrawBody(dc, clip);
}

// Turns a finished drag into a move, a new bar height or both. The corner that follows the drag
// depends on the orientation, and the size change is measured along the bars: height at 0 and 180,
// width at 90 and 270.
void CBarcode::ApplyTracking(LabelWindow*)
{
    const platform::Rect& S = StartRect;
    const platform::Rect& T = TrackRect;
    if (S == T)
        return;
    int dx = 0, dy = 0, change = 0;
    switch (Orientation) {
    case 90:
        dx = T.right - S.right, dy = T.top - S.top, change = T.width() - S.width();
        break;
    case 180:
        dx = T.right - S.right, dy = T.bottom - S.bottom, change = T.height() - S.height();
        break;
    case 270:
        dx = T.left - S.left, dy = T.bottom - S.bottom, change = T.width() - S.width();
        break;
    default:
        // Upright example: dragging the top edge from 100 up to 80 gives dy = -20 and change = 20,
        // so Origin rises by 20 and the bars grow by 20.
        dx = T.left - S.left, dy = T.top - S.top, change = T.height() - S.height();
        break;
    }
    Origin += QPoint(dx, dy);
    // A new bar height needs a rebuild; a plain move can shift the existing layout.
    if (change) {
        BarHeight = std::clamp(BarHeight + change, kMinResizeHeight, kMaxBarHeight);
        Rebuild();
    } else {
        Offset(dx, dy);
    }
}

int CBarcode::StepDegrees() const
{
    // The step rounds to the nearest degree: a three-quarter turn of
    // 4.71238898038 radians is 270 degrees, as every other element turns.
    return RoundCoord(services::preferences().RotationAngle() * 180.0 / kPi);
}

void CBarcode::Rotate(LabelWindow* window)
{
    Invalidate(window, true);
    // The sum is made in 64 bits so it cannot overflow, then brought back to a quarter turn: 270
    // plus 180 gives 450, stored as 90.
    Orientation = quarterOrientation(qint64(Orientation) + StepDegrees());
    Rebuild();
    UpdateBounds(window);
    Invalidate(window, false);
}

void CBarcode::RotateAbout(LabelWindow* window, int x, int y)
{
    // The old area has to be invalidated while the bounds still describe it; the new one follows
    // after UpdateBounds.
    Invalidate(window, true);
    const int step = StepDegrees();
    Orientation = quarterOrientation(qint64(Orientation) + step);
    // Origin turns about the given point by the same step as the orientation, before Rebuild runs.
    RotatePoint(Origin, x, y, step);
    Rebuild();
    UpdateBounds(window);
    Invalidate(window, false);
}

bool CBarcode::CanUseHandle(int handle) const
{
    if (!Row || !Row->heightAdjustable)
        return false;
    // Handles act along the bars, matching the direction in which ApplyTracking measures the
    // change.
    if (Orientation == 0 || Orientation == 180)
        return handle == HandleTop || handle == HandleBottom;
    return handle == HandleRight || handle == HandleLeft;
}

// --- Data ---

void CBarcode::Rebuilt(LabelWindow* window)
{
    Rebuild();
    UpdateBounds(window);
    Invalidate(window, false);
    TellOwner(window);
}

void CBarcode::SetData(const QString& data, int, const QString&, int flag)
{
    if (IgnoresBatchData())
        return;
    LabelWindow* window = theLabelWnd;
    // A value for a check is stored without rebuilding or redrawing. m_held goes from Taken to
    // Encoded in CheckHeldValue, and FinishHeldData later does the postponed rebuild.
    if (flag == DataForCheck) {
        // Encoded when the check asks (CheckHeldValue): once, however many routes bring it.
        if (data.isEmpty()) {
            Data.clear();
            return;
        }
        TakeData(data);
        m_held = HeldData::Taken;
        return;
    }
    // This route rebuilds the symbol itself, so a value held from an earlier check needs no
    // finishing.
    m_held = HeldData::None;
    Invalidate(window, true);
    if (data.isEmpty()) {
        Data.clear();
        return;
    }
    TakeData(data);
    Rebuilt(window);
}

void CBarcode::CheckHeldValue()
{
    // Does nothing unless a value is waiting, so a second call does not encode it again.
    if (m_held != HeldData::Taken)
        return;
    m_held = HeldData::Encoded;
    m_checking = true;
    BuildForCheck();
    m_checking = false;
}

void CBarcode::FinishHeldData()
{
    // Taken and Encoded both lead to the full rebuild, so the symbol catches up even if the check
    // never asked for the value.
    if (m_held == HeldData::None)
        return;
    m_held = HeldData::None;
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    Rebuilt(window);
}

void CBarcode::TakeData(const QString& data)
{
    // The rules work on a local copy, so Data receives the finished text in one step.
    QString d = data;
    ApplyDataRules(d);
    Data = d;
}

void CBarcode::BeginDataEntry()
{
    EnterInitialData();
    CElement::BeginDataEntry();
}

void CBarcode::EndDataEntry()
{
    // Values that came from outside give way to the sample again; fixed data stays.
    if (DataSource != SourceFixed) {
        LabelWindow* window = theLabelWnd;
        Invalidate(window, true);
        TakeData(Sample);
        Rebuild();
        UpdateBounds(window);
        Invalidate(window, false);
    }
    CElement::EndDataEntry();
}

void CBarcode::OnPrinterChanged(LabelWindow* window)
{
    Invalidate(window, true);
    // The module widths are worked out anew before the rebuild, so the symbol does not keep those
    // of the previous printer.
    CalcModuleWidths();
    Rebuild();
    UpdateBounds(window);
    Invalidate(window, false);
}

void CBarcode::SetSampleData(LabelWindow* window, const QString& data)
{
    // Data is not set here; EndDataEntry and Refresh are what pass Sample on to it.
    Sample = data;
    Rebuild();
    UpdateBounds(window);
    Invalidate(window, false);
}

void CBarcode::Refresh()
{
    LabelWindow* window = theLabelWnd;
    Invalidate(window, true);
    TakeData(Sample);
    Rebuilt(window);
}

void CBarcode::RebuildAndRedraw(LabelWindow* window)
{
    Invalidate(window, true);
    Rebuild();
    UpdateBounds(window);
    Invalidate(window, false);
}

// --- The record ---

void CBarcode::Serialize(platform::Archive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        // The order written here has to match what the reading half expects for the newest
        // version, field by field.
        ar << Data << Sample << BarHeight << Origin << GenerateCheck << HumanReadable << ShowCheck
           << StyleName;
        ar.WriteCount(Margins.size());
        for (quint16 m : Margins)
            ar << m;
        ar << qint32(Orientation);
        for (CTextBase& run : Runs)
            run.Serialize(ar);
        ar << HorzJustify << VertJustify << AddOnDigits;
        // A style record is written even without a style, carrying the name and family, because
        // the reader expects one from version 230 on.
        tagBARCODESTYLE record;
        if (StylePtr) {
            record = *StylePtr;
        } else {
            record.name = StyleName;
            record.family = Row ? Row->family : -1;
        }
        CBarcodeStyleList::WriteRecord(ar, record);
        return;
    }

    const int v = theFileVersion;
    // These fields go into locals and reach the members at the end, so a bad margin count leaves
    // Data, Sample and BarHeight as they were.
    QString data, sample, styleName;
    qint32 height = 0, generate = 0, human = 0, show = 0, orientation = 0, dropped = 0;
    QPoint origin;
    ar >> data >> sample >> height;
    // Records below 250 carry a rectangle here. Below 200 its top-left corner is the origin; from
    // 200 to 249 it is read merely to get past it, as the origin follows separately.
    if (v < 250) {
        platform::Rect old;
        ar >> old;
        if (v < 200) {
            origin = old.topLeft();
            CheckRecordCoordinate(origin.x());
            CheckRecordCoordinate(origin.y());
        }
    }
    if (v >= 200)
        ReadRecordGeometry(ar, origin);
    // The value is unused, but it must be read to keep the following fields in step.
    if (v < 250)
        ar >> dropped;
    ar >> generate >> human >> show;
    if (v < 250)
        ar >> dropped;
    ar >> styleName;
    if (ar.ReadCount(2) != 4)
        unexpectedFormat("barcode margins");
    std::array<quint16, 4> margins{};
    for (quint16& m : margins)
        ar >> m;
    ar >> orientation;
    if (v < 110) {
        qint32 filter = 0, coercion = 0;
        ar >> filter >> coercion;
        Filter = filter;
        Coercion = coercion;
    }
    if (v < 250) {
        // Before version 250 a record held one font, which is given to all the runs.
        CLogFont font;
        font.Serialize(ar);
        for (CTextBase& run : Runs)
            run.SetFont(&font);
    } else {
        for (CTextBase& run : Runs)
            run.Serialize(ar);
        qint32 horz = 0, vert = 0, addOn = 0;
        ar >> horz >> vert >> addOn;
        // SetAddOnDigits would quietly turn a wrong count into 0, so the record is refused before
        // that.
        if (addOn != 0 && addOn != 2 && addOn != 5)
            unexpectedFormat("barcode add-on");
        HorzJustify = horz;
        VertJustify = vert;
        SetAddOnDigits(addOn);
    }
    if (v >= 230) {
        tagBARCODESTYLE record;
        // Read before LookupStyle below searches the same style list; the local record is not used
        // again.
        theBarcodeStyleList.SerializeStyle(ar, record);
    }

    Data = data;
    Sample = sample;
    BarHeight = clampBarHeight(height);
    Origin = origin;
    GenerateCheck = generate;
    HumanReadable = human;
    ShowCheck = show;
    StyleName = styleName;
    Margins = margins;
    Orientation = quarterOrientation(orientation);
    // Row is not part of the record, so it must be set before reading; without it no style is
    // found.
    LookupStyle();
    Rebuild();
}

void CBarcode::WriteTemplate(TemplateWriter& out) const
{
    out << "  <barcode>\n\n";
    CElement::WriteTemplate(out);
    out << QStringLiteral("    <type=\"%1\"/>\n").arg(SymbologyId());
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(Origin.x())
               .arg(Origin.y());
    out << QStringLiteral("    <height units=\"TMM\" value=\"%1\"/>\n").arg(BarHeight);
    out << QStringLiteral("    <orientation=\"%1\"/>\n").arg(Orientation);
    out << QStringLiteral("    <checksum generate=\"%1\" show=\"%2\"/>\n")
               .arg(GenerateCheck)
               .arg(ShowCheck);
    out << QStringLiteral("    <human-readable=\"%1\"/>\n").arg(HumanReadable);
    out << "\n";
    // The template has room for one font, so the first run's stands for the symbol; a run without
    // a font writes none.
    if (const CLogFont* font = Runs[0].GetFont())
        font->WriteTemplate(out);
    out << QStringLiteral("    <justification horizontal=\"%1\" vertical=\"%2\"/>\n")
               .arg(HorzJustify)
               .arg(VertJustify);
    out << QStringLiteral("    <add-on=\"%1\"/>\n").arg(AddOnDigits);
    if (StylePtr)
        CBarcodeStyleList::WriteStyleTemplate(out, *StylePtr);
    // The sample is free text and is escaped, so a character such as < cannot break the markup.
    out << QStringLiteral("    <sample-data>%1</sample-data>\n").arg(EscapeXmlText(Sample));
    out << "\n  </barcode>\n\n";
}

void RegisterBarcodeBase()
{
    // Has to run before the class is looked up by this name.
    platform::registerClass<CBarcode>("CBarcode", "CElement");
}
