#include "model/model_classes.h"

#include "model/box.h"
#include "model/element_list.h"
#include "model/image.h"
#include "model/line.h"
#include "model/ole_object.h"

void RegisterModelElementClasses()
{
    registerElementKind<CLine>("CLine");
    registerElementKind<CBox>("CBox");
    registerElementKind<CEllipse>("CEllipse");
    registerElementKind<CImage>("CImage");
    registerElementKind<COleObject>("COleObject");
}
