#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace platform {

// The fonts the programs can use. Windows face names stored in labels answer
// with an installed metric-compatible face (Arial with Liberation Sans, ...);
// the stored name itself never changes, only the face used to draw and measure.
class FontCatalogue
{
public:
    struct FaceInfo
    {
        QString storedName;    // the name as asked for
        QString family;        // the installed family that stands for it
        bool found = false;    // an installed family was found
        bool scalable = false; // an outline (TrueType/OpenType) face
        bool fixedPitch = false;
    };

    // The installed family that draws storedName: the alias table first, then
    // the family of that name (any letter case, any foundry). Empty when
    // neither exists. Cached per stored name until the font database changes.
    static QString installedFamily(const QString& storedName);
    // A family name as users see it: Qt's "Family [Foundry]" without the foundry.
    static QString withoutFoundry(const QString& family);
    // Forgets the cached stand-ins (after fonts were installed while running).
    static void forgetFamilies();
    static FaceInfo info(const QString& storedName);
    // Every face a user can choose: installed families with outlines, plus the
    // Windows names of the alias table whose stand-in is installed; sorted, no
    // vertical ("@") faces, each once, without foundries.
    static QStringList faces();
    // A font for drawing storedName (its family replaced by the stand-in).
    static QFont font(const QString& storedName, int pixelSize = 0);
    // The alias table: Windows face -> installed family.
    static const QList<QPair<QString, QString>>& aliases();

    // The bullet and symbol faces ("BKS bullets", "BKS Symbol 1") are drawn by
    // a remap table from their 8-bit codes onto characters of their stand-in.
    static bool isRemapped(const QString& storedName);
    // The character that draws a code of a remapped face; 0 for a code
    // without one, or for any other face.
    static char32_t remappedCharacter(const QString& storedName, int code);
    // The text as the stand-in draws it: for a remapped face each character
    // that is a code of its table becomes the table's character; any other
    // face keeps the text.
    static QString drawnText(const QString& storedName, const QString& text);
};

} // namespace platform
