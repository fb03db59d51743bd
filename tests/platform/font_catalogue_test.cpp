/*
 * Looks up stored face names in FontCatalogue and checks which installed family answers, how the
 * stored name is reported back and how the face list is made up. The tests share no state, but
 * they read the machine's own fonts: the fixed names need the Liberation and OCR B families
 * installed, while the last test also walks whatever families Qt reports.
 */
#include "platform/font_catalogue.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

using platform::FontCatalogue;

TEST(FontCatalogue, WindowsFacesAnswerWithTheirStandIns)
{
    struct Case
    {
        const char* stored;
        const char* family;
    };
    // The lower-case "courier new" has to match as well, while storedName keeps the spelling it
    // was given.
    for (const Case& c :
         {Case{"Arial", "Liberation Sans"}, Case{"Times New Roman", "Liberation Serif"},
          Case{"courier new", "Liberation Mono"}, Case{"BKS OCRB", "OCR B"}}) {
        const auto fi = FontCatalogue::info(QString::fromLatin1(c.stored));
        EXPECT_TRUE(fi.found) << c.stored;
        EXPECT_EQ(fi.family, QString::fromLatin1(c.family)) << c.stored;
        EXPECT_EQ(fi.storedName, QString::fromLatin1(c.stored)); // the stored name is kept
        EXPECT_TRUE(fi.scalable) << c.stored;
    }
    EXPECT_TRUE(FontCatalogue::info(QStringLiteral("Courier New")).fixedPitch);
}

TEST(FontCatalogue, FontDrawsWithTheStandIn)
{
    const QFont f = FontCatalogue::font(QStringLiteral("Arial"), 40);
    EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("Liberation Sans"));
    // The 40 passed to font() has to come back as pixels; a font sized in points would report a
    // pixelSize of -1.
    EXPECT_EQ(f.pixelSize(), 40);
}

TEST(FontCatalogue, FaceListHoldsAliasesOnceAndNoVerticalFaces)
{
    const QStringList faces = FontCatalogue::faces();
    EXPECT_EQ(faces.count(QStringLiteral("Arial")), 1);
    EXPECT_TRUE(faces.contains(QStringLiteral("Liberation Sans")));
    for (const QString& f : faces)
        EXPECT_FALSE(f.startsWith(QLatin1Char('@')));
}

TEST(FontCatalogue, UnknownFaceIsNotFound)
{
    EXPECT_FALSE(FontCatalogue::info(QStringLiteral("No Such Face 123")).found);
}

// A family several foundries make ("C059 [UKWN]", "C059 [URW ]" to Qt) is
// listed once by its name, and a label naming it, with or without a foundry
// this machine lacks, finds one of them.
TEST(FontCatalogue, FamiliesAreNamedWithoutTheirFoundry)
{
    EXPECT_EQ(FontCatalogue::withoutFoundry(QStringLiteral("C059 [UKWN]")), QStringLiteral("C059"));
    EXPECT_EQ(FontCatalogue::withoutFoundry(QStringLiteral("Liberation Sans")),
              QStringLiteral("Liberation Sans"));
    const QStringList faces = FontCatalogue::faces();
    for (const QString& f : faces)
        EXPECT_FALSE(f.endsWith(QLatin1Char(']'))) << f.toStdString();
    // With no scalable family in brackets on the machine this loop checks nothing, and the fixed
    // names above are all that is tested.
    for (const QString& family : QFontDatabase::families()) {
        if (!family.endsWith(QLatin1Char(']')) || !QFontDatabase::isSmoothlyScalable(family))
            continue;
        const QString name = FontCatalogue::withoutFoundry(family);
        EXPECT_EQ(faces.count(name), 1) << family.toStdString();
        for (const QString& stored : {name, name + QStringLiteral(" [NONE]"), family}) {
            const QString found = FontCatalogue::installedFamily(stored);
            EXPECT_EQ(FontCatalogue::withoutFoundry(found), name) << stored.toStdString();
        }
        // A foundry that is installed must be kept: the full name finds itself, not a namesake
        // from another foundry.
        EXPECT_EQ(FontCatalogue::installedFamily(family), family);
    }
}
