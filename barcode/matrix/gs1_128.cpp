#include "barcode/matrix/gs1_128.h"

#include "barcode/matrix/gs1_split.h"

CUccEan128::CUccEan128() : GS1Sourced<CCode128Auto>(NoSetup{})
{
    InitSymbology(kSymbology, DefaultData(), 1, 1, 0);
}

int CUccEan128::Encode()
{
    // The variable's parts, each checked against its own AI, are the data;
    // data without them is read with the AI table.
    const int fromParts = gs1DataFromParts(QStringLiteral("%1"));
    if (fromParts == 0) {
        ClearEncoding();
        return 0;
    }
    if (fromParts < 0 && !Data.startsWith(QLatin1String("%1")))
        Data.prepend(QLatin1String("%1"));
    // Element strings that do not split would be read as other AIs.
    QByteArray bytes, bracketed;
    QString why;
    if (!gs1ValuesHeld() || !GetDataBytes(bytes) ||
        (fromParts < 0 && !gs1::SplitToBracketed(bytes.mid(2), "%1", bracketed, &why))) {
        ClearEncoding();
        return why.isEmpty() ? 0 : Refuse(why);
    }
    return CCode128::Encode();
}

void CUccEan128::LayoutText()
{
    gs1ReadableText(HumanText);
    CCode128Auto::LayoutText();
}
