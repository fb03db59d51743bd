#pragma once

// Registers what this library's files hold with the element factory and the
// archive's class registry: the element classes (CLine, CBox, CEllipse,
// COleObject), the CElement base and the CElementList and CLogFont records,
// and installs the undo history as the element list's undo service. The
// programs and the document call it at start-up, before any label is read;
// calling it again registers the same classes again and changes nothing.
void RegisterModelElementClasses();
