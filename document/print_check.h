#pragma once

class CElementList;

// True when every element of the list that is printed at all can be put on
// paper here (CElement::IsPrintable).
bool AllElementsPrintable(const CElementList& list);

// Asked by every print of the designer before it starts: when the label holds
// elements that cannot be printed here (they stay blank on paper), asks
// whether to print anyway. True to go on: there are none, or the user chose
// Yes. A print without a window refuses such a label instead.
bool ConfirmPrintingUnprintable(const CElementList& list);
