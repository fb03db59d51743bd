/*
 * Ties the barcode classes to the names under which the archive and the element factory know them.
 * The common base is registered first, then the symbologies, nearly all through the same template
 * call. CCode128 differs: it goes to the archive alone, with CBarcode named as its parent.
 */
#include "barcode/barcode_classes.h"

#include "barcode/barcode.h"
#include "barcode/codabar.h"
#include "barcode/code128.h"
#include "barcode/code39.h"
#include "barcode/code93.h"
#include "barcode/ean_upc.h"
#include "barcode/interleaved2of5.h"
#include "barcode/ms7.h"
#include "barcode/plessey.h"
#include "barcode/postal.h"
#include "barcode/telepen.h"
#include "model/element_list.h"

void RegisterBarcodeElementClasses()
{
    RegisterBarcodeBase();
    // The string, not the C++ type name, identifies the class in label files. It has to stay as it
    // is when a class is renamed, or existing files would no longer match.
    registerElementKind<CCode39>("CCode39");
    registerElementKind<CCode93>("CCode93");
    registerElementKind<CInterleaved2of5>("CInterleaved2of5");
    registerElementKind<CITF14>("CITF14");
    // The family's base is read from files only as a base class.
    platform::registerClass<CCode128>("CCode128", "CBarcode");
    registerElementKind<CCode128A>("CCode128A");
    registerElementKind<CCode128B>("CCode128B");
    registerElementKind<CCode128C>("CCode128C");
    registerElementKind<CCode128Auto>("CCode128Auto");
    registerElementKind<CEan128>("CEan128");
    registerElementKind<CEan128A>("CEan128A");
    registerElementKind<CEan128B>("CEan128B");
    registerElementKind<CEan128C>("CEan128C");
    registerElementKind<CEan8>("CEan8");
    registerElementKind<CEan13>("CEan13");
    registerElementKind<CUpcA>("CUpcA");
    registerElementKind<CUpcE>("CUpcE");
    registerElementKind<CMS7>("CMS7");
    registerElementKind<CUpcESys1>("CUpcESys1");
    registerElementKind<CCodabar>("CCodabar");
    registerElementKind<CPlessey>("CPlessey");
    registerElementKind<CMsi>("CMsi");
    registerElementKind<CTelepen>("CTelepen");
    registerElementKind<CTelepenNumeric>("CTelepenNumeric");
    registerElementKind<CPostnet>("CPostnet");
    registerElementKind<CRoyalMail>("CRoyalMail");
}
