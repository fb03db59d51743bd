// The price-format wizard, sheet and selection, driven offscreen.
#include "variables/price_format_dlg.h"

#include "platform/message_ids.h"
#include "support/message_capture.h"
#include "variables/price_format.h"
#include "variables/price_sample.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWizard>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A user format with every part in use.
tagPRICEFORMAT shelf()
{
    // Sizes, alignments and flags keep the defaults of tagPRICEFORMAT. Tests below build on them,
    // for instance on a size of 1.0 and on the symbol standing as a prefix.
    tagPRICEFORMAT f;
    f.name = QStringLiteral("Shelf");
    f.partText[0] = QStringLiteral("$");
    f.partText[2] = QStringLiteral(".");
    f.partText[4] = QStringLiteral("p");
    f.digitSeparator = QStringLiteral(",");
    return f;
}

// Runs act on the modal dialog the next call opens; a dialog act leaves open
// is cancelled, so that a failing test does not hang.
void onModal(std::function<void(QWidget*)> act, int* shown = nullptr)
{
    // The zero timer fires once an event loop runs, which is the loop of the dialog the next call
    // opens. So onModal must come before the blocking call, and whatever act refers to, like
    // shown, must live until the timer has fired.
    QTimer::singleShot(0, [act = std::move(act), shown] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Counted before act runs, so a dialog counts even if act returns early.
        if (shown)
            ++*shown;
        act(w);
        // An act that closed the dialog itself leaves it hidden, and its result is then not
        // overwritten by a reject.
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->reject();
    });
}

// The bounding box of the pixels for which match holds; null when none.
template <class Match> QRect box(const QImage& image, Match match)
{
    // Uniting a null rectangle with another gives the other, so the first matching pixel needs no
    // special case and no match leaves the result null.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y)))
                r |= QRect(x, y, 1, 1);
    return r;
}

// Typing, as the keyboard delivers it.
void key(QWidget* w, int code, const QString& text = QString())
{
    // Both events live on the stack and sendEvent delivers them before it returns, so a test can
    // check the outcome directly after the call.
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Handles digits and the letters A to Z: "5" becomes Key_0 + 5, and "p" becomes Key_A + 15, which
// is Key_P. The text sent along keeps the letter case, which the key code does not carry.
void type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        key(w, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.toUpper().unicode() - 'A'),
            QString(c));
}

// The limits leave out the blended pixels at the edges of glyphs: a half-tone of 255, 128, 128
// counts as neither red nor black.
bool isRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
}

bool isBlack(QRgb p)
{
    return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80;
}

// One part page over a working copy, shown and activated.
struct PageRig
{
    // The format is taken by value, so a test reads changes from rig.format and not from the
    // object it passed in.
    explicit PageRig(int part, tagPRICEFORMAT f = shelf())
        : format(f), sample(&format), page(&format, part, &sample)
    {
        page.resize(420, 300);
        page.show();
        // No wizard or sheet hosts the page here, so activation is done by hand. It is also the
        // step that writes the shown percentage back into the format.
        page.OnSetActive();
    }
    QImage sampleImage() { return page.SampleArea()->grab().toImage(); }

    // Members are built in the order of declaration. The sample takes the address of format, and
    // the page takes the addresses of both, so this order has to stay.
    tagPRICEFORMAT format;
    CPriceSample sample;
    CPriceElmtPage page;
};

} // namespace

TEST(PriceFormatDialogs, NextThroughEveryPageGivesTheStandardFormatUnderTheNewName)
{
    CPriceFormatList list;
    MessageCapture messages;
    onModal([](QWidget* w) {
        auto* wizard = qobject_cast<QWizard*>(w);
        // A failed ASSERT leaves only this lambda. The wizard is then rejected by onModal, and the
        // check on the result of NewFormat still runs.
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Price Format"));
        EXPECT_FALSE(wizard->button(QWizard::BackButton)->isEnabled());
        // Five steps lead past the five part pages to the sixth page, which asks for the name.
        for (int i = 0; i < 5; ++i)
            wizard->next();
        auto* name = qobject_cast<CFormatNamePage*>(wizard->currentPage());
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(wizard->button(QWizard::BackButton)->isEnabled());
        name->NameBox()->setText(QStringLiteral("Mine"));
        wizard->button(QWizard::FinishButton)->click();
    });
    const tagPRICEFORMAT* made = list.NewFormat(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(list.Find(QStringLiteral("Mine")), made);
    // The expected value differs from the standard format in its name alone, so merely passing
    // through the pages must not change a size, text or flag.
    tagPRICEFORMAT expected = *list.standardFormat();
    expected.name = QStringLiteral("Mine");
    EXPECT_EQ(*made, expected);

    // Cancel adds nothing.
    onModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(list.NewFormat(nullptr), nullptr);
    // The standard format and "Mine"; the cancelled wizard has added no third.
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(PriceFormatDialogs, ShowingAPageWritesTheShownPercentageBack)
{
    struct Case
    {
        int part;
        double size;
        double expected;
    };
    // The page shows whole percents and cuts off the rest: 0.555 is 55.5 percent, shown as 55 and
    // written back as 0.55. Like 0.29, 0.58 times 100 falls just below the whole number in
    // floating point and must still come out as 58.
    const Case cases[] = {
        {CPriceField::partPrimarySymbol, 0.555, 0.55},
        {CPriceField::partSecondaryAmount, 0.555, 0.55},
        {CPriceField::partSecondarySymbol, 0.555, 0.55},
        // 0.29 × 100 is just below 29: still 29.
        {CPriceField::partPrimarySymbol, 0.29, 0.29},
        {CPriceField::partSecondaryAmount, 0.58, 0.58},
        // No size on the separators' pages.
        {CPriceField::partDecimalSeparator, 0.555, 0.555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        tagPRICEFORMAT f = shelf();
        f.partSize[c.part] = c.size;
        // The page of the secondary amount sets the size of the decimal separator too. Both start
        // from the same value, so the check below can tell that both were written.
        f.partSize[CPriceField::partDecimalSeparator] = c.size;
        PageRig rig(c.part, f);
        // The rig has already activated the page in its constructor, so the write under test has
        // happened by now.
        EXPECT_EQ(rig.format.partSize[c.part], c.expected);
        if (c.part == CPriceField::partSecondaryAmount) {
            EXPECT_EQ(rig.format.partSize[CPriceField::partDecimalSeparator], c.expected);
        }
        // Shown again, it stays.
        rig.page.OnSetActive();
        // Activating again must not lose another percent to the cutting: 0.55 stays 0.55 and does
        // not drift to 0.54.
        EXPECT_EQ(rig.format.partSize[c.part], c.expected);
    }
}

TEST(PriceFormatDialogs, SizeBoxTakesTwoDigitsAndRefusesSizesOutOfRange)
{
    PageRig rig(CPriceField::partSecondarySymbol);
    QLineEdit* size = rig.page.SizeBox();
    MessageCapture messages;
    size->setFocus();
    size->clear();
    // A lone 5 is out of range but may be the start of a longer number such as 50, so no message
    // appears while typing and the format keeps its last good size.
    type(size, QStringLiteral("5"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(rig.format.partSize[4], 1.0);
    // The window losing the focus is not leaving the box.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(size, &away);
    EXPECT_TRUE(messages.empty());
    // Left for another control, the 5 is refused.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(size, &out);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("Please enter an integer between 10 and 100."));
    // The page also refuses to be left while the box holds the 5.
    EXPECT_FALSE(rig.page.OnKillActive());
    EXPECT_EQ(rig.format.partSize[4], 1.0);

    messages.messages.clear();
    size->clear();
    // The 1 alone is tolerated like the 5 before it; with the second digit the box holds 15 and
    // the format takes 0.15.
    type(size, QStringLiteral("15"));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(rig.format.partSize[4], 0.15);
    // This makes 150. No further digit could bring it back into range, so the message comes at
    // once, without waiting for the focus to leave, and 0.15 stays.
    type(size, QStringLiteral("0"));
    EXPECT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(rig.format.partSize[4], 0.15);

    // The spin buttons step within the range.
    messages.messages.clear();
    // At the upper limit a step up changes nothing and gives no message; a step down goes to 99,
    // stored as 0.99.
    size->setText(QStringLiteral("100"));
    rig.page.SizeUp()->click();
    EXPECT_EQ(size->text(), QStringLiteral("100"));
    rig.page.SizeDown()->click();
    EXPECT_EQ(rig.format.partSize[4], 0.99);
    EXPECT_TRUE(messages.empty());
}

TEST(PriceFormatDialogs, SecondaryAmountShowBoxesAreOneChoiceOrNone)
{
    PageRig rig(CPriceField::partSecondaryAmount);
    CPriceElmtPage& p = rig.page;
    // An amount is a number and not a text of the format, so this page offers neither a text box
    // nor a None choice.
    EXPECT_TRUE(p.TextBox()->isHidden());
    EXPECT_TRUE(p.NoneRadio()->isHidden());
    EXPECT_EQ(p.ShowFirst()->text(), QStringLiteral("Al&ways"));
    struct Step
    {
        QCheckBox* box;
        // always, never, showZero after the click; the ticked boxes.
        int always, never, showZero;
        bool first, second, nonZero;
    };
    // The rows run on one page, each starting from the state the row before it left. Ticking a box
    // clears the others, and clicking a ticked one clears it, which leaves no choice: 0, 0, 1.
    // showZero is 0 exactly in the rows where the non-zero box ends up ticked.
    const Step steps[] = {
        {p.ShowFirst(), 1, 0, 1, true, false, false},
        {p.ShowSecond(), 0, 1, 1, false, true, false},
        {p.NonZeroCheck(), 0, 0, 0, false, false, true},
        {p.ShowFirst(), 1, 0, 1, true, false, false},
        {p.ShowFirst(), 0, 0, 1, false, false, false},
        {p.NonZeroCheck(), 0, 0, 0, false, false, true},
        {p.NonZeroCheck(), 0, 0, 1, false, false, false},
    };
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(i++);
        s.box->click();
        EXPECT_EQ(rig.format.secondaryAlwaysShow, s.always);
        EXPECT_EQ(rig.format.secondaryNeverShow, s.never);
        EXPECT_EQ(rig.format.secondaryShowZero, s.showZero);
        EXPECT_EQ(p.ShowFirst()->isChecked(), s.first);
        EXPECT_EQ(p.ShowSecond()->isChecked(), s.second);
        EXPECT_EQ(p.NonZeroCheck()->isChecked(), s.nonZero);
    }

    // Its alignment is the decimal separator's too.
    QComboBox* alignment = p.AlignmentCombo();
    alignment->setFocus();
    // One key press moves the choice to the entry above, as a user would do it. The page has to
    // store the result in parts 2 and 3 together.
    key(alignment, Qt::Key_Up);
    EXPECT_EQ(rig.format.partAlignment[3], AlignBottom);
    EXPECT_EQ(rig.format.partAlignment[2], AlignBottom);
}

TEST(PriceFormatDialogs, PrefixAndSuffixActAsAPair)
{
    PageRig rig(CPriceField::partPrimarySymbol);
    CPriceElmtPage& p = rig.page;
    EXPECT_EQ(p.ShowFirst()->text(), QStringLiteral("&Prefix"));
    EXPECT_EQ(p.ShowSecond()->text(), QStringLiteral("&Suffix"));
    EXPECT_TRUE(p.NonZeroCheck()->isHidden());
    EXPECT_FALSE(p.ShowLabel()->isHidden());
    EXPECT_TRUE(p.ShowFirst()->isChecked());
    // One of the two boxes is ticked at all times, so clicking the ticked one hands the tick to
    // the other. The three clicks take symbolSuffix from 0 to 1, back to 0, and to 1 again.
    p.ShowSecond()->click();
    EXPECT_EQ(rig.format.symbolSuffix, 1);
    EXPECT_FALSE(p.ShowFirst()->isChecked());
    p.ShowSecond()->click();
    EXPECT_EQ(rig.format.symbolSuffix, 0);
    EXPECT_TRUE(p.ShowFirst()->isChecked());
    p.ShowFirst()->click();
    EXPECT_EQ(rig.format.symbolSuffix, 1);
    EXPECT_TRUE(p.ShowSecond()->isChecked());

    // None empties the symbol and greys the text, size and alignment.
    p.NoneRadio()->click();
    EXPECT_TRUE(rig.format.partText[0].isEmpty());
    EXPECT_FALSE(p.TextBox()->isEnabled());
    EXPECT_FALSE(p.SizeBox()->isEnabled());
    EXPECT_FALSE(p.AlignmentCombo()->isEnabled());
    p.TextRadio()->click();
    EXPECT_TRUE(p.TextBox()->isEnabled());
    EXPECT_TRUE(p.SizeBox()->isEnabled());
    // The None choice has emptied the text, so the typed letters make up the whole symbol and
    // nothing is left of the "$".
    type(p.TextBox(), QStringLiteral("EUR"));
    EXPECT_EQ(rig.format.partText[0], QStringLiteral("EUR"));
}

TEST(PriceFormatDialogs, SecondarySymbolDecidesWhetherThePrimaryAmountIsAlwaysShown)
{
    tagPRICEFORMAT f = shelf();
    // Starts without a secondary symbol, the state in which the check box for the primary amount
    // can be used.
    f.partText[4].clear();
    PageRig rig(CPriceField::partSecondarySymbol, f);
    CPriceElmtPage& p = rig.page;
    EXPECT_TRUE(p.ShowLabel()->isHidden());
    EXPECT_FALSE(p.PrimaryCheck()->isHidden());
    EXPECT_TRUE(p.NoneRadio()->isChecked());
    EXPECT_TRUE(p.PrimaryCheck()->isChecked());
    EXPECT_TRUE(p.PrimaryCheck()->isEnabled());
    p.TextRadio()->click();
    // With a secondary symbol, amounts below one unit can be shown in their own form. The page
    // therefore sets primaryAlwaysShow to 0 and greys its box.
    type(p.TextBox(), QStringLiteral("p"));
    EXPECT_EQ(rig.format.partText[4], QStringLiteral("p"));
    EXPECT_EQ(rig.format.primaryAlwaysShow, 0);
    EXPECT_FALSE(p.PrimaryCheck()->isChecked());
    EXPECT_FALSE(p.PrimaryCheck()->isEnabled());
    // Removing the one letter empties the symbol, and the page sets the flag to 1 again by itself.
    key(p.TextBox(), Qt::Key_Backspace);
    EXPECT_EQ(rig.format.primaryAlwaysShow, 1);
    EXPECT_TRUE(p.PrimaryCheck()->isChecked());
    EXPECT_TRUE(p.PrimaryCheck()->isEnabled());
    // With no secondary symbol the user may still turn the flag off by hand.
    p.PrimaryCheck()->click();
    EXPECT_EQ(rig.format.primaryAlwaysShow, 0);
}

TEST(PriceFormatDialogs, SampleShowsThePagesPartInRed)
{
    {
        // The below-one-unit form: "42" then the secondary symbol, in red.
        PageRig rig(CPriceField::partSecondarySymbol);
        const QImage image = rig.sampleImage();
        const QRect red = box(image, isRed);
        const QRect black = box(image, isBlack);
        ASSERT_FALSE(red.isNull());
        ASSERT_FALSE(black.isNull());
        // Allows the glyphs to overlap slightly: black ending at column 40 still lets red begin at
        // column 39.
        EXPECT_GE(red.left(), black.right() - 1);
    }
    {
        // The thousands separator's page: the primary amount "4,200" in red,
        // between the black symbol and the black secondary amount.
        PageRig rig(CPriceElmtPage::ThousandsSeparator);
        EXPECT_TRUE(rig.page.SizeBox()->isHidden());
        EXPECT_EQ(rig.page.Title()->text(), QStringLiteral("Thousands Separator"));
        const QImage image = rig.sampleImage();
        const QRect red = box(image, isRed);
        ASSERT_FALSE(red.isNull());
        // The image is cut at the edges of the red box and searched for black on either side. If
        // red ends at column 119 of 200, the right piece starts at 120 and is 80 columns wide.
        const QRect leftOf = box(image.copy(0, 0, red.left(), image.height()), isBlack);
        const QRect rightOf =
            box(image.copy(red.right() + 1, 0, image.width() - red.right() - 1, image.height()),
                isBlack);
        EXPECT_FALSE(leftOf.isNull());
        EXPECT_FALSE(rightOf.isNull());
        // The width tells "4,200" from a single red character: it must be more than twice as wide
        // as the black found to its left.
        EXPECT_GT(red.width(), 2 * leftOf.width());
    }
}

TEST(PriceFormatDialogs, NamePageWantsANewNameExactly)
{
    CPriceFormatList list;
    ASSERT_NE(list.Add(shelf()), nullptr);
    struct Case
    {
        const char* name;
        bool accepted;
    };
    // A name is refused when it is empty, or when the list holds exactly that name, the standard
    // one included. Letter case counts, so "shelf" is accepted beside "Shelf".
    const Case cases[] = {
        {"Standard Format", false}, {"Shelf", false}, {"", false}, {"shelf", true},
        {"Shelf 2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagPRICEFORMAT working = *list.standardFormat();
        CPriceSample sample(&working);
        CFormatNamePage page(&list, &working, &sample);
        page.show();
        page.OnSetActive();
        page.NameBox()->setText(QString::fromUtf8(c.name));
        // Starts after the name has been set, so it holds just the messages of OnWizardFinish.
        MessageCapture messages;
        EXPECT_EQ(page.OnWizardFinish(), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(working.name, QString::fromUtf8(c.name));
        } else {
            EXPECT_EQ(messages.ids(), QList<int>({msg::kInvalidPriceFormatName}));
            // A refused name stays in the box, selected, so that typing replaces it.
            EXPECT_EQ(page.NameBox()->selectedText(), QString::fromUtf8(c.name));
            EXPECT_EQ(working.name, CPriceFormatList::StandardName);
        }
    }
}

TEST(PriceFormatDialogs, SelectionWithOnlyTheStandardFormatShowsNoDialog)
{
    CPriceFormatList list;
    int shown = 0;
    onModal([](QWidget*) {}, &shown);
    // With a single format to choose from, the list returns it without asking. Without the
    // standard format there is nothing to choose, and the result is null.
    EXPECT_EQ(list.SelectFormat(nullptr, QString(), true), list.standardFormat());
    EXPECT_EQ(list.SelectFormat(nullptr, QString(), false), nullptr);
    // Lets the queued timer fire while shown still exists. It finds no modal widget and returns
    // without counting.
    QApplication::processEvents();
    EXPECT_EQ(shown, 0);
}

TEST(PriceFormatDialogs, SelectionListIsSortedAndFindsThePrefix)
{
    CPriceFormatList list;
    for (const char* name : {"beta", "Alpha", "gamma"}) {
        tagPRICEFORMAT f = shelf();
        f.name = QString::fromUtf8(name);
        ASSERT_NE(list.Add(f), nullptr);
    }
    struct Case
    {
        const char* initial;
        bool withStandard;
        const char* selected;
    };
    // The initial text is matched as a prefix without regard to letter case: "GAM" finds "gamma".
    // When nothing matches, the first entry is selected, and so "st" gives "Alpha" if the standard
    // format is not listed.
    const Case cases[] = {
        {"", false, "Alpha"},    {"zz", false, "Alpha"},          {"B", false, "beta"},
        {"GAM", false, "gamma"}, {"st", true, "Standard Format"}, {"st", false, "Alpha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        CFormatSelect dialog(&list, QString::fromUtf8(c.initial), c.withStandard);
        QStringList names;
        for (int i = 0; i < dialog.List()->count(); ++i)
            names << dialog.List()->item(i)->text();
        // The order ignores letter case too; by character code "Standard Format" would come before
        // "beta".
        if (c.withStandard)
            EXPECT_EQ(names, QStringList({"Alpha", "beta", "gamma", "Standard Format"}));
        else
            EXPECT_EQ(names, QStringList({"Alpha", "beta", "gamma"}));
        EXPECT_EQ(dialog.SelectedName, QString::fromUtf8(c.selected));
        EXPECT_EQ(dialog.Sample()->priceFormat, list.Find(dialog.SelectedName));
    }

    // A double-click chooses as OK does.
    onModal([&list](QWidget* w) {
        auto* dialog = qobject_cast<CFormatSelect*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->SelectedName, QStringLiteral("beta"));
        // Index 2 relies on the sorted list without the standard format: Alpha, beta, gamma.
        QListWidgetItem* gamma = dialog->List()->item(2);
        dialog->List()->setCurrentItem(gamma);
        EXPECT_EQ(dialog->Sample()->priceFormat, list.Find(QStringLiteral("gamma")));
        // The signal is emitted directly in place of two mouse clicks; SelectFormat must then
        // return the newly selected format and not the "beta" it opened with.
        emit dialog->List()->itemDoubleClicked(gamma);
    });
    EXPECT_EQ(list.SelectFormat(nullptr, QStringLiteral("b"), false),
              list.Find(QStringLiteral("gamma")));
    onModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(list.SelectFormat(nullptr, QStringLiteral("b"), false), nullptr);
}

TEST(PriceFormatDialogs, EditAssignsOnOkOnly)
{
    CPriceFormatList list;
    tagPRICEFORMAT* format = list.Add(shelf());
    ASSERT_NE(format, nullptr);
    const tagPRICEFORMAT before = *format;
    // Makes the same two changes for both runs, so that the closing button is the sole difference
    // between them.
    const auto edit = [](QWidget* w, bool ok) {
        auto* tabs = w->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 5);
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Thousands Separator"));
        auto* first = static_cast<CPriceElmtPage*>(tabs->widget(0));
        // On the page of the primary symbol the second box is Suffix.
        first->ShowSecond()->click();
        tabs->setCurrentIndex(3);
        auto* secondary = static_cast<CPriceElmtPage*>(tabs->widget(3));
        secondary->SizeBox()->setText(QStringLiteral("50"));
        auto* buttons = w->findChild<QDialogButtonBox*>();
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    };
    // The reference to edit is still valid when this runs, because EditFormat does not return
    // before the dialog is closed.
    onModal([&](QWidget* w) { edit(w, false); });
    EXPECT_FALSE(list.EditFormat(nullptr, format));
    // The dialog may not touch the listed format before OK, so after Cancel it still equals the
    // copy taken at the start.
    EXPECT_EQ(*format, before);

    onModal([&](QWidget* w) { edit(w, true); });
    EXPECT_TRUE(list.EditFormat(nullptr, format));
    tagPRICEFORMAT expected = before;
    expected.symbolSuffix = 1;
    // 50 percent entered for the secondary amount is stored for the decimal separator as well.
    expected.partSize[2] = expected.partSize[3] = 0.5;
    EXPECT_EQ(*format, expected);
}

TEST(PriceFormatDialogs, SheetKeepsAPageWithABadSize)
{
    CPriceFormatList list;
    tagPRICEFORMAT* format = list.Add(shelf());
    MessageCapture messages;
    onModal([](QWidget* w) {
        auto* tabs = w->findChild<QTabWidget*>();
        auto* first = static_cast<CPriceElmtPage*>(tabs->widget(0));
        first->SizeBox()->setText(QStringLiteral("5"));
        // The page refuses to be left with a size of 5, so the sheet has to return to the first
        // tab.
        tabs->setCurrentIndex(2);
        EXPECT_EQ(tabs->currentIndex(), 0);
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_TRUE(w->isVisible());
        first->SizeBox()->setText(QStringLiteral("50"));
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_TRUE(list.EditFormat(nullptr, format));
    // One message for the attempt to change the tab and one for the first OK; the second OK finds
    // a valid 50.
    EXPECT_EQ(messages.messages.size(), 2);
    EXPECT_EQ(format->partSize[0], 0.5);
}
