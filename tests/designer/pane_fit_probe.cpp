// Not a test by itself: started by test_app under a virtual display of a small
// screen, it opens the designer's window, shows the property pane of a text
// and the data-entry pane of a label fed from a table, and prints for each
// control a user must reach whether all of it lies in the visible part of the
// window: "NAME 1" or "NAME 0 (why)". It exits 0 when it could look at them all.
#include "database/database_link.h"
#include "document/dbase_ctrl.h"
#include "model/element_list.h"
#include "model/font_page.h"
#include "text/text.h"
#include "text/text_tab1.h"

#include "probe_start.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdio>

namespace {

using probe::settle;

void report(const char* name, const QWidget* w)
{
    QString why;
    if (!w) {
        why = QStringLiteral("missing");
    } else if (!w->isVisible()) {
        why = QStringLiteral("hidden");
    } else {
        // All of it on the screen's window and none of it clipped by the
        // panes it sits in.
        const QRect inWindow(w->mapTo(w->window(), QPoint(0, 0)), w->size());
        const QRect screen = w->screen()->geometry();
        const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (!w->window()->rect().contains(inWindow))
            why = QStringLiteral("outside the window");
        else if (!screen.contains(global))
            why = QStringLiteral("outside the screen");
        else if (w->visibleRegion().boundingRect() != w->rect())
            why = QStringLiteral("clipped");
    }
    std::printf("%s %d %s\n", name, why.isEmpty() ? 1 : 0, qPrintable(why));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString database = QString::fromLocal8Bit(argv[1]);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "writer");
        db.setDatabaseName(database);
        if (!db.open())
            return 3;
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE Articles (ID INTEGER, ArticleCode TEXT, "
                              "DescriptionOfTheArticle TEXT)"));
        q.exec(QStringLiteral("INSERT INTO Articles VALUES (1, '00123', 'Crème brûlée')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("writer");

    CMainFrame* frame = probe::startDesigner();
    if (!frame)
        return 4;
    settle(1500);

    auto text = std::make_unique<CText>();
    text->Name = QStringLiteral("Description");
    text->DataSource = SourceDatabase;
    text->SourceName = QStringLiteral("DescriptionOfTheArticle");
    text->UseSampleData = 0;
    text->MaxLines = 1;
    auto* element = static_cast<CText*>(theElementList.Append(std::move(text)));
    element->SetBounds(nullptr, {100, 100, 600, 200});

    frame->ShowPropertyView(element);
    settle(800);
    QWidget* pane = frame->PaneWidget(0, 1);
    const CTextTab1* page = pane ? pane->findChild<CTextTab1*>() : nullptr;
    report("size", page ? page->SizeCombo() : nullptr);
    report("style", page ? page->StyleCombo() : nullptr);

    frame->ShowPropertyView(nullptr);
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    if (!theDatabaseLink.Connect(database, true) ||
        !theDatabaseLink.OpenTable(QStringLiteral("Articles")) || theDatabaseLink.Requery() != 1)
        return 6;
    if (!frame->SetDataEntryMode(true))
        return 7;
    settle(1500);
    QWidget* data = frame->PaneWidget(0, 1);
    const auto* navigator = data ? data->findChild<CDbaseCtrl*>() : nullptr;
    report("print-all", navigator ? navigator->Button(CDbaseCtrl::IdPrintAll) : nullptr);
    report("delete", navigator ? navigator->Button(CDbaseCtrl::IdDelete) : nullptr);
    report("data",
           navigator ? navigator->findChild<QComboBox*>(QStringLiteral("dataCombo")) : nullptr);
    std::fflush(stdout);
    frame->SetDataEntryMode(false);
    theApp.ExitInstance();
    return 0;
}
