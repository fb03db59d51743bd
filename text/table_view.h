#pragma once

#include "model/element_view.h"

#include <array>

class CTable;
class CUnitEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The property form of a table: its origin and size, applied as they are
// typed, and its layout markup, applied with Apply on a copy of the table so
// that a markup in error leaves the table as it was.
class CTableView : public CElementView
{
    Q_OBJECT

public:
    static constexpr int kFormId = 388;
    explicit CTableView(QWidget* parent = nullptr, CTable* element = nullptr);
    ~CTableView() override;

    void OnInitialUpdate() override;
    void UpdateGeometry() override;

    // Parses the Format text on a copy of the table; on success the table
    // takes the copy's layout (cells that keep their place and kind keep
    // their elements), otherwise "Error in table format" and nothing changes.
    void OnApply();

    CTable* Element = nullptr;
    // Origin and size in the display units.
    double OriginX = 0, OriginY = 0, Width = 0, Height = 0;
    // The markup as the edit shows it (CR LF line breaks).
    QString Format;

    CUnitEdit* OriginXEdit() const { return m_edits[0]; }
    CUnitEdit* OriginYEdit() const { return m_edits[1]; }
    CUnitEdit* WidthEdit() const { return m_edits[2]; }
    CUnitEdit* HeightEdit() const { return m_edits[3]; }
    QPlainTextEdit* FormatEdit() const { return m_format; }
    QPushButton* ApplyButton() const { return m_apply; }
    const std::array<QLabel*, 4>& UnitLabels() const { return m_units; }

private:
    // Reads the four numbers from the edits; false (after the range message
    // for a number out of range) when one cannot be read.
    bool exchange();
    void onOriginChanged();
    void onSizeChanged();

    std::array<CUnitEdit*, 4> m_edits{};
    std::array<QLabel*, 4> m_units{};
    QPlainTextEdit* m_format = nullptr;
    QPushButton* m_apply = nullptr;
    bool m_filling = false;
};
