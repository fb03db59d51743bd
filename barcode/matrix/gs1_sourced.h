#pragma once

#include "barcode/matrix/gs1_split.h"
#include "model/gs1_source.h"
#include "platform/codepage.h"

#include <QString>

// A GS1 symbol over its symbol class Base: its data comes from the GS1 data
// variable its source names, taken whole when the source is set, and that
// variable's print run ends with the data entry.
template <class Base> class GS1Sourced : public Base
{
public:
    using Base::Base;

    void SetDataSource(int kind, const QString& sourceName) override
    {
        Base::SetDataSource(kind, sourceName);
        if (GS1DataSource* source = FindGS1DataSource(kind, sourceName)) {
            this->Data = this->Sample = source->GetBarcodeData();
            this->Rebuild();
        }
    }

    // The variable's readable text (each AI in parentheses); data typed or fed whole without
    // the FNC1 that leads it.
    QString ShownData() const override
    {
        QString text;
        if (gs1ReadableText(text))
            return text;
        text = this->Data;
        if (text.startsWith(QLatin1String("%1")) || text.startsWith(QLatin1String("~1")))
            text.remove(0, 2);
        return text;
    }

    void EndDataEntry() override
    {
        EndGS1Printing(this->DataSource, this->SourceName);
        Base::EndDataEntry();
    }

protected:
    // The variable's readable text (each AI in parentheses) into text; false,
    // text untouched, when the element takes no data from such a variable.
    bool gs1ReadableText(QString& text) const
    {
        GS1DataSource* source = FindGS1DataSource(this->DataSource, this->SourceName);
        if (!source)
            return false;
        text = source->GetReadableText();
        return true;
    }

    // The data made of the variable's parts: lead, then their element string ("%1" for FNC1),
    // each part checked against its own AI. 1 when the data was so made, 0 after Refuse when a
    // part does not hold what its AI takes, -1 (the data untouched) when no variable with parts
    // feeds the element: data typed or fed whole is read with the AI table.
    int gs1DataFromParts(const QString& lead = {})
    {
        GS1DataSource* source = FindGS1DataSource(this->DataSource, this->SourceName);
        const QList<GS1Part> parts = source ? source->GetParts() : QList<GS1Part>();
        if (parts.isEmpty())
            return -1;
        QString joined, why;
        if (!gs1::JoinParts(parts, joined, &why))
            return this->Refuse(why);
        this->Data = lead + joined;
        return 1;
    }

    // False when a value of the variable has a character the code page
    // lacks: its script, which works in the code page, would carry a '?'
    // in its place into the symbol, a valid GS1 character.
    bool gs1ValuesHeld() const
    {
        QString readable;
        return !gs1ReadableText(readable) || platform::CodePage::fits(readable);
    }
};
