#pragma once

// Registers the barcode element classes with the element factory and the
// archive (at start-up; a second call registers the same again).
void RegisterBarcodeElementClasses();
