#include "model/model_classes.h"

#include "model/box.h"
#include "model/element_list.h"
#include "model/image.h"
#include "model/line.h"
#include "model/log_font.h"
#include "model/ole_object.h"
#include "model/undo.h"
#include "model/undo_service.h"

void RegisterModelElementClasses()
{
    // CElement is only ever a base: archives know it, nothing creates it.
    platform::ClassRegistry::add("CElement", "", {});
    platform::registerClass<CElementList>("CElementList", "");
    platform::registerClass<CLogFont>("CLogFont", "");
    registerElementKind<CLine>("CLine");
    registerElementKind<CBox>("CBox");
    registerElementKind<CEllipse>("CEllipse");
    registerElementKind<CImage>("CImage");
    registerElementKind<COleObject>("COleObject");
    // The element list records its grouped changes (Paper/Rotate) through the
    // undo service: the history takes them.
    services::setUndo(&theUndoCtrl);
}
