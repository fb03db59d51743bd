#pragma once

// What the printing benchmarks share: messages on the console and a printer
// with its paper, label and page labels on a backend of their choice.
#include "model/element_list.h"
#include "model/model_classes.h"
#include "platform/messages.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/printer.h"

#include <cstdio>

// Messages go to the console: there are no message boxes here.
class ConsoleSink : public platform::MessageSink
{
public:
    int show(const platform::Message& m) override
    {
        std::fprintf(stderr, "message %d: %s\n", m.id, qPrintable(m.text));
        return platform::IDOK;
    }
};

// A printer on a Backend, wired to its paper (no stock files), label and page
// labels, with the model's element classes registered and messages on the
// console while it lives.
template <class Backend> struct PrintRig
{
    PrintRig()
    {
        platform::setMessageSink(&sink);
        RegisterModelElementClasses();
        paper.SetStockFiles({QString(), QString(), QString()});
        paper.SetPrinter(&printer);
        printer.SetBackend(&backend);
        printer.SetPaper(&paper);
        printer.SetElementList(&elements);
        printer.SetPageLabels(&pageLabels);
    }
    ~PrintRig() { platform::setMessageSink(nullptr); }
    PrintRig(const PrintRig&) = delete;
    PrintRig& operator=(const PrintRig&) = delete;

    // Adds stock s to the paper and selects it.
    void UseStock(const tagPAPERINFO& s)
    {
        paper.AddStock(s);
        paper.SelectStock(s.Name);
    }

    ConsoleSink sink;
    Backend backend;
    CPaper paper;
    CPrinter printer;
    CElementList elements;
    CPageLabels pageLabels;
};
