#pragma once

// A printer wired to a paper (no stock files), an element list and page labels of the caller's
// own instead of the programs' objects, printing through a backend.

#include "model/element_list.h"
#include "platform/print_backend.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/printer.h"

inline void WirePrinter(CPrinter& printer, platform::PrintBackend* backend, CPaper& paper,
                        CElementList& elements, CPageLabels& pageLabels)
{
    paper.SetStockFiles({QString(), QString(), QString()});
    paper.SetPrinter(&printer);
    printer.SetBackend(backend);
    printer.SetPaper(&paper);
    printer.SetElementList(&elements);
    printer.SetPageLabels(&pageLabels);
}
