/*
 * Builds Data Matrix symbols from an element's data and stores their settings. Rebuild and
 * BuildForCheck share makeSymbol, which runs Encode, translates the data, picks a size and has the
 * generator fill the bits; the first then draws them and the second only tests that they fit. The
 * GS1 element changes just the Encode step, rewriting Data into the form with "~1" markers that
 * the later steps read.
 */
#include "barcode/matrix/data_matrix.h"

#include "barcode/matrix/gs1_split.h"

#include "model/helpers.h"
#include "model/template_writer.h"
#include "platform/archive.h"

#include <QCoreApplication>

#include <new>

QString CDataMatrix::DefaultSampleText()
{
    return QStringLiteral("TAVELLE DATA MATRIX SAMPLE - AN ECC-200 SYMBOL\r\n"
                          "Part number: 4711-0815-A    Lot: 2026/12/15\r\n"
                          "Description: sample carton label, 12 units\r\n"
                          "Net weight: 3.250 kg        Gross: 3.600 kg\r\n"
                          "Ship to: Warehouse 7, Dock B, Bay 14\r\n"
                          "Handling: keep dry, this side up, stack 4\r\n"
                          "Serial range: 000001 to 000012 inclusive\r\n"
                          "Packed by: line 3, shift 2, station 11\r\n"
                          "Best before: 2027-06-30, store below 25 C\r\n"
                          "Replace this text with the label's own data.\r\n"
                          "End of the sample data: eleven lines in all.");
}

// Derived classes start from here because a Rebuild in a base constructor would call the base's
// Encode, not theirs. Without a table row the style name is empty and the height 0.
CDataMatrix::CDataMatrix(NoBuild)
{
    Row = FindSymbology(kSymbology);
    StyleName = Row ? Row->DefaultStyleName() : QString();
    BarHeight = Row ? Row->defaultHeight : 0;
    Data = Sample = DefaultSampleText();
    LookupStyle();
}

CDataMatrix::CDataMatrix() : CDataMatrix(NoBuild{})
{
    Rebuild();
}

// Params and XDimension are the members this class adds; a new one has to be copied here too,
// while the defaulted copy constructor picks it up by itself.
CDataMatrix& CDataMatrix::operator=(const CDataMatrix& other)
{
    if (this != &other) {
        CMatrixSymbol::operator=(other);
        Params = other.Params;
        XDimension = other.XDimension;
    }
    return *this;
}

void CDataMatrix::Rebuild()
{
    std::vector<unsigned char> bits;
    int columns = 0, rows = 0, m = 0;
    if (makeSymbol(bits, columns, rows, m))
        RenderBitRows(bits, columns, rows, m, 1);
}

void CDataMatrix::BuildForCheck()
{
    std::vector<unsigned char> bits;
    int columns = 0, rows = 0, m = 0;
    if (makeSymbol(bits, columns, rows, m))
        BitRowsFit(bits, columns, rows, m, 1);
}

// The three numbers and the bits are meant for use only after true. Running out of memory ends in
// OutOfMemory, the other failures in RenderInvalid.
bool CDataMatrix::makeSymbol(std::vector<unsigned char>& bits, int& columns, int& rows, int& m)
{
    BeginBuild();
    if (!Encode()) {
        RenderInvalid();
        return false;
    }
    QByteArray bytes;
    // The size choice and the bit maker get the same eci and plain, so that the size is chosen for
    // the very data that is encoded.
    int eci = 0;
    // A "~1" that leads a plain Data Matrix's value fed to it is data; the element's own
    // data keeps it as the GS1 marker its label file meant.
    const bool plain = SymbologyId() == kSymbology && DataSource != SourceFixed;
    // GS1 data ("~1" first) takes no other set: the generator refuses it.
    if (!TranslatedData(bytes, &eci) ||
        !DM_GetSymbolSize(Params, bytes, &columns, &rows, eci, plain)) {
        // Capacity is given as the reason only when there are bytes to encode; empty data is not
        // too long.
        if (!bytes.isEmpty())
            RefuseCapacity(bytes);
        RenderInvalid();
        return false;
    }
    // XDimension is in hundredths of a mil: 2000 is 20 mil, which is 6 dots at 300 dpi.
    m = ModuleDots(XDimension, GetLengthDpi());
    try {
        if (!DM_MakeSymbolBits(Params, bytes, columns, rows, bits, eci, plain)) {
            RenderInvalid();
            return false;
        }
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return false;
    }
    return true;
}

// Both branches must keep the same field order. Loading goes through locals, so the members change
// only after the whole record has been read, and the symbol is then rebuilt from them.
void CDataMatrix::Serialize(platform::Archive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar << Params.eccType << Params.format << Params.rows << Params.columns << XDimension;
        SerializeDataAndPlace(ar);
        return;
    }
    tagDATAMATRIXPARAMS params;
    qint32 xDimension = 0;
    ar >> params.eccType >> params.format >> params.rows >> params.columns >> xDimension;
    SerializeDataAndPlace(ar);
    Params = params;
    XDimension = xDimension;
    Rebuild();
}

void CDataMatrix::WriteTemplate(TemplateWriter& out) const
{
    out << "  <barcode>\n";
    CElement::WriteTemplate(out);
    out << QStringLiteral("    <type=\"%1\"/>\n").arg(SymbologyId());
    out << QStringLiteral("    <position units=\"TMM\" x=\"%1\" y=\"%2\"/>\n")
               .arg(Origin.x())
               .arg(Origin.y());
    out << QStringLiteral("    <orientation=\"%1\"/>\n").arg(Orientation);
    out << QStringLiteral("    <ecc-type=\"%1\"/>\n").arg(Params.eccType);
    out << QStringLiteral("    <format=\"%1\"/>\n").arg(Params.format);
    out << QStringLiteral("    <size rows=\"%1\" columns=\"%2\"/>\n")
               .arg(Params.rows)
               .arg(Params.columns);
    // 2000 is written as 20.00.
    out << QStringLiteral("    <x-dimension units=\"mil\" value=\"%1\"/>\n")
               .arg(QString::number(XDimension / 100.0, 'f', 2));
    out << QStringLiteral("    <sample-data>%1</sample-data>\n").arg(EscapeXmlText(Sample));
    out << "  </barcode>\n";
}

// --- GS1 Data Matrix ---

CGS1DMatrix::CGS1DMatrix() : GS1Sourced<CDataMatrix>(NoBuild{})
{
    InitSymbology(kSymbology, DefaultData(), 1, 1, 0);
}

int CGS1DMatrix::Encode()
{
    if (!gs1ValuesHeld())
        return 0;
    // The variable's parts, each checked against its own AI, are the data.
    const int fromParts = gs1DataFromParts();
    // 0 means the parts were refused. A negative value means the data was fed whole, and the two
    // tests on fromParts below apply only to that case.
    if (fromParts == 0)
        return 0;
    // "~1" marks FNC1 for the generator: a '~' of a value fed whole is data, which no GS1
    // element string holds, not the start of a marker.
    if (fromParts < 0 && DataSource != SourceFixed)
        if (const qsizetype tilde = Data.indexOf(QLatin1Char('~')); tilde >= 0)
            return Refuse(
                QCoreApplication::translate(
                    "CBarcode", "the character \"~\" at position %1 is not in the GS1 set")
                    .arg(tilde + 1));
    // Data that is already marked comes through unchanged, so encoding it again adds no second
    // "~1".
    QString out;
    out.reserve(Data.size() + 2);
    const qsizetype n = Data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Data[i];
        if (c == u'%' && i + 1 < n && (Data[i + 1] == u'%' || Data[i + 1] == u'1')) {
            // "%%" stays for the escapes; "%1" is FNC1.
            out += Data[i + 1] == u'%' ? QStringLiteral("%%") : QStringLiteral("~1");
            // The pair is consumed as a whole. In "%%1" the second "%" would otherwise start a
            // "%1" and become FNC1; as it is, the text stays "%%1".
            ++i;
        } else {
            out += c;
        }
    }
    if (!out.startsWith(QStringLiteral("~1")))
        out.prepend(QStringLiteral("~1"));
    Data = out;
    // Data fed whole: the generator splits the same bytes; this says why they
    // do not split.
    QByteArray bytes, bracketed;
    QString why;
    // A failed translation is not refused here: Encode still returns 1, and makeSymbol translates
    // the data again and handles the failure.
    if (fromParts < 0 && TranslatedData(bytes) &&
        !gs1::SplitToBracketed(bytes, "~1", bracketed, &why))
        return Refuse(why);
    return 1;
}
