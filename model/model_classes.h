#pragma once

// Registers the element classes of this library (CLine, CBox, CEllipse,
// COleObject, which files and copies read but nothing creates by name)
// with the element factory and the archive's class registry. The programs
// and the document call it at start-up, before any label is read; calling
// it again registers the same classes again and changes nothing.
void RegisterModelElementClasses();
