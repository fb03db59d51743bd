#include "model/model_classes.h"

#include "model/box.h"
#include "model/element_list.h"
#include "model/line.h"

void RegisterModelElementClasses()
{
    registerElementClass<CLine>("CLine");
    registerElementClass<CBox>("CBox");
    registerElementClass<CEllipse>("CEllipse", "CBox");
}
