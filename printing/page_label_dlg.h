#pragma once

#include "model/log_font.h"
#include "platform/logfont.h"

#include <QColor>
#include <QDialog>
#include <QFont>

#include <array>
#include <functional>
#include <optional>

class CPageLabels;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "Header and Footer" dialog: edits a copy of both parts of the page
// labels and stores it into them on OK. Offsets are shown in millimetres, or
// in inches in inch mode; the font of a part is chosen with the font dialog,
// its colour with the colour dialog beside it.
class CPageLabelDlg : public QDialog
{
    Q_OBJECT

public:
    // The font and colour pickers; nothing when the user cancelled. The
    // defaults run QFontDialog and QColorDialog; tests put their own in.
    using FontChooser = std::function<std::optional<QFont>(const QFont& initial, QWidget* parent)>;
    using ColourChooser =
        std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;

    CPageLabelDlg(CPageLabels& labels, bool inchUnits, QWidget* parent = nullptr);
    ~CPageLabelDlg() override;

    void SetFontChooser(FontChooser chooser) { m_fontChooser = std::move(chooser); }
    void SetColourChooser(ColourChooser chooser) { m_colourChooser = std::move(chooser); }

    // The controls of a part (0 header, 1 footer), for the tests.
    QCheckBox* PrintBox(int part) const { return m_print[size_t(part)]; }
    QRadioButton* EveryPageRadio(int part) const { return m_everyPage[size_t(part)]; }
    QRadioButton* FirstPageRadio(int part) const { return m_firstPage[size_t(part)]; }
    QLineEdit* OffsetEdit(int part) const { return m_offset[size_t(part)]; }
    QLabel* UnitLabel(int part) const { return m_units[size_t(part)]; }
    QLineEdit* FormatEdit(int part) const { return m_format[size_t(part)]; }
    QPushButton* FontButton(int part) const { return m_fontButton[size_t(part)]; }
    QPushButton* ColourButton(int part) const { return m_colourButton[size_t(part)]; }
    // The font and colour the dialog holds for a part.
    const CLogFont& PartFont(int part) const { return m_font[size_t(part)]; }
    COLORREF PartColour(int part) const { return m_colour[size_t(part)]; }

    // Conversions between the part's font and the font dialog's: the stored
    // face name stays when the dialog keeps its installed stand-in; heights
    // go through the point size of the face.
    static QFont ToQFont(const CLogFont& font);
    static LOGFONT FromQFont(const QFont& chosen, const LOGFONT& previous);

public slots:
    // Validates and stores; the dialog stays open when an offset is invalid.
    void accept() override;

private:
    void BuildPart(int part, class QGridLayout* grid);
    void UpdateEnabling(int part);
    void OnFont(int part);
    void OnColour(int part);
    void ShowColour(int part);
    // The offset of a part in the display units; false after a message.
    bool ReadOffset(int part, double& value);

    CPageLabels& m_labels;
    bool m_inchUnits;
    std::array<CLogFont, 2> m_font;
    std::array<COLORREF, 2> m_colour{};

    std::array<QCheckBox*, 2> m_print{};
    std::array<QRadioButton*, 2> m_everyPage{};
    std::array<QRadioButton*, 2> m_firstPage{};
    std::array<QLineEdit*, 2> m_offset{};
    std::array<QLabel*, 2> m_offsetLabel{};
    std::array<QLabel*, 2> m_units{};
    std::array<QLineEdit*, 2> m_format{};
    std::array<QLabel*, 2> m_formatLabel{};
    std::array<QPushButton*, 2> m_fontButton{};
    std::array<QPushButton*, 2> m_colourButton{};

    FontChooser m_fontChooser;
    ColourChooser m_colourChooser;
};
