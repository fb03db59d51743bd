#pragma once

#include <QString>
#include <QStringList>

class CDataNodeMap;
class CDatabaseLink;
class CElementList;
class CVariableList;

// True when every element of the list that is printed at all can be put on
// paper here (CElement::IsPrintable).
bool AllElementsPrintable(const CElementList& list);

// Why a print without a window refuses the label: each element that is
// printed but cannot be put on paper here, a picture by its file ("the
// picture ... is too large to print"), an embedded object by its name.
// Empty when every element can be printed.
QString UnprintableElementsText(const CElementList& list);

// Asked by every print of the designer before it starts: when the label holds
// elements that cannot be printed here (they stay blank on paper), asks
// whether to print anyway. True to go on: there are none, or the user chose
// Yes. A print without a window refuses such a label instead.
bool ConfirmPrintingUnprintable(const CElementList& list);

// Why the label's data cannot be read from its data source link: the
// fields the label reads (elements, the variables `nodes` says are used, the key field) that the
// link's record set does not hold, each named with what reads it, the
// declared columns its text file lacks, a field it reads holding damaged
// bytes, or the link not being connected; before these, a serial-number
// counter the store lacks. Empty for a label without a data source link or
// when every field is there.
QString MissingDatabaseFields(CDatabaseLink& link, const CElementList& elements,
                              const CVariableList& variables, const CDataNodeMap& nodes);

// Asked by the designer before a print starts: true when the label's fields
// are all in its data; otherwise one message names the missing ones and the
// print does not start.
bool ConfirmDatabaseFields();
