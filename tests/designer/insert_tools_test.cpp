// The design view's insert tools follow the element-kind table: each row's
// tool is a command with the row's text and icon, arms its mode, and puts
// an element of the row's class on the label the way the row says.
#include "tools_fixture.h"

#include "model/element_kinds.h"

#include <QSet>

namespace {

using element_kinds::Placement;

// An element standing in for any class: placing it gives it a 100 x 40
// extent.
class StandIn : public CElement
{
public:
    StandIn(QByteArray name, int type) : m_name(std::move(name)), m_type(type) {}
    QByteArray className() const override { return m_name; }
    int GetType() const override { return m_type; }
    QString GetTypeName() const override { return QString::fromLatin1(m_name); }
    void PlaceAt(LabelWindow* window, int x, int y) override
    {
        m_rect = {x, y, x + 100, y + 40};
        UpdateBounds(window);
    }
    void CalcBounds(LabelWindow*) override { Bounds = m_rect; }

private:
    QByteArray m_name;
    int m_type;
    platform::Rect m_rect;
};

// Every class of the table, standing in for the real one while it lives.
std::vector<std::unique_ptr<ScopedElementClass>> standInsForEveryRow()
{
    std::vector<std::unique_ptr<ScopedElementClass>> classes;
    for (const element_kinds::Kind& k : element_kinds::All()) {
        const QByteArray name(k.className);
        const int type = k.type;
        classes.push_back(std::make_unique<ScopedElementClass>(
            name, QByteArray(k.archiveBase),
            [name, type] { return std::unique_ptr<CElement>(new StandIn(name, type)); },
            [](const CElement& source) -> std::unique_ptr<CElement> {
                const auto* s = dynamic_cast<const StandIn*>(&source);
                return s ? std::unique_ptr<CElement>(new StandIn(*s)) : nullptr;
            },
            [name, type] {
                return std::unique_ptr<platform::Serializable>(new StandIn(name, type));
            }));
    }
    return classes;
}

// What each insert command does, as the designer has always done it.
struct Case
{
    int command;
    const char* text;
    Placement placement;
    int armed;
    int draw;
    const char* className; // the barcode tool's is the preferred symbology's
};

const Case kCases[] = {
    {IdInsertLine, "&Line", element_kinds::Draw, CDesignView::ModeLineArmed,
     CDesignView::ModeLineDraw, "CLine"},
    {IdInsertBox, "&Box", element_kinds::Draw, CDesignView::ModeBoxArmed, CDesignView::ModeBoxDraw,
     "CBox"},
    {IdInsertEllipse, "&Ellipse", element_kinds::Draw, CDesignView::ModeEllipseArmed,
     CDesignView::ModeEllipseDraw, "CEllipse"},
    {IdInsertText, "&Text", element_kinds::Place, CDesignView::ModeTextPlace,
     CDesignView::ModeTextPlace, "CText"},
    {IdInsertTextBox, "Te&xt Box", element_kinds::TextBox, CDesignView::ModeTextBoxArmed,
     CDesignView::ModeTextBoxDraw, "CText"},
    {IdInsertPrice, "P&rice", element_kinds::Place, CDesignView::ModePricePlace,
     CDesignView::ModePricePlace, "CPriceField"},
    {IdInsertPicture, "&Picture", element_kinds::Place, CDesignView::ModePicturePlace,
     CDesignView::ModePicturePlace, "CImage"},
    {IdInsertBarcode, "Bar&code", element_kinds::Place, CDesignView::ModeBarcodePlace,
     CDesignView::ModeBarcodePlace, "CEan13"},
    {IdInsertSymbol, "S&ymbol", element_kinds::Place, CDesignView::ModeSymbolPlace,
     CDesignView::ModeSymbolPlace, "CSymbol"},
    {IdInsertArcText, "&Arc Text", element_kinds::Draw, CDesignView::ModeArcTextArmed,
     CDesignView::ModeArcTextDraw, "CArcText"},
    {IdInsertTable, "T&able", element_kinds::Draw, CDesignView::ModeTableArmed,
     CDesignView::ModeTableDraw, "CTable"},
};

using InsertToolsTest = ToolsTest;

// The Insert menu (and, of it, the tools with an icon on the draw toolbar)
// lists the table's tools in the order the menu has always had.
TEST(InsertMenu, ListsTheTableToolsInItsOrder)
{
    QList<int> menu;
    QList<int> withIcon;
    for (const element_kinds::Tool* t : element_kinds::MenuTools()) {
        menu.append(t->command);
        if (t->icon)
            withIcon.append(t->command);
    }
    EXPECT_EQ(menu,
              QList<int>({IdInsertLine, IdInsertBox, IdInsertEllipse, IdInsertText, IdInsertTextBox,
                          IdInsertArcText, IdInsertBarcode, IdInsertPicture, IdInsertSymbol}));
    EXPECT_EQ(withIcon,
              QList<int>({IdInsertLine, IdInsertBox, IdInsertEllipse, IdInsertText, IdInsertTextBox,
                          IdInsertBarcode, IdInsertPicture, IdInsertSymbol}));
}

TEST_F(InsertToolsTest, EachToolOfTheTableArmsItsModeAndPlacesItsClass)
{
    const auto classes = standInsForEveryRow();
    thePreferences.BarcodePreferences.Type = 9; // EAN-13, without the type dialog
    int textBoxes = 0;
    CDesignView::Services().StartTextBox = [&textBoxes](CElement& text, CDesignView* view,
                                                        QPoint p) {
        ++textBoxes;
        text.PlaceAt(view, p.x(), p.y());
    };
    CDesignView::Services().ChoosePictureFile = [](QWidget*) {
        return QStringLiteral("/nowhere/picture.png");
    };
    CDesignView::Services().LoadPicture = [](CElement&, const QString&) { return true; };
    CDesignView::Services().SelectSymbol = [](QWidget*, QString& character, LOGFONT&) {
        character = QStringLiteral("A");
        return true;
    };

    // Every tool of the table is a case, but the object tool, which only
    // says that no object can be made here.
    QSet<int> tools;
    for (const element_kinds::Tool* t : element_kinds::Tools())
        tools.insert(t->command);
    QSet<int> cases;
    for (const Case& c : kCases)
        cases.insert(c.command);
    EXPECT_EQ(tools, cases + QSet<int>{IdInsertObject});

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.className);
        const element_kinds::Tool* tool = element_kinds::ToolOf(c.command);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->placement, c.placement);
        // The command carries the row's text, icon and tip.
        const CommandRow* row = v().Commands().Find(c.command);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text, QString::fromUtf8(c.text));
        EXPECT_STREQ(tool->text, c.text);
        EXPECT_EQ(QByteArray(row->icon), QByteArray(tool->icon));
        EXPECT_EQ(row->tip, tool->tip ? QString::fromUtf8(tool->tip) : QString());
        EXPECT_TRUE(row->checkable);

        // Choosing the tool arms its mode and empties the selection.
        CBox* other = addBox({300, 150, 400, 200});
        v().Selection().Select(&v(), other);
        ASSERT_TRUE(v().OnInsert(c.command));
        EXPECT_EQ(v().ToolMode(), c.armed);
        EXPECT_TRUE(v().GetCommandState(c.command).checked);
        EXPECT_EQ(v().Selection().GetCount(), 0);

        if (c.placement == element_kinds::Place) {
            // The element waits for its click; another tool drops it.
            ASSERT_NE(v().NewElement(), nullptr);
            EXPECT_EQ(v().NewElement()->className(), QByteArray(c.className));
            v().OnCommand(IdSelect);
            EXPECT_EQ(theElementList.GetCount(), 1);
            ASSERT_TRUE(v().OnInsert(c.command));
            QTest::mouseClick(port(), Qt::LeftButton, {}, dev(40, 30));
        } else {
            // The element is made where the button goes down and drawn out
            // until it comes up.
            EXPECT_EQ(v().NewElement(), nullptr);
            press(40, 30);
            ASSERT_NE(v().NewElement(), nullptr);
            EXPECT_EQ(v().NewElement()->className(), QByteArray(c.className));
            EXPECT_EQ(v().ToolMode(), c.draw);
            EXPECT_TRUE(v().GetCommandState(c.command).checked);
            moveTo(140, 90);
            release(140, 90);
        }
        EXPECT_EQ(v().ToolMode(), CDesignView::ModeSelect);
        EXPECT_FALSE(v().GetCommandState(c.command).checked);
        ASSERT_EQ(theElementList.GetCount(), 2);
        const CElement* placed = v().Selection().GetPrimary();
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->className(), QByteArray(c.className));
        EXPECT_FALSE(placed->Bounds.isEmpty());

        v().Selection().Clear(&v());
        theUndoCtrl.Clear();
        theElementList.DeleteAll();
    }
    EXPECT_EQ(textBoxes, 1);
}

} // namespace
