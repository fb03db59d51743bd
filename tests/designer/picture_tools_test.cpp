// Pictures in the design view: Insert Picture with the picture services the
// designer installs, placing at the clicked point, the record read back with
// the picture where it was; and the stock's background picture, turned for
// its orientation and fitted to the label.
#include "tools_fixture.h"

#include "document/sign_data.h"
#include "model/background.h"
#include "model/globals.h"
#include "model/image.h"
#include "model/native_shape.h"
#include "platform/archive.h"
#include "printing/printer.h"
#include "support/message_capture.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <cstdlib>
#include <utility>

namespace {

class PictureTools : public ToolsTest
{
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        QImage image(300, 150, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(0, 0, qRgb(0, 0, 0));
        path = dir.filePath(QStringLiteral("logo.png"));
        ASSERT_TRUE(image.save(path));
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(PictureTools, InsertPicturePlacesTheChosenFileAndItReadsBack)
{
    EXPECT_FALSE(v().GetCommandState(IdInsertPicture).enabled);
    QString chosen = path;
    CDesignView::Services().ChoosePictureFile = [&chosen](QWidget*) { return chosen; };
    CDesignView::Services().LoadPicture = [](CElement& e, const QString& file) {
        auto* picture = dynamic_cast<CImage*>(&e);
        return picture && picture->LoadFile(nullptr, file);
    };
    EXPECT_TRUE(v().GetCommandState(IdInsertPicture).enabled);
    ASSERT_TRUE(v().OnInsert(IdInsertPicture));
    EXPECT_EQ(v().ToolMode(), CDesignView::ModePicturePlace);
    QTest::mouseClick(port(), Qt::LeftButton, {}, dev(40, 30));
    ASSERT_EQ(theElementList.GetCount(), 1);
    auto* picture = dynamic_cast<CImage*>(theElementList.GetAt(0));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Origin, QPoint(40, 30));
    EXPECT_EQ(picture->SampleFile, path);
    // No printer resolution here: 300 dpi, 300 pixels are 25.4 mm.
    EXPECT_EQ(picture->PictureRect, platform::Rect(40, 30, 294, 157));

    // The record at the version a save writes, read back at the same one.
    theFileVersion = CSignData::kNumericFormatVersion;
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        platform::Archive ar(&out, platform::Archive::Store);
        picture->Serialize(ar);
        ar.Flush();
    }
    CImage back;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    platform::Archive ar(&in, platform::Archive::Load);
    back.Serialize(ar);
    EXPECT_EQ(back.Origin, picture->Origin);
    EXPECT_EQ(back.PictureRect, picture->PictureRect);
    EXPECT_EQ(back.Bitmap.size(), QSize(300, 150));

    // A file that does not load creates nothing; the reason is shown.
    chosen = dir.filePath(QStringLiteral("none.png"));
    v().OnSelectTool();
    MessageCapture messages;
    EXPECT_FALSE(v().OnInsert(IdInsertPicture));
    EXPECT_EQ(theElementList.GetCount(), 1);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.messages[0].text.startsWith(QStringLiteral("Unable to find file")));
}

TEST_F(PictureTools, BackgroundTurnsWithTheStockAndFitsTheLabel)
{
    // The stock and the printer as the designer connects them.
    ConnectPrinter();
    struct Disconnect
    {
        ~Disconnect()
        {
            services::setPrinter(nullptr);
            services::setPaper(nullptr);
            setNativeDriver(nullptr);
        }
    } disconnect;
    ASSERT_EQ(services::printer().Orientation(), 1);
    // The 300 x 150 picture has its one black pixel at the top left. A stock
    // turned by 180 or 270 degrees has it turned by 180; selecting a stock
    // with a background at 90 or 270 puts the printer in landscape, which
    // turns it a further -90 and swaps the label's sides as printed.
    struct Case
    {
        int orientation;
        int printerOrientation;
        QSize bitmap;
        QPoint black;
        platform::Rect rect;
    };
    const Case cases[] = {
        {0, 1, {300, 150}, {0, 0}, {0, 0, 500, 250}},
        {180, 1, {300, 150}, {299, 149}, {0, 0, 500, 250}},
        {270, 2, {150, 300}, {149, 0}, {0, 0, 250, 500}},
        {90, 2, {150, 300}, {0, 299}, {0, 0, 250, 500}},
    };
    tagPAPERINFO s = *thePaper.CurrentStock();
    for (const Case& c : cases) {
        s.Name = QStringLiteral("With background %1").arg(c.orientation);
        s.BackgroundImage = path;
        s.BackgroundOrientation = c.orientation;
        ASSERT_TRUE(thePaper.AddStock(s));
        ASSERT_TRUE(thePaper.SelectStock(s.Name));
        EXPECT_EQ(services::printer().Orientation(), c.printerOrientation) << c.orientation;
        v().ReloadBackground();
        auto* background = dynamic_cast<CBackground*>(v().Background());
        ASSERT_TRUE(background) << c.orientation;
        EXPECT_EQ(background->Bitmap.size(), c.bitmap) << c.orientation;
        EXPECT_EQ(background->Bitmap.pixel(c.black) & 0xFFFFFF, 0u) << c.orientation;
        // 2:1 on a 50 x 25 mm label: the whole label, as printed (within the
        // rounding of the picture's size at the printer's resolution).
        const platform::Rect r = background->PictureRect;
        for (auto [got, want] : {std::pair{r.left, c.rect.left},
                                 {r.top, c.rect.top},
                                 {r.right, c.rect.right},
                                 {r.bottom, c.rect.bottom}})
            EXPECT_LE(std::abs(got - want), 2) << c.orientation << ": " << got << " " << want;
        EXPECT_EQ(background->Angle, 0) << c.orientation;
    }

    s.Name = QStringLiteral("Without");
    s.BackgroundImage.clear();
    ASSERT_TRUE(thePaper.AddStock(s));
    ASSERT_TRUE(thePaper.SelectStock(s.Name));
    v().ReloadBackground();
    EXPECT_EQ(v().Background(), nullptr);
}

TEST_F(PictureTools, PaperNewAndEditTakeTheDesignedStockWithItsBackground)
{
    ConnectPrinter();
    struct Disconnect
    {
        ~Disconnect()
        {
            services::setPrinter(nullptr);
            services::setPaper(nullptr);
            setNativeDriver(nullptr);
        }
    } disconnect;
    EXPECT_FALSE(v().GetCommandState(IdPaperNew).enabled);
    bool editedExisting = true;
    QString startedFrom;
    CDesignView::Services().DesignPaper = [&](QWidget*, tagPAPERINFO& s, bool edit) {
        editedExisting = edit;
        startedFrom = s.Name;
        s.Name = QStringLiteral("Twice as large");
        s.LabelWidth *= 2, s.LabelHeight *= 2, s.PageWidth *= 2, s.PageHeight *= 2;
        s.SelectionWidth = s.PageWidth, s.SelectionHeight = s.PageHeight;
        s.BackgroundImage = path;
        return true;
    };
    EXPECT_TRUE(v().GetCommandState(IdPaperNew).enabled);
    // The test stock is the user's own: it can be edited.
    EXPECT_TRUE(v().GetCommandState(IdPaperEdit).enabled);
    CBox* box = addBox({100, 50, 200, 100});
    ASSERT_TRUE(v().OnCommand(IdPaperNew));
    EXPECT_FALSE(editedExisting);
    EXPECT_EQ(startedFrom, QStringLiteral("ToolsTest 50 x 25"));
    ASSERT_NE(thePaper.CurrentStock(), nullptr);
    EXPECT_EQ(thePaper.CurrentStock()->Name, QStringLiteral("Twice as large"));
    EXPECT_EQ(rectOf(box), platform::Rect(200, 100, 400, 200));
    auto* background = dynamic_cast<CBackground*>(v().Background());
    ASSERT_TRUE(background);
    EXPECT_EQ(background->CurrentFile, path);
    EXPECT_EQ(modified->count(), 1);

    // A built-in stock cannot be edited; Cancel changes nothing.
    tagPAPERINFO factory = *thePaper.CurrentStock();
    factory.Name = QStringLiteral("Factory");
    factory.BuiltIn = 1;
    ASSERT_TRUE(thePaper.AddStock(factory));
    ASSERT_TRUE(thePaper.SelectStock(factory.Name));
    EXPECT_FALSE(v().GetCommandState(IdPaperEdit).enabled);
    CDesignView::Services().DesignPaper = [](QWidget*, tagPAPERINFO&, bool) { return false; };
    v().OnCommand(IdPaperNew);
    EXPECT_EQ(thePaper.CurrentStock()->Name, QStringLiteral("Factory"));
    EXPECT_EQ(modified->count(), 1);
}

TEST_F(PictureTools, PaperSelectTakesTheChosenStockAndBin)
{
    ConnectPrinter();
    struct Disconnect
    {
        ~Disconnect()
        {
            services::setPrinter(nullptr);
            services::setPaper(nullptr);
            setNativeDriver(nullptr);
        }
    } disconnect;
    tagPAPERINFO larger = *thePaper.CurrentStock();
    larger.Name = QStringLiteral("Twice as large");
    larger.LabelWidth *= 2, larger.LabelHeight *= 2, larger.PageWidth *= 2, larger.PageHeight *= 2;
    larger.BackgroundImage = path;
    QString chosen = larger.Name;
    CDesignView::Services().SelectPaper = [&chosen](QWidget*, QString& stock, QString& bin) {
        stock = chosen;
        bin.clear();
        return !chosen.isEmpty();
    };
    // One stock only: nothing to select.
    const QStringList others = thePaper.StockNames();
    EXPECT_EQ(v().GetCommandState(IdPaperSelect).enabled, others.size() > 1);
    ASSERT_TRUE(thePaper.AddStock(larger));
    EXPECT_TRUE(v().GetCommandState(IdPaperSelect).enabled);
    CBox* box = addBox({100, 50, 200, 100});
    ASSERT_TRUE(v().OnCommand(IdPaperSelect));
    EXPECT_EQ(thePaper.CurrentStock()->Name, larger.Name);
    EXPECT_EQ(rectOf(box), platform::Rect(200, 100, 400, 200));
    auto* background = dynamic_cast<CBackground*>(v().Background());
    ASSERT_TRUE(background);
    EXPECT_EQ(background->CurrentFile, path);
    EXPECT_EQ(modified->count(), 1);

    // Cancelled: nothing changes.
    chosen.clear();
    v().OnCommand(IdPaperSelect);
    EXPECT_EQ(thePaper.CurrentStock()->Name, larger.Name);
    EXPECT_EQ(modified->count(), 1);
}
