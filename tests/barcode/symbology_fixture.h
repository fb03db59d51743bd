#pragma once

#include "barcode/barcode_classes.h"
#include "barcode/barcode_preferences.h"
#include "model/element_list.h"
#include "model/preference_service.h"
#include "platform/codepage.h"
#include "test_symbology.h"

#include <gtest/gtest.h>

#include <memory>

// What every symbology suite sets up: the barcode classes, a 300 dpi
// printer, preferences, and elements made by class name.
class SymbologyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterBarcodeElementClasses();
        services::setPreferences(&prefs);
    }
    void TearDown() override
    {
        theBarcodePreferences = BarcodeElementPreferences();
        services::setPreferences(nullptr);
    }

    // A new element of a class, fully constructed; null (and a failure)
    // when the factory makes none of T.
    template <class T = CBarcode> static std::unique_ptr<T> create(const QByteArray& cls)
    {
        std::unique_ptr<CElement> e = ElementFactory::create(cls);
        auto* b = dynamic_cast<T*>(e.get());
        if (!b) {
            ADD_FAILURE() << "no class " << cls.constData();
            return nullptr;
        }
        e.release();
        return std::unique_ptr<T>(b);
    }
    // An element holding data (bytes of the code page), rebuilt with its
    // own flags.
    template <class T = CBarcode>
    static std::unique_ptr<T> rebuiltWith(const QByteArray& cls, const QByteArray& data)
    {
        auto e = create<T>(cls);
        if (e) {
            e->Data = platform::CodePage::decode(data);
            e->Rebuild();
        }
        return e;
    }
    // An element holding data with the two check flags, rebuilt.
    template <class T = CBarcode>
    static std::unique_ptr<T> withData(const QByteArray& cls, const QByteArray& data,
                                       int generate = 1, int show = 1)
    {
        auto e = create<T>(cls);
        if (e) {
            e->GenerateCheck = generate;
            e->ShowCheck = show;
            e->Data = platform::CodePage::decode(data);
            e->Rebuild();
        }
        return e;
    }

    FakeBarcodePrinter printer;
    PrinterScope scope{&printer};
    PreferenceService prefs;
};
