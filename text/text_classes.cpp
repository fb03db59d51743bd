#include "text/text_classes.h"

#include "model/element_list.h"
#include "text/text.h"

void RegisterTextElementClasses()
{
    registerElementKind<CText>("CText");
}
