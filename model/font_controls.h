#pragma once

#include "model/log_font.h"

#include <QListWidget>

class QCheckBox;
class QComboBox;
class QWidget;

// The face list of the font controls: one column of faces, each with a type
// image and an item data value, and the selection helpers the controls use.
class CFaceList : public QListWidget
{
public:
    explicit CFaceList(QWidget* parent = nullptr);

    // Item images: the installed faces are outline faces (TrueType, or
    // OpenType with PostScript outlines); device faces have no stand-in here.
    enum Image
    {
        TrueType = 0,
        Device = 1,
        OpenTypePostScript = 2
    };
    static QIcon ImageIcon(int image);

    // Inserts an item at the top; true on success.
    bool InsertImageItem(int image, const QString& text, quint32 data);
    // Makes the item at index visible, selected and current; false when out
    // of range.
    bool SelectItem(int index);
    // The first item with that text made visible, selected and current; its
    // index, or -1.
    int SelectItemByText(const QString& text);
    // The selected item; -1 when none.
    int GetSelectedItem() const;
    QString GetItemText(int index) const;
    quint32 GetItemData(int index) const;
    int GetItemImage(int index) const;
};

// Adds one face to a face list as the face enumeration does: the image of
// its outlines and the item data (character set << 16 | pitch and family << 8
// | the scalable flag byte); an existing item of that name is replaced.
void FaceListEnumProc(CFaceList* list, const QString& face);

// The four rows of a style combo: "Regular", "Italic", "Bold", "Bold Italic".
void FillStyleCombo(QComboBox* style);

// The font controls that many property pages carry; every control may be
// null and is then skipped.
// Fills the face list with every face, selects the font's face (else item 0,
// taken into the font), the style row, the sizes and their text, the boxes.
void FillFontControls(CLogFont& font, CFaceList* faces, QComboBox* style, QComboBox* size,
                      QCheckBox* underline, QCheckBox* strikeOut);
// With a selected face: the font takes it, and the size combo is refilled.
void OnFaceListChanged(CLogFont& font, CFaceList* faces, QComboBox* size);
// Reads the controls back: style, size (against the face in force before the
// face step), underline and strike-out, then the face.
void ReadFontControls(CLogFont& font, CFaceList* faces, QComboBox* style, QComboBox* size,
                      QCheckBox* underline, QCheckBox* strikeOut);
// The drop-down sizes (24 fixed point sizes for an outline face), keeping the
// combo's edit text; returns 1.
int FillSizeCombo(const CLogFont& font, QComboBox* size);
// Sets the window's text to the font's point size to the nearest half point.
void ShowPointSize(const CLogFont& font, QWidget* window);
