/*
 * Tells the class registry and the variable factory about the variable classes, some directly and
 * some through their own Register functions, then hands the script store to the variable services.
 */
#include "variables/variable_classes.h"

#include "model/element_list.h"
#include "variables/date_time.h"
#include "variables/inc_number.h"
#include "variables/macro_script.h"
#include "variables/option_list.h"
#include "variables/price_calc.h"
#include "variables/price_field.h"
#include "variables/price_format.h"
#include "variables/script_store.h"
#include "variables/ucc_ean_data.h"
#include "variables/variable.h"

void RegisterVariableClasses()
{
    // CVariable is only ever a base: archives know it, nothing creates it.
    platform::ClassRegistry::add("CVariable", "", {});
    platform::registerClass<CVariableList>("CVariableList", "");
    platform::registerClass<CPriceFormatList>("CPriceFormatList", "");
    RegisterOptionListClass();
    RegisterIncNumberClass();
    RegisterDateTimeClass();
    RegisterPriceCalculationClass();
    // Registered ahead of the two kinds below, which pass its name as their third argument.
    registerVariableClass<CMacroScript>("CMacroScript", CVariable::kindMacroScript);
    registerVariableClass<CCombination>("CCombination", CVariable::kindCombination, "CMacroScript");
    registerVariableClass<CUccEanData>("CUccEanData", CVariable::kindUccEanData, "CMacroScript");
    registerElementKind<CPriceField>("CPriceField");
    // The variable list removes the combinations' scripts from the store.
    variable_services::setScripts(&theScriptStore);
}
