#pragma once

#include "model/log_font.h"
#include "platform/archive.h"
#include "platform/geometry.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>

class QPainter;

// One run of text in one font at one position, the drawing primitive of all
// text: a string, the font record it is drawn in, the top-left of its first
// character cell and its colour, with one advance per character from the font
// record so that every device draws it at the same width. A run either owns
// its font record (and its colour) or shares a record somebody else owns
// (the format runs of a text element, the parts of the page labels).
class CTextBase : public platform::Serializable
{
public:
    // Owns a copy of the text preferences' font; empty; colour the text
    // preferences' text colour.
    CTextBase();
    // Shares font (not owned); the text preferences' text colour.
    explicit CTextBase(CLogFont* font, const QString& text = QString());
    // An owning source gives an own copy of its font record, a sharing one
    // the same shared record.
    CTextBase(const CTextBase& other);
    CTextBase& operator=(const CTextBase& other);
    ~CTextBase() override;

    // A new own font record copied from source, or made from the text
    // preferences' font when source is null; "Insufficient memory" and false
    // when it cannot be made.
    bool CreateOwnFont(const CLogFont* source);

    bool OwnsFont() const { return m_ownsFont; }
    CLogFont* GetFont() const { return m_font; }
    const QString& GetText() const { return m_text; }
    // Advances in tenths of a millimetre, one per character.
    const QVector<int>& GetAdvances() const { return m_advances; }

    // The new length; nothing changes when the text is the same.
    int SetText(const QString& text);
    // Owning run: the snapped height afterwards. Sharing run: the argument,
    // nothing changed.
    int SetHeight(int height);
    // Owning run: the height of the point size, snapped. Sharing run: the
    // shared font's height, nothing changed.
    int SetPointSize(double points);
    // Owning run only.
    void SetLogFont(const LOGFONT& font);
    // Owning run: a copy of font with its face resolved again; sharing run:
    // shares font.
    void SetFont(CLogFont* font);
    // Owning run only: a clockwise angle in degrees.
    void SetAngle(int degrees);
    // At a position, -1 at the end.
    void InsertChar(QChar c, int position = -1);
    // At a position, -1 the last; nothing for a position outside the text.
    void DeleteChar(int position = -1);
    // Every character that is not a digit removed; true when the text changed.
    bool KeepDigitsOnly();
    // Leading '0' characters removed; true when at least one was.
    bool TrimLeadingZeros();
    // The number the digits of the text make, other characters skipped;
    // saturates at the largest int.
    int GetDigitsValue() const;
    // Width of the first n characters (-1 all) in hundredths of a millimetre,
    // kerning included.
    int GetTextWidth(int n = -1) const;
    void UpdateAdvances();

    // Draws the text with the top-left of its first cell at (X, Y), turned by
    // the font's escapement, transparent: an owning run in its own colour, a
    // sharing run in the pen colour its caller has set. One call serves the
    // screen, previews, printers and PDF. The clip is not consulted.
    void Draw(QPainter& dc, const platform::Rect& clip) const;
    // The vertical extent of the ink of text (null: the run's own) at one
    // pixel per 0.1 mm: (0, top, w - 1, bottom) with w the width in tenths;
    // without ink the whole cell (0, 0, w - 1, lfHeight - 1). False when the
    // image cannot be made.
    bool GetInkRect(platform::Rect& out, const QString* text = nullptr);

    QByteArray className() const override { return QByteArrayLiteral("CTextBase"); }
    // Owns-font flag (int32), text, x, y (int32); for an owning run the font
    // record and the colour (int32). Loading changes the run only when the
    // whole record was read; steps the progress dialog.
    void Serialize(platform::Archive& ar) override;

    int X = 0;
    int Y = 0;
    COLORREF Colour = 0;

protected:
    // Draws text with its advances, the cell's top-left at origin.
    void DrawString(QPainter& dc, const QString& text, const QVector<int>& advances, QPointF origin,
                    const QColor& colour) const;
    static QColor ToQColor(COLORREF c);

private:
    void CopyFrom(const CTextBase& other);

    bool m_ownsFont = false;
    std::unique_ptr<CLogFont> m_ownFont;
    CLogFont* m_font = nullptr; // m_ownFont.get() or the shared record
    QString m_text;
    QVector<int> m_advances;
};
