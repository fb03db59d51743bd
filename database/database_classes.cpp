/*
 * Ties the link class to a literal name that C++ renames leave unchanged.
 */
#include "database/database_classes.h"

#include "database/database_link.h"

void RegisterDatabaseClasses()
{
    platform::registerClass<CDatabaseLink>("CDatabaseLink", "");
}
