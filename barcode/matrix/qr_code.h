#pragma once

#include "barcode/matrix/matrix_symbol.h"
#include "barcode/matrix/qr_generator.h"

#include <memory>

// The QR Code element (symbology 32): its own QR generator, set up with the
// printer's resolution, the module width (mil, always a whole number of
// printer dots), the mask pattern and the error-correction level, makes and
// draws the symbol. Data escapes are turned into the generator's backslash
// escapes.
class CQRCode : public CMatrixSymbol
{
public:
    static constexpr int kSymbology = 32;
    static constexpr float kDefaultModuleWidth = 15.0f;
    // Module widths from files are bounded to this (mil) before snapping.
    static constexpr float kMaxModuleWidth = 1000.0f;

    // The data of a new element, a setting (a web address unless set).
    static QString DefaultText();
    static void SetDefaultText(const QString& text);

    CQRCode();
    CQRCode(const CQRCode& other);
    CQRCode& operator=(const CQRCode& other);
    ~CQRCode() override;

    QByteArray className() const override { return QByteArrayLiteral("CQRCode"); }
    void Serialize(platform::Archive& ar) override;
    void OnPrinterChanged(LabelWindow* window) override;
    void Refresh() override;
    int TranslateEscapes(QByteArray& s) override;
    void Rebuild() override;

    // v mil as the nearest whole number of dots at dpi, at least one dot;
    // a value that is not a number is the default width.
    static float SnapModuleWidth(float v, int dpi);
    // The module width in thousandths of a millimetre.
    static int ModuleMicrometres(float mil);

    // Sets module width (mil, snapped for the current printer), mask and
    // level on the generator.
    void ApplySettings();
    const QRGenerator& Generator() const { return *m_generator; }

    float ModuleWidth = kDefaultModuleWidth;
    qint32 Mask = -1;
    qint32 Level = 0;

protected:
    // The symbol made and measured, not drawn.
    void BuildForCheck() override;

private:
    // Makes the symbol of the data and its size in dots; false after RenderInvalid when it
    // cannot be made or drawn at that size.
    bool makeSymbol(qint64& width, qint64& height);
    // A new generator with type, resolution, size mode and escapes set.
    void AllocGenerator();

    std::unique_ptr<QRGenerator> m_generator;
};
