#pragma once

#include "model/data_node.h"
#include "model/element.h"
#include "model/variable_service.h"

#include <QList>
#include <QString>

class CElementList;
class QWidget;

// One application-identifier part of a GS1 element string as its data
// variable holds it now: the AI as written before the data ("17", "3102"),
// the data, and whether an FNC1 separator follows it when a part comes after.
struct GS1Part
{
    QString ai;
    QString data;
    bool separatorAfter = false;
};

// What a GS1 symbol asks of the GS1 data variable it takes its data from.
// The GS1 data variable (kind 16) implements it beside its variable class.
class GS1DataSource
{
public:
    virtual ~GS1DataSource() = default;
    // The application identifiers and their data, FNC1 written "%1".
    virtual QString GetBarcodeData() const = 0;
    // Each AI in parentheses followed by its data, as printed under the
    // symbol.
    virtual QString GetReadableText() const = 0;
    // The parts with their current data, in order, so that a symbol checks
    // each against its own AI and never has to find them again in the
    // joined string.
    virtual QList<GS1Part> GetParts() const = 0;
    // Puts every part back to its fixed data at the end of a print run.
    virtual void EndPrinting() = 0;
    // The variable's data dialog over parent, restricted to one application
    // identifier unless onlyAI is -1, offering the label's elements as parts:
    // on an empty list for a new variable, on the current parts otherwise (the
    // variable's node in the label's graph then renewed). True on OK.
    virtual bool NewSource(QWidget* /*parent*/, int /*onlyAI*/, const CElementList& /*elements*/)
    {
        return false;
    }
    virtual bool EditSource(QWidget* /*parent*/, int /*onlyAI*/, const CElementList& /*elements*/,
                            CDataNodeMap& /*nodes*/)
    {
        return false;
    }
};

// The GS1 data variable of that name in the label's variables (kind 16,
// name without regard to case); nullptr when there is none.
inline GS1DataSource* FindGS1DataSource(const QString& name)
{
    return dynamic_cast<GS1DataSource*>(services::variables().FindVariable(KindGS1Data, name));
}

// The GS1 data variable feeding an element whose source is kind and name:
// nullptr unless kind is the GS1 data source and the variable exists.
inline GS1DataSource* FindGS1DataSource(int kind, const QString& name)
{
    return kind == SourceGS1Data ? FindGS1DataSource(name) : nullptr;
}

// Ends the print run of the GS1 data variable feeding such an element.
inline void EndGS1Printing(int kind, const QString& name)
{
    if (GS1DataSource* source = FindGS1DataSource(kind, name))
        source->EndPrinting();
}
