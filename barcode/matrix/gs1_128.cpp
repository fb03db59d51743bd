#include "barcode/matrix/gs1_128.h"

#include "barcode/matrix/gs1_split.h"

CUccEan128::CUccEan128() : GS1Sourced<CCode128Auto>(NoSetup{})
{
    InitSymbology(kSymbology, DefaultData(), 1, 1, 0);
}

int CUccEan128::Encode()
{
    if (!Data.startsWith(QLatin1String("%1")))
        Data.prepend(QLatin1String("%1"));
    // Element strings that do not split would be read as other AIs.
    QByteArray bytes, bracketed;
    QString why;
    if (!gs1ValuesHeld() || !GetDataBytes(bytes) ||
        !gs1::SplitToBracketed(bytes.mid(2), "%1", bracketed, &why)) {
        EncodedText.clear();
        HumanText.clear();
        return why.isEmpty() ? 0 : Refuse(why);
    }
    return CCode128::Encode();
}

void CUccEan128::LayoutText()
{
    gs1ReadableText(HumanText);
    CCode128Auto::LayoutText();
}
