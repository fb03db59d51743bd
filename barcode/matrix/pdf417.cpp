/*
 * Turns the element's data and parameter block into a PDF417 symbol, and saves both to archives
 * and templates. Drawing and checking share makeSymbol, which clears the last build, translates
 * the data, asks for the symbol's size and then fetches its bits. Rebuild draws those bits, while
 * BuildForCheck only tests whether they fit. Loading from an archive ends in a Rebuild, so the
 * bitmap follows the values read.
 */
#include "barcode/matrix/pdf417.h"

#include "barcode/matrix/data_matrix.h"
#include "model/helpers.h"
#include "model/template_writer.h"
#include "platform/archive.h"

#include <QCursor>
#include <QGuiApplication>

#include <new>

namespace {

// The wait cursor for a build when there is an application to show it.
class WaitCursor
{
public:
    // The cast gives null when there is no application object or it has no GUI.
    WaitCursor() : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        // Override cursors form a stack, so only an instance that pushed one may pop it.
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_on;
};

} // namespace

CPDF417::CPDF417()
{
    // An unknown symbology leaves the style name empty and the height 0. Data and style are set
    // before Rebuild, which encodes them.
    Row = FindSymbology(kSymbology);
    StyleName = Row ? Row->DefaultStyleName() : QString();
    BarHeight = Row ? Row->defaultHeight : 0;
    Data = Sample = CDataMatrix::DefaultSampleText();
    LookupStyle();
    Rebuild();
}

CPDF417& CPDF417::operator=(const CPDF417& other)
{
    if (this != &other) {
        CMatrixSymbol::operator=(other);
        Params = other.Params;
    }
    return *this;
}

void CPDF417::Rebuild()
{
    const WaitCursor wait;
    std::vector<unsigned char> bits;
    int columns = 0, rows = 0, m = 0;
    // A module aspect below one row draws the placeholder; the bitmap limit
    // bounds a large one.
    if (makeSymbol(bits, columns, rows, m))
        RenderBitRows(bits, columns, rows, m, Params.moduleAspect);
}

// The result of BitRowsFit can be dropped, because on failure it has already set the placeholder
// and the refusal.
void CPDF417::BuildForCheck()
{
    std::vector<unsigned char> bits;
    int columns = 0, rows = 0, m = 0;
    if (makeSymbol(bits, columns, rows, m))
        BitRowsFit(bits, columns, rows, m, Params.moduleAspect);
}

bool CPDF417::makeSymbol(std::vector<unsigned char>& bits, int& columns, int& rows, int& m)
{
    // Must come first: it clears the placeholder that the failure paths below set again.
    BeginBuild();
    QByteArray bytes;
    int eci = 0;
    if (!TranslatedData(bytes, &eci) ||
        !pdf417::GetSymbolSize(Params, bytes, &columns, &rows, eci)) {
        // Empty bytes mean that the translation refused with its own reason or that there was no
        // data; the capacity message is only for data the generator turned down.
        if (!bytes.isEmpty())
            RefuseCapacity(bytes);
        RenderInvalid();
        return false;
    }
    // 1299 hundredths of a mil at 300 dpi is 3.9 dots, so 4. A result of 0 passes here and is
    // caught by BitRowsFit.
    m = ModuleDots(Params.xDimension, GetLengthDpi());
    try {
        // Takes the same parameters, bytes and eci as the size query, so the generator can reuse
        // the symbol it kept; a size that differs from the one passed in makes it fail.
        if (!pdf417::MakeSymbolBits(Params, bytes, columns, rows, bits, eci)) {
            RenderInvalid();
            return false;
        }
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return false;
    }
    return true;
}

void CPDF417::Serialize(platform::Archive& ar)
{
    CElement::Serialize(ar);
    tagPDF417PARAMS& p = Params;
    if (ar.IsStoring()) {
        // The reading branch must keep this exact field order, with the shared tail last.
        ar << p.symbolType << p.aspectRatio << p.rows << p.columns << p.eccType << p.eccLevel
           << p.eccPercent << p.xDimension << p.moduleAspect << p.truncate << p.forceBinary;
        SerializeDataAndPlace(ar);
        return;
    }
    // Read into a local block and assigned once the tail is in too. The record holds no eci, since
    // each build derives it from the data.
    tagPDF417PARAMS q;
    ar >> q.symbolType >> q.aspectRatio >> q.rows >> q.columns >> q.eccType >> q.eccLevel >>
        q.eccPercent >> q.xDimension >> q.moduleAspect >> q.truncate >> q.forceBinary;
    SerializeDataAndPlace(ar);
    Params = q;
    Rebuild();
}

void CPDF417::WriteTemplate(TemplateWriter& out) const
{
    const tagPDF417PARAMS& p = Params;
    out << "  <barcode>\n";
    CElement::WriteTemplate(out);
    out << QStringLiteral("    <type=\"%1\"/>\n").arg(SymbologyId());
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(Origin.x())
               .arg(Origin.y());
    out << QStringLiteral("    <orientation=\"%1\"/>\n").arg(Orientation);
    out << QStringLiteral("    <error-correction type=\"%1\" level=\"%2\" percentage=\"%3\"/>\n")
               .arg(p.eccType)
               .arg(p.eccLevel)
               .arg(p.eccPercent);
    // Stored hundredths are written as mil with two decimals, 1299 as 12.99.
    out << QStringLiteral("    <module x-dimension units=\"mil\" value=\"%1\" "
                          "aspect-ratio=\"%2:1\"/>\n")
               .arg(QString::number(p.xDimension / 100.0, 'f', 2))
               .arg(p.moduleAspect);
    // The packed ratio is split again, 102 giving 1:2.
    out << QStringLiteral("    <symbol type=\"%1\" aspect-ratio=\"%2:%3\" rows=\"%4\" "
                          "columns=\"%5\"/>\n")
               .arg(p.symbolType)
               .arg(p.aspectRatio / 100)
               .arg(p.aspectRatio % 100)
               .arg(p.rows)
               .arg(p.columns);
    out << QStringLiteral("    <truncate=\"%1\"/>\n").arg(p.truncate);
    out << QStringLiteral("    <force-binary=\"%1\"/>\n").arg(p.forceBinary);
    // Free text, so it is escaped for XML, unlike the numbers above.
    out << QStringLiteral("    <sample-data>%1</sample-data>\n").arg(EscapeXmlText(Sample));
    out << "  </barcode>\n";
}
