#pragma once

// Registers what this library's files hold with the variable factory and the
// archive's class registry: the CVariable base, the variable list, the price
// formats, the price element and every variable kind (option list, incrementing number,
// date/time, price calculation, macro script, combination, GS1 data), and joins the
// variable list to the script store. The programs and the document call it at
// start-up, before any label or store is read; calling it again registers
// the same classes again and changes nothing.
void RegisterVariableClasses();
