#pragma once

// Registers the element classes of this library (CText) with the element
// factory and the archive's class registry, and the archive classes its
// records embed. Calling it again registers the same classes again and
// changes nothing.
void RegisterTextElementClasses();
