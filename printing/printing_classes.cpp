/*
 * Registers CPageLabels with the platform under its own class name.
 */
#include "printing/printing_classes.h"

#include "printing/page_labels.h"

void RegisterPrintingClasses()
{
    platform::registerClass<CPageLabels>("CPageLabels", "");
}
