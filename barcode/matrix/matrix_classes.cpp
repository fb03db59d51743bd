/*
 * Registers the matrix barcode classes under their name strings, after the barcode base they
 * share. A class added to this group needs its own call here and its header included above.
 */
#include "barcode/matrix/matrix_classes.h"

#include "barcode/matrix/data_matrix.h"
#include "barcode/matrix/gs1_128.h"
#include "barcode/matrix/gs1_databar.h"
#include "barcode/matrix/pdf417.h"
#include "barcode/matrix/qr_code.h"
#include "model/element_list.h"

void RegisterMatrixElementClasses()
{
    RegisterBarcodeBase();
    registerElementKind<CPDF417>("CPDF417");
    registerElementKind<CDataMatrix>("CDataMatrix");
    registerElementKind<CGS1DMatrix>("CGS1DMatrix");
    registerElementKind<CQRCode>("CQRCode");
    registerElementKind<CGS1DataBar>("CGS1DataBar");
    registerElementKind<CUccEan128>("CUccEan128");
}
