#pragma once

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

    // False when a value of the variable has a character the code page
    // lacks: its script, which works in the code page, would carry a '?'
    // in its place into the symbol, a valid GS1 character.
    bool gs1ValuesHeld() const
    {
        QString readable;
        return !gs1ReadableText(readable) || platform::CodePage::fits(readable);
    }
};
