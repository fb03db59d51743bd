#pragma once

#include "text/text_base.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

// Bullets and list numbers in front of the lines of a text element: a bullet
// character of the bullets' font, or numbers, letters or roman numerals with
// a prefix, a start value and a suffix. A run that owns its font and colour
// and draws one short text per bulleted line.
class CBulletArray : public CTextBase
{
public:
    enum BulletStyle
    {
        BulletChar = 0,
        Decimal = 1,
        LowerLetter = 2,
        UpperLetter = 3,
        LowerRoman = 4,
        UpperRoman = 5
    };

    // The bullet preferences' font, symbol, offset, size and colour.
    CBulletArray();
    CBulletArray(const CBulletArray& other) = default;
    CBulletArray& operator=(const CBulletArray& other) = default;
    ~CBulletArray() override;

    // Builds n texts, sizes the font to the relative size of textHeight and
    // computes the indent; with points places the bullets, centred on the
    // text's height, else (measuring only) keeps none. False after
    // "Insufficient memory".
    bool Layout(int n, const QPoint* points, int textHeight);
    // One item without prefix and suffix.
    QString FormatListNumber(int number, int style) const;
    // Each bullet text at its point in the run's own font and colour.
    void Draw(QPainter& dc, const platform::Rect& clip) const;
    // The font turned; with an angle above 0 every point turned about origin.
    void Rotate(int originX, int originY, int angle);
    void Clear();

    QByteArray className() const override { return QByteArrayLiteral("CBulletArray"); }
    // The run, style, symbol, prefix, start value, suffix, offset, relative
    // size, count, the points and texts arrays, indent. A count beyond either
    // array (or below 0) is the archive error; loading changes nothing unless
    // the whole record was read.
    void Serialize(platform::Archive& ar) override;

    int Style = BulletChar;
    quint8 Symbol = 34;
    QString Prefix;
    int StartValue = 1;
    QString Suffix;
    int Offset = 50;        // 0.1 mm between the widest bullet and the text
    int RelativeSize = 100; // percent of the text's height
    int Count = 0;
    QVector<QPoint> Points;
    QStringList Texts;
    int Indent = 0;
};
