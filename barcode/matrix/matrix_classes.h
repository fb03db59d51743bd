#pragma once

// Registers the two-dimensional symbol classes with the element factory and
// the archive (at start-up, after the barcode base; a second call registers
// the same again).
void RegisterMatrixElementClasses();
