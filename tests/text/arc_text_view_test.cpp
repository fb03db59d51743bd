// The arc text form on the real widgets, offscreen: centre, radius and angle
// in display units, font, text and the source panel writing into a real arc
// text, over the real variable list, data graph and database link.
#include "../model/source_panel_fixture.h"

#include "model/font_controls.h"
#include "model/unit_edit.h"
#include "text/arc_text.h"
#include "text/arc_text_view.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

class ArcTextView : public SourcePanelTest
{
protected:
    void SetUp() override
    {
        SourcePanelTest::SetUp();
        arc = addElement<CArcText>(QStringLiteral("Arc1"));
        arc->CentreX = 300;
        arc->CentreY = 400;
        arc->Radius = 200;
        arc->StartAngle = 270;
        arc->SampleText = QStringLiteral("Round");
        arc->Refresh();
    }
    void TearDown() override
    {
        display_units::SetSource(nullptr);
        SourcePanelTest::TearDown();
    }

    std::unique_ptr<CArcTextView> view()
    {
        auto v = std::make_unique<CArcTextView>(nullptr, arc);
        v->OnInitialUpdate();
        return v;
    }
    static void type(QLineEdit* edit, const QString& s)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, s);
    }

    CArcText* arc = nullptr;
};

} // namespace

TEST_F(ArcTextView, CentreRadiusAndAngleInDisplayUnits)
{
    struct Row
    {
        int units; // 0 millimetres, 1 inches
        CUnitEdit* (CArcTextView::*edit)() const;
        QString typed, shown;
        int CArcText::*member;
        int value;
    };
    const Row rows[] = {
        {0, &CArcTextView::RadiusEdit, ".5", "0.5", &CArcText::Radius, 5},
        {0, &CArcTextView::XEdit, "12.34", "12.34", &CArcText::CentreX, 123},
        {1, &CArcTextView::RadiusEdit, "1", "1", &CArcText::Radius, 254},
        {1, &CArcTextView::YEdit, "2", "2", &CArcText::CentreY, 508},
        {0, &CArcTextView::StartAngleEdit, "0", "0", &CArcText::StartAngle, 0},
        {0, &CArcTextView::StartAngleEdit, "359", "359", &CArcText::StartAngle, 359},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.toStdString());
        display_units::SetSource([u = r.units] { return u; });
        auto v = view();
        type((v.get()->*r.edit)(), r.typed);
        EXPECT_EQ((v.get()->*r.edit)()->text(), r.shown);
        EXPECT_EQ(arc->*r.member, r.value);
    }

    // A radius below 0.1 mm (the "0." of ".5" on its way) is not taken.
    auto small = view();
    type(small->RadiusEdit(), QStringLiteral("0.0"));
    EXPECT_EQ(arc->Radius, 254);
    EXPECT_TRUE(messages.empty());

    // 360 is refused with the range message; the angle typed before stays.
    display_units::SetSource(nullptr);
    auto v = view();
    EXPECT_EQ(v->RadiusUnit()->text(), QStringLiteral("mm"));
    EXPECT_EQ(v->RadiusEdit()->text(), QStringLiteral("25.4"));
    messages.messages.clear();
    type(v->StartAngleEdit(), QStringLiteral("360"));
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(arc->StartAngle, 36);
}

TEST_F(ArcTextView, FontTextAndLayoutGoIntoTheElement)
{
    auto v = view();
    EXPECT_EQ(v->TextEdit()->toPlainText(), QStringLiteral("Round"));
    v->TextEdit()->setPlainText(QStringLiteral("One\nTwo"));
    EXPECT_EQ(arc->SampleText, QStringLiteral("One\nTwo"));
    EXPECT_EQ(arc->CurrentText, QStringLiteral("One\nTwo"));

    v->DirectionCombo()->setCurrentIndex(ArcAnticlockwise);
    emit v->DirectionCombo()->activated(ArcAnticlockwise);
    EXPECT_EQ(arc->Direction, ArcAnticlockwise);

    v->StyleCombo()->setCurrentIndex(3);
    emit v->StyleCombo()->activated(3);
    EXPECT_EQ(arc->Font.lfWeight, 700);
    EXPECT_EQ(arc->Font.lfItalic, 1);
    v->UnderlineCheck()->click();
    EXPECT_EQ(arc->Font.lfUnderline, 1);

    const int height = arc->Font.lfHeight;
    v->PointSizeCombo()->setEditText(QStringLiteral("36"));
    EXPECT_GT(arc->Font.lfHeight, height);
    EXPECT_EQ(arc->Font.lfHeight, arc->Font.PointsToHeight(36));

    // Another face is taken; a click on the empty part of the list keeps it.
    const int other = v->FaceList()->SelectItemByText(QStringLiteral("BKS bullets"));
    ASSERT_GE(other, 0);
    EXPECT_EQ(arc->Font.lfFaceName, QStringLiteral("BKS bullets"));
    v->FaceList()->clearSelection();
    EXPECT_EQ(v->FaceList()->GetSelectedItem(), other);
    EXPECT_EQ(arc->Font.lfFaceName, QStringLiteral("BKS bullets"));

    // The spell-check box sets the element's flag, which the label stores.
    v->SpellCheckBox()->click();
    EXPECT_EQ(arc->ForceSpellCheck, 1);
    v->SpellCheckBox()->click();
    EXPECT_EQ(arc->ForceSpellCheck, 0);
}

TEST_F(ArcTextView, APointSizeIsTheNumberTheTextStartsWith)
{
    auto v = view();
    v->PointSizeCombo()->setEditText(QStringLiteral("24pt"));
    EXPECT_EQ(arc->Font.lfHeight, arc->Font.PointsToHeight(24));
}

TEST_F(ArcTextView, TheSourcePanelWorksOnTheArcText)
{
    theDatabaseLink.LinkType = LINK_DATA_STORE;
    arc->DataSource = SourceKeyboard;
    arc->UseSampleData = 1;
    auto v = view();
    CDataSourcePanel* p = v->SourcePanel();

    // A data store cannot serve as a source: 63081, the type goes back.
    choose(p->TypeCombo(), 63086);
    EXPECT_EQ(messages.ids(), QList<int>({63081}));
    EXPECT_EQ(p->TypeCombo()->currentText(), QStringLiteral("Keyboard"));
    EXPECT_EQ(arc->DataSource, SourceKeyboard);

    // Must-enter greys and clears use-sample.
    EXPECT_TRUE(p->UseSampleCheck()->isChecked());
    p->MustEnterCheck()->click();
    EXPECT_EQ(arc->MustEnterData, 1);
    EXPECT_EQ(arc->UseSampleData, 0);
    EXPECT_FALSE(p->UseSampleCheck()->isEnabled());

    addVariable(CVariable::kindIncNumber, QStringLiteral("Counter"));
    choose(p->TypeCombo(), 63122);
    EXPECT_EQ(arc->DataSource, SourceIncrementingNumber);
    EXPECT_EQ(arc->StartDataOnly, 1);
    EXPECT_TRUE(p->StartOfBatchCheck()->isChecked());

    // The name label follows the type after opening too.
    theDatabaseLink.LinkType = LINK_NONE;
    arc->DataSource = SourceDatabase;
    auto database = view();
    EXPECT_EQ(database->SourcePanel()->NameLabel()->text(), QStringLiteral("Field"));
    choose(database->SourcePanel()->TypeCombo(), 63085);
    EXPECT_EQ(database->SourcePanel()->NameLabel()->text(), QStringLiteral("Name"));
}
