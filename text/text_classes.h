#pragma once

#include <QPoint>

class CElement;
class LabelWindow;

// Registers the element classes of this library (CText, CSymbol, CArcText,
// CTable) with the element factory and the archive's class registry, and the
// archive classes their records embed (CTextBase, CBulletArray). Calling it
// again registers the same classes again and changes nothing.
void RegisterTextElementClasses();

// The Text Box tool's start on a new element: a text element becomes a
// copy-fit text whose frame starts at the logical point; any other element
// is left alone.
void StartTextBoxAt(CElement& element, LabelWindow* window, QPoint point);
