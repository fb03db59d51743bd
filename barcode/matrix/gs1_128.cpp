#include "barcode/matrix/gs1_128.h"

#include "barcode/barcode_preferences.h"
#include "barcode/matrix/gs1_split.h"

CUccEan128::CUccEan128() : GS1Sourced<CCode128Auto>(NoSetup{})
{
    Row = FindSymbology(kSymbology);
    const BarcodeElementPreferences& p = theBarcodePreferences;
    if (Row && p.Type == kSymbology) {
        StyleName = p.Style;
        BarHeight = p.Height > 0 ? p.Height : Row->defaultHeight;
        GenerateCheck = p.CalcChecksum >= 0 ? p.CalcChecksum : 1;
        HumanReadable = p.ShowHuman >= 0 ? p.ShowHuman : 1;
    } else {
        StyleName = Row ? Row->DefaultStyleName() : QString();
        BarHeight = Row ? Row->defaultHeight : 0;
        GenerateCheck = 1;
        HumanReadable = 1;
    }
    Data = Sample = DefaultData();
    LookupStyle();
    Rebuild();
}

int CUccEan128::Encode()
{
    if (!Data.startsWith(QLatin1String("%1")))
        Data.prepend(QLatin1String("%1"));
    // Element strings that do not split would be read as other AIs.
    QByteArray bytes, bracketed;
    if (!GetDataBytes(bytes) || !gs1::SplitToBracketed(bytes.mid(2), "%1", bracketed)) {
        EncodedText.clear();
        HumanText.clear();
        return 0;
    }
    return CCode128::Encode();
}

void CUccEan128::LayoutText()
{
    gs1ReadableText(HumanText);
    CCode128Auto::LayoutText();
}
