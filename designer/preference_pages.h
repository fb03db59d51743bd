#pragma once

#include "barcode/barcode_catalogue.h"
#include "model/colour_swatch.h"
#include "model/log_font.h"
#include "platform/colorref.h"

#include <QDialog>
#include <QString>
#include <QWidget>

class CFaceList;
class CUnitEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;

// A page of the Preferences sheet. The sheet fills the page's members from
// the preferences before the page is first shown; OnInitDialog shows them in
// the controls; OnKillActive reads them back when the page is left or the
// sheet confirmed, false (after the range message) keeping the page open. A
// page never writes the preferences itself.
class CPreferencePage : public QWidget
{
public:
    explicit CPreferencePage(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    // Runs OnInitDialog the first time.
    void Initialise();
    bool IsInitialised() const { return m_initialised; }

    virtual void OnInitDialog() = 0;
    virtual bool OnKillActive() = 0;

protected:
    // The length edits' unit labels follow the display units.
    void ShowUnits();
    QList<QLabel*> m_unitLabels;

private:
    QString m_caption;
    bool m_initialised = false;
};

// General: rotation step, duplicate offset, undo levels, the outline colour
// of variable elements and the program-wide switches.
class CPreferencePage1 final : public CPreferencePage
{
public:
    explicit CPreferencePage1(QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnKillActive() override;

    int Angle = 90;                        // whole degrees
    double DuplicateX = 0, DuplicateY = 0; // display units
    int UndoLevels = 50;
    COLORREF VariableOutline = 0;
    bool NativePrint = false, EndJobWithPage = false, StoreRelativePaths = false,
         StorePrinterSettings = false, WelcomeDialog = false;

private:
    CUnitEdit* m_angle = nullptr;
    CUnitEdit* m_x = nullptr;
    CUnitEdit* m_y = nullptr;
    QSpinBox* m_undo = nullptr;
    CColourSwatch m_outline;
    QCheckBox* m_native = nullptr;
    QCheckBox* m_endJob = nullptr;
    QCheckBox* m_relative = nullptr;
    QCheckBox* m_printerSettings = nullptr;
    QCheckBox* m_welcome = nullptr;
};

// Lines: thickness, end type and colour of new lines.
class CPreferencePage2 final : public CPreferencePage
{
public:
    explicit CPreferencePage2(QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnKillActive() override;

    double Thickness = 1; // display units
    int EndStyle = 0;
    COLORREF Colour = 0;

private:
    CUnitEdit* m_thickness = nullptr;
    QComboBox* m_endStyle = nullptr;
    CColourSwatch m_colour;
};

// Boxes (mode 1) and Ellipses (mode 2): outline, fill and, for boxes, the
// corners.
class CPreferencePage3 final : public CPreferencePage
{
public:
    enum Mode
    {
        BoxMode = 1,
        EllipseMode = 2
    };
    CPreferencePage3(int mode, QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnKillActive() override;

    int GetMode() const { return m_mode; }
    double Thickness = 1; // display units
    COLORREF OutlineColour = 0;
    bool FillInterior = false;
    COLORREF FillColour = 0;
    int CornerType = 0;
    int CornerRadius = 0;

private:
    void showFill();

    int m_mode;
    CUnitEdit* m_thickness = nullptr;
    CColourSwatch m_outline;
    CColourSwatch m_fill;
    QCheckBox* m_filled = nullptr;
    QList<QWidget*> m_fillControls;
    QList<QWidget*> m_cornerControls;
    QComboBox* m_cornerType = nullptr;
    QSpinBox* m_cornerRadius = nullptr;
};

// Text: the base font, colours, justification, the copy-fit size limits and
// line breaks of new texts.
class CPreferencePage5 final : public CPreferencePage
{
public:
    explicit CPreferencePage5(QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnKillActive() override;

    CLogFont Font;
    COLORREF TextColour = 0;
    bool ColouredBackground = false;
    COLORREF BackgroundColour = 0;
    int HorzJustify = 0, VertJustify = 0;
    int MinHeight = 0, MaxHeight = 0; // font heights
    bool PreserveLineBreaks = false;

private:
    void onFaceChanged();
    void refillLimits();
    void showBackground();

    CFaceList* m_faces = nullptr;
    QComboBox* m_style = nullptr;
    QComboBox* m_size = nullptr;
    QCheckBox* m_underline = nullptr;
    QCheckBox* m_strikeOut = nullptr;
    CColourSwatch m_text;
    CColourSwatch m_background;
    QCheckBox* m_coloured = nullptr;
    QList<QWidget*> m_backgroundControls;
    QComboBox* m_horz = nullptr;
    QComboBox* m_vert = nullptr;
    QComboBox* m_min = nullptr;
    QComboBox* m_max = nullptr;
    QCheckBox* m_preserve = nullptr;
    int m_lastFace = -1;
    bool m_loading = false;
};

// Barcodes: the symbology of new barcodes with its style, height and check
// and text flags, and the human-readable font and placement.
class CPreferencePage6 final : public CPreferencePage
{
public:
    explicit CPreferencePage6(QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnKillActive() override;

    int Type = -1;
    QString Style;
    double Height = -1; // display units
    int CalcChecksum = -1, ShowHuman = -1, ShowChecksum = -1;
    CLogFont Font;
    int HorzJustify = 1, VertJustify = 0;

    // Codes of the two-dimensional symbologies, never offered here.
    static bool IsTwoDimensional(int id);

private:
    void onType(int index);
    void onCalcChecksum(bool on);
    void onShowHuman(bool on);
    void fillStyles(const QString& select);
    void showHeight(double height);
    void enableControls();

    QList<BarcodeCatalogue::Type> m_rows;
    const BarcodeCatalogue::Type* m_row = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_style = nullptr;
    CUnitEdit* m_height = nullptr;
    QCheckBox* m_calc = nullptr;
    QCheckBox* m_human = nullptr;
    QCheckBox* m_showCheck = nullptr;
    CFaceList* m_faces = nullptr;
    QComboBox* m_size = nullptr;
    QComboBox* m_fontStyle = nullptr;
    QComboBox* m_horz = nullptr;
    QComboBox* m_vert = nullptr;
    QList<QWidget*> m_fontControls;
    int m_lastFace = -1;
    bool m_loading = false;
};

// Pictures: whether stretching keeps a picture's shape.
class CPreferencePage8 final : public CPreferencePage
{
public:
    explicit CPreferencePage8(QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnKillActive() override;

    bool ConstrainStretching = false;

private:
    QCheckBox* m_constrain = nullptr;
};

// Symbols: the font, colour and background of new symbols.
class CPreferencePage11 final : public CPreferencePage
{
public:
    explicit CPreferencePage11(QWidget* parent = nullptr);
    void OnInitDialog() override;
    bool OnKillActive() override;

    CLogFont Font;
    COLORREF SymbolColour = 0;
    bool ColouredBackground = false;
    COLORREF BackgroundColour = 0;

private:
    void showBackground();

    CFaceList* m_faces = nullptr;
    QComboBox* m_size = nullptr;
    CColourSwatch m_symbol;
    CColourSwatch m_background;
    QCheckBox* m_coloured = nullptr;
    QList<QWidget*> m_backgroundControls;
    int m_lastFace = -1;
    bool m_loading = true;
};

// The "Preferences" sheet: the eight pages filled from thePreferences, opened
// at the page of a Preferences command. OK takes every page's values into
// thePreferences and hands them to the model; Cancel changes nothing.
class CPreferenceSheet final : public QDialog
{
public:
    CPreferenceSheet(QWidget* parent, int command);

    CPreferencePage1* General = nullptr;
    CPreferencePage2* Lines = nullptr;
    CPreferencePage3* Boxes = nullptr;
    CPreferencePage3* Ellipses = nullptr;
    CPreferencePage5* Text = nullptr;
    CPreferencePage6* Barcodes = nullptr;
    CPreferencePage8* Pictures = nullptr;
    CPreferencePage11* Symbols = nullptr;

    QTabWidget* Tabs() const { return m_tabs; }
    CPreferencePage* ActivePage() const;
    // The page index of a Preferences command; 0 for any other.
    static int PageOfCommand(int command);

    void accept() override;

private:
    void fill();
    void copyBack();
    void onPageChanged(int index);

    QTabWidget* m_tabs = nullptr;
    int m_active = -1;
    bool m_switching = false;
};

// Runs the Preferences sheet at the page of the command; true when it ended
// with OK (the preferences have then changed).
bool ShowPreferences(QWidget* parent, int command);
