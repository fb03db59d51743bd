// The picture form and the picture file dialogs on the real widgets,
// offscreen: geometry with the shape kept, the variable-picture options, the
// sliders that wait for Apply, transparency, the source types, and the file
// dialog's refusal and remembered folder.
#include "test_shapes.h"

#include "model/data_source_panel.h"
#include "model/image.h"
#include "model/image_select.h"
#include "model/image_view.h"
#include "model/unit_edit.h"
#include "support/message_capture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// At 254 pixels per inch one pixel is a tenth of a millimetre, the model's own unit, so pixel
// sizes carry over unchanged: 200 pixels become 200 units, shown as 20.0.
class DotPrinter : public FakePrinter
{
public:
    int PixelsPerInchX() const override { return 254; }
    int PixelsPerInchY() const override { return 254; }
};

// Picks an entry as a user would. QComboBox emits activated for user action and not for
// setCurrentIndex, so the helper emits it itself. A missing text ends just this helper: ASSERT_GE
// returns from choose, and the calling test goes on with the failure recorded.
void choose(QComboBox* combo, int stringId)
{
    const int index = combo->findText(platform::StringTable::text(stringId));
    ASSERT_GE(index, 0) << stringId;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Replaces an edit's text at once, as pasting does.
void paste(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    edit->insert(text);
}

// Each test gets one loaded picture at (100, 100). The element list owns it; picture is a plain
// pointer for the checks, valid while the list keeps the element.
class PictureView : public ShapeTest
{
protected:
    void SetUp() override
    {
        ShapeTest::SetUp();
        RegisterModelElementClasses();
        // Both services point at members of this fixture, so TearDown has to clear them. They are
        // in place before the picture is loaded.
        services::setPrinter(&printer);
        services::setPaper(&paper);
        // A 20 x 10 mm picture.
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(QColor(100, 100, 100));
        path = dir.filePath(QStringLiteral("pic.png"));
        ASSERT_TRUE(image.save(path));
        auto owned = std::make_unique<CImage>();
        picture = owned.get();
        picture->Name = QStringLiteral("Picture1");
        theElementList.Append(std::move(owned));
        ASSERT_TRUE(picture->LoadFile(nullptr, path));
        picture->PlaceAt(nullptr, 100, 100);
    }
    void TearDown() override
    {
        services::setPrinter(nullptr);
        services::setPaper(nullptr);
        // A test may have installed a lambda that refers to its own locals, and the chooser
        // outlives the test, so the default goes back here.
        CImageView::FileChooser() = ChoosePictureFile;
        ShapeTest::TearDown();
    }
    std::unique_ptr<CImageView> view()
    {
        auto v = std::make_unique<CImageView>(nullptr, picture);
        v->OnInitialUpdate();
        return v;
    }
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        // Sends one key at a time, so the form also handles the texts on the way: 3, 30 and "30."
        // come before 30.0.
        QTest::keyClicks(edit, text);
    }

    QTemporaryDir dir;
    QString path;
    DotPrinter printer;
    FakePaper paper;
    CImage* picture = nullptr;
    MessageCapture messages;
};

} // namespace

TEST_F(PictureView, WidthKeepsTheShape)
{
    auto v = view();
    EXPECT_EQ(v->WidthEdit()->text(), QStringLiteral("20.0"));
    EXPECT_DOUBLE_EQ(v->Ratio, 2.0);
    v->MaintainAspectCheck()->setChecked(true);
    // With the ratio of 2.0 kept, 30.0 mm across gives 15.0 down. The corner at (100, 100) stays,
    // so the rectangle ends at 100 + 300 and 100 + 150.
    type(v->WidthEdit(), QStringLiteral("30.0"));
    EXPECT_EQ(v->HeightEdit()->text(), QStringLiteral("15.0"));
    EXPECT_EQ(picture->PictureRect, platform::Rect(100, 100, 400, 250));
    // Angle: the element turns, the sizes follow.
    paste(v->AngleEdit(), QStringLiteral("90"));
    // The element stores hundredths of a degree.
    EXPECT_EQ(picture->Angle, 9000);
    EXPECT_EQ(v->WidthEdit()->text(), QStringLiteral("15.0"));
    EXPECT_EQ(v->HeightEdit()->text(), QStringLiteral("30.0"));
}

TEST_F(PictureView, PrefixAndSuffixAreCompleted)
{
    // With the source the fixture leaves, the naming edits are disabled and keys would be lost, so
    // the database source is set before the form opens.
    picture->DataSource = SourceDatabase;
    auto v = view();
    type(v->PrefixEdit(), QStringLiteral("pics"));
    type(v->SuffixCombo()->lineEdit(), QStringLiteral("png"));
    // The element gets the closing backslash and the leading dot. Were the completed text written
    // back into the edit, the next key typed would land after the backslash.
    EXPECT_EQ(picture->Prefix, QStringLiteral("pics\\"));
    EXPECT_EQ(picture->Suffix, QStringLiteral(".png"));
    // The edits keep what was typed.
    EXPECT_EQ(v->PrefixEdit()->text(), QStringLiteral("pics"));
}

TEST_F(PictureView, SlidersWaitForApply)
{
    auto v = view();
    v->Tabs()->setCurrentIndex(1);
    ASSERT_TRUE(v->Preview().HasBitmap());
    const QImage before = picture->Bitmap;
    EXPECT_FALSE(v->ApplyButton()->isEnabled());
    v->BrightnessBar()->setValue(500);
    v->GammaBar()->setValue(200);
    // Brightness counts 1000 for 100%, gamma counts 100 for 1.00.
    EXPECT_EQ(v->ValueLabel(0)->text(), QStringLiteral("(50%)"));
    EXPECT_EQ(v->ValueLabel(2)->text(), QStringLiteral("(2.00)"));
    EXPECT_EQ(picture->Brightness, 0);
    EXPECT_EQ(picture->Bitmap, before);
    // Brightness comes first: it lifts the grey of 100 to 228, and gamma is then applied to 228.
    // The picture is one flat colour, so another inner pixel would serve as well.
    EXPECT_EQ(qRed(v->Preview().Bitmap.pixel(5, 5)), picture_ops::GammaValue(228, 200));
    ASSERT_TRUE(v->ApplyButton()->isEnabled());
    QTest::mouseClick(v->ApplyButton(), Qt::LeftButton);
    EXPECT_EQ(picture->Brightness, 500);
    EXPECT_EQ(picture->Gamma, 200);
    EXPECT_EQ(qRed(picture->Bitmap.pixel(5, 5)), picture_ops::GammaValue(228, 200));
    EXPECT_FALSE(v->ApplyButton()->isEnabled());
}

TEST_F(PictureView, SourceTypeDecidesTheVariableControls)
{
    auto v = view();
    v->Tabs()->setCurrentIndex(1);
    // The two groups follow different rules: a keyboard source opens the layout combos but leaves
    // prefix and suffix closed.
    const QList<QWidget*> layout = {v->SizingCombo(), v->HorzCombo(), v->VertCombo()};
    const QList<QWidget*> naming = {v->PrefixEdit(), v->SuffixCombo()};
    for (QWidget* w : layout + naming)
        EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(v->SourcePanel()->TypeCombo()->count(), 9);
    choose(v->SourcePanel()->TypeCombo(), 63175);
    EXPECT_EQ(picture->DataSource, SourceKeyboard);
    v->Tabs()->setCurrentIndex(0);
    v->Tabs()->setCurrentIndex(1);
    for (QWidget* w : layout)
        EXPECT_TRUE(w->isEnabled());
    for (QWidget* w : naming)
        EXPECT_FALSE(w->isEnabled());
}

TEST_F(PictureView, TransparencyForcesQuality)
{
    auto v = view();
    QTest::mouseClick(v->SpeedRadio(), Qt::LeftButton);
    EXPECT_EQ(picture->FastPrint, 1);
    // isHidden reads the widget's own flag, so it works on a form that is not shown; isVisible
    // would be false either way.
    EXPECT_TRUE(v->SwatchControl()->isHidden());
    v->TransparentCheck()->click();
    EXPECT_EQ(picture->Transparent, 1);
    EXPECT_EQ(picture->FastPrint, 0);
    EXPECT_TRUE(v->QualityRadio()->isChecked());
    EXPECT_FALSE(v->SwatchControl()->isHidden());
}

// Coming back to the Picture tab shows Quality again for a transparent
// picture.
TEST_F(PictureView, ThePictureTabShowsQualityForATransparentPicture)
{
    picture->Transparent = 1;
    auto v = view();
    EXPECT_TRUE(v->QualityRadio()->isChecked());
    QTest::mouseClick(v->SpeedRadio(), Qt::LeftButton);
    // Speed can still be clicked. Without this check the last one could pass although Quality had
    // not been left at all.
    ASSERT_TRUE(v->SpeedRadio()->isChecked());
    v->Tabs()->setCurrentIndex(1);
    v->Tabs()->setCurrentIndex(0);
    EXPECT_TRUE(v->QualityRadio()->isChecked());
}

TEST_F(PictureView, SelectReplacesThePicture)
{
    QImage other(50, 40, QImage::Format_RGB32);
    other.fill(Qt::blue);
    const QString otherPath = dir.filePath(QStringLiteral("other.png"));
    ASSERT_TRUE(other.save(otherPath));
    picture->Brightness = 300;
    auto v = view();
    CImageView::FileChooser() = [&](QWidget*) { return otherPath; };
    v->OnSelectFile();
    EXPECT_EQ(picture->SampleFile, otherPath);
    EXPECT_EQ(picture->Brightness, 0);
    // 50 pixels at 254 per inch are 50 tenths of a millimetre.
    EXPECT_EQ(v->WidthEdit()->text(), QStringLiteral("5.0"));
    EXPECT_EQ(picture->FrameRect, picture->PictureRect);
}

TEST_F(PictureView, FileDialogRefusesNoPictureAndRemembersTheFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pics/pic-files")));
    const QString chosen = dir.filePath(QStringLiteral("pics/pic-files/pic.bmp"));
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(chosen));
    QFile text(dir.filePath(QStringLiteral("pics/notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The name ends in .png but the contents are no image, so a check of the extension alone would
    // let the file through.
    text.write("not a picture");
    text.close();

    CImageSelect dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Picture"));
    EXPECT_EQ(CPictureFileDialog::PictureFilters().size(), 19);
    EXPECT_FALSE(dialog.OnFileNameOK(text.fileName()));
    EXPECT_TRUE(messages.ids().contains(63005));
    EXPECT_FALSE(dialog.OnFileNameOK(QString()));

    // Folders and wildcards leave the preview alone.
    dialog.OnFileNameChange(dir.filePath(QStringLiteral("pics")));
    dialog.OnFileNameChange(dir.filePath(QStringLiteral("pics/*.bmp")));
    EXPECT_FALSE(dialog.Preview().HasBitmap());

    // The folder is global state; emptied here, the value found below must come from this dialog.
    theLastImagePath.clear();
    dialog.OnFileNameChange(chosen);
    EXPECT_TRUE(dialog.Preview().HasBitmap());
    EXPECT_TRUE(dialog.OnFileNameOK(chosen));
    EXPECT_EQ(theLastImagePath, dir.filePath(QStringLiteral("pics/pic-files/")));
    EXPECT_EQ(dialog.GetPathName(), chosen);

    dialog.OnFolderChange();
    EXPECT_FALSE(dialog.Preview().HasBitmap());
    // The temporary folder is deleted with the fixture, so later tests must not inherit its path.
    theLastImagePath.clear();
}
