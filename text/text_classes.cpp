/*
 * Makes the text classes known by name and starts a text box on an element that turns out to be a
 * text.
 */
#include "text/text_classes.h"

#include "model/element_list.h"
#include "text/arc_text.h"
#include "text/bullet_array.h"
#include "text/symbol.h"
#include "text/table.h"
#include "text/text.h"
#include "text/text_base.h"

void RegisterTextElementClasses()
{
    // These two are plain archive classes; the four elements below go through registerElementKind
    // instead.
    platform::registerClass<CTextBase>("CTextBase", "");
    platform::registerClass<CBulletArray>("CBulletArray", "CTextBase");
    registerElementKind<CText>("CText");
    registerElementKind<CSymbol>("CSymbol");
    registerElementKind<CArcText>("CArcText");
    registerElementKind<CTable>("CTable");
}

void StartTextBoxAt(CElement& element, LabelWindow* window, QPoint point)
{
    if (auto* text = dynamic_cast<CText*>(&element))
        text->StartTextBox(window, point.x(), point.y());
}
