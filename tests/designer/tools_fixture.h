/*
 * Gives each test a visible design view over a known label, together with helpers that drive it or
 * fill it. SetUp brings the shared globals (guides, preferences, services, paper) into a fixed
 * state before it creates the view, and TearDown destroys the view before it empties the services.
 * The mouse helpers take logical points, convert them through the view's mapping and send events
 * to the viewport, so tools run as they do for a user. Elements can also be put straight into
 * theElementList, and tests then read the outcome from that list and from the modified spy.
 */
#pragma once

// A design view over a 50 x 25 mm label, shown at full size on a screen of
// 10 pixels per millimetre: one pixel is one logical unit (0.1 mm), so
// device points are the logical points shifted by the view's origin.
#include "app/preferences.h"
#include "designer/design_view.h"
#include "designer/guide_ctrl.h"
#include "designer/selection.h"
#include "support/label_state_guard.h"

#include "model/box.h"
#include "model/data_node.h"
#include "model/element_list.h"
#include "model/helpers.h"
#include "model/line.h"
#include "model/model_classes.h"
#include "model/undo.h"
#include "printing/paper.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class ToolsTest : public testing::Test
{
protected:
    // Resets before SetUp and again after TearDown has closed the view.
    LabelStateGuard labelState;

    void SetUp() override
    {
        RegisterModelElementClasses();
        CGuideCtrl& g = theGuideCtrl;
        g.CurrentGuide = nullptr;
        g.Guides.clear();
        // With grid snapping off, drawn points are not pulled to the 10-unit grid, so a test can
        // expect an edge at 166. Guide snapping stays on, but the list of guides is empty.
        g.SnapToGrid = 0, g.SnapToGuides = 1, g.ShowGrid = 0, g.ShowMargins = 1, g.ShowRuler = 1;
        g.GridIntervalX = g.GridIntervalY = g.GridStepX = g.GridStepY = 10;
        // The shift of copies in logical units, 5 mm each way. The paste and duplicate tests have
        // this 50 in their expected rectangles.
        thePreferences.GeneralPreferences.DuplicateX = 50;
        thePreferences.GeneralPreferences.DuplicateY = 50;
        thePreferences.BarcodePreferences.Type = -1;
        // Drops any handler set earlier, so that a test sees only the services it installs itself.
        CDesignView::Services() = {};
        ResetLabelState();

        tagPAPERINFO s;
        s.Category = QStringLiteral("Test");
        s.Name = QStringLiteral("ToolsTest 50 x 25");
        // In units of 0.1 mm: 500 by 250 is 50 x 25 mm. The single label fills the whole page.
        s.PageWidth = 500, s.PageHeight = 250, s.LabelWidth = 500, s.LabelHeight = 250;
        s.Columns = 1, s.Rows = 1;
        s.SelectionWidth = s.PageWidth, s.SelectionHeight = s.PageHeight;
        // A failed ASSERT ends SetUp here and the test body is not run, but TearDown still is. It
        // then finds both pointers null, which reset accepts.
        ASSERT_TRUE(thePaper.AddStock(s));
        ASSERT_TRUE(thePaper.SelectStock(s.Name));

        view = std::make_unique<CDesignView>();
        view->SetScreenPixelsPerMm(10, 10);
        view->resize(900, 600);
        view->show();
        // Lets the pending show and resize events arrive before the view does its first update and
        // sets its scale.
        QApplication::processEvents();
        view->OnInitialUpdate();
        view->OnViewFullSize();
        // Attached last, so that signals sent while the view is set up do not count in a test.
        modified = std::make_unique<QSignalSpy>(view.get(), &CDesignView::modified);
    }
    void TearDown() override
    {
        // The spy goes before the view whose signal it records.
        modified.reset();
        view.reset();
        CDesignView::Services() = {};
    }

    CDesignView& v() { return *view; }
    QWidget* port() { return view->viewport(); }
    // The device point of a logical point.
    QPoint dev(int x, int y) const { return LogicalToDevice(view->mapping(), x, y); }

    void press(int x, int y, Qt::KeyboardModifiers m = {})
    {
        QTest::mousePress(port(), Qt::LeftButton, m, dev(x, y));
    }
    void moveTo(int x, int y, Qt::KeyboardModifiers m = {})
    {
        // Built by hand so that the move carries the left button as held, which makes it a drag.
        // The button that changed is NoButton, as a move changes none.
        QMouseEvent e(QEvent::MouseMove, dev(x, y), port()->mapToGlobal(dev(x, y)), Qt::NoButton,
                      Qt::LeftButton, m);
        QApplication::sendEvent(port(), &e);
    }
    void release(int x, int y, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseRelease(port(), Qt::LeftButton, m, dev(x, y));
    }
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers m = {})
    {
        press(from.x(), from.y(), m);
        // Passes through the midpoint first, so a tool sees two moves: a drag from (100, 100) to
        // (200, 150) goes by way of (150, 125). The last move is already at the end point, so the
        // release adds no distance.
        moveTo((from.x() + to.x()) / 2, (from.y() + to.y()) / 2, m);
        moveTo(to.x(), to.y(), m);
        release(to.x(), to.y(), m);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(view.get(), k, m); }

    // Adds the box directly, without an undo step or a command. A given name is used as it is,
    // with no check that it is free. The list owns the box, and the pointer returned is valid only
    // while the box exists.
    static CBox* addBox(const platform::Rect& r, const QString& name = QString())
    {
        auto box = std::make_unique<CBox>();
        box->SetRect(nullptr, r);
        box->UpdateBounds(nullptr);
        CElement* e = theElementList.Append(std::move(box));
        if (name.isEmpty())
            e->MakeUniqueName();
        else
            e->Name = name;
        return static_cast<CBox*>(e);
    }
    static CLine* addLine(int x1, int y1, int x2, int y2)
    {
        auto line = std::make_unique<CLine>();
        line->SetEndPoints(nullptr, x1, y1, x2, y2);
        line->UpdateBounds(nullptr);
        CElement* e = theElementList.Append(std::move(line));
        e->MakeUniqueName();
        return static_cast<CLine*>(e);
    }
    // The box's own rectangle, whatever its selection state.
    static platform::Rect rectOf(const CBox* b)
    {
        // Corners 0 and 2 lie opposite each other. Normalising puts them in order, so the result
        // does not depend on the direction in which the box was drawn.
        return platform::Rect(b->Corners[0].x(), b->Corners[0].y(), b->Corners[2].x(),
                              b->Corners[2].y())
            .normalized();
    }
    // Follows the list order, from the back to the front, and includes elements that are children
    // of a table.
    static QStringList names()
    {
        QStringList out;
        for (const CElement* e : theElementList)
            out << e->Name;
        return out;
    }

    std::unique_ptr<CDesignView> view;
    std::unique_ptr<QSignalSpy> modified;
};
