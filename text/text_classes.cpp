#include "text/text_classes.h"

#include "model/element_list.h"
#include "text/arc_text.h"
#include "text/symbol.h"
#include "text/text.h"

void RegisterTextElementClasses()
{
    registerElementKind<CText>("CText");
    registerElementKind<CSymbol>("CSymbol");
    registerElementKind<CArcText>("CArcText");
}

void StartTextBoxAt(CElement& element, LabelWindow* window, QPoint point)
{
    if (auto* text = dynamic_cast<CText*>(&element))
        text->StartTextBox(window, point.x(), point.y());
}
