#pragma once

#include <QDialog>

#include <memory>

class CBarcode;
class QCheckBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;

// "Select Barcode Type": the offered symbologies by name, sorted, with a
// live preview of a new barcode of the chosen type and the choice of the
// printer's native barcodes where its driver has them. After DoModal returns
// IDOK the caller reads m_nSymbology and m_bNative.
class CBarcodeSelect : public QDialog
{
    Q_OBJECT

public:
    explicit CBarcodeSelect(QWidget* parent = nullptr);
    ~CBarcodeSelect() override;

    int m_nSymbology = 0;
    int m_bNative = 0;

    // Fills the list, selects "Code39", sets the native box and the preview.
    void OnInitDialog();
    // IDOK or IDCANCEL.
    int DoModal();
    // A new barcode of the selected id, fully constructed; none for ids
    // without a class here.
    void CreatePreview();
    void OnSelChange();

    QListWidget* List() const { return m_list; }
    QCheckBox* NativeBox() const { return m_native; }
    CBarcode* Preview() const { return m_preview.get(); }
    // The preview area in dialog client coordinates.
    QRect PreviewRect() const;

private:
    class PreviewArea;
    QListWidget* m_list;       // 1089
    QCheckBox* m_native;       // 1386
    QGroupBox* m_previewGroup; // 1178
    PreviewArea* m_area;
    std::unique_ptr<CBarcode> m_preview;
};

// The design view's "Select Barcode Type" service: runs the dialog; true on
// OK with the chosen id and native choice.
bool SelectBarcodeType(QWidget* parent, int& symbology, bool& native);

// Installs what the barcode dialogs offer the rest of the program (the
// Barcodes preference page's catalogue).
void InstallBarcodeUi();
