// Not a test by itself: started by test_app under a virtual display with the
// private CUPS scheduler, it runs the designer as a user would a label fed
// from data. In FOLDER it writes a UTF-8 text file of 30 articles and a
// SCHEMA.INI that declares the code a text, connects it through the
// connection wizard (Database/Connect, the type page, the file dialog, the
// format page and the field page, driven by their widgets), adds a text and a
// Code 128, binds each to its field through the property pane's data-source
// panel (Database, then the field chosen in the Field list), enters data entry
// with File/Print and presses Print All of the record navigator, answering
// its question with Yes. The labels go to the default printer. It prints what
// it saw ("fields Name,Code", "printed 1") and exits 0 when every step ran.
// With "guessed" after FOLDER it writes no SCHEMA.INI: the wizard's format
// page finds the header and the field page offers the types it guesses.
#include "app/command_ids.h"
#include "app/frame_factory.h"
#include "app/plakor.h"
#include "barcode/barcode.h"
#include "database/connection_wizard.h"
#include "database/database_link.h"
#include "database/dbase_page1.h"
#include "database/dbase_pages.h"
#include "database/wizard_pages.h"
#include "designer/designer_frames.h"
#include "designer/element_forms.h"
#include "designer/main_frame.h"
#include "document/data_view.h"
#include "document/dbase_ctrl.h"
#include "document/sign_data.h"
#include "model/data_source_panel.h"
#include "model/element_list.h"
#include "platform/data_locations.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "probe_start.h"
#include "support/barcode_check.h"
#include "text/text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using probe::settle;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Once a modal window of type T is up (within ten seconds), work on it; each
// step is its own timer, so a step that opens a window of its own is not in
// the way of the next.
template <typename T> void whenModal(std::function<void(T&)> step, int triesLeft = 200)
{
    QTimer::singleShot(50, [step, triesLeft] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            step(*w);
        } else if (triesLeft > 0) {
            whenModal<T>(step, triesLeft - 1);
        } else {
            say(QStringLiteral("no %1 came").arg(QLatin1String(T::staticMetaObject.className())));
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        }
    });
}

// Chooses the entry of that text in a combo as the user does.
bool chooseEntry(QComboBox* combo, const QString& text)
{
    const int index = combo ? combo->findText(text) : -1;
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    return true;
}

// The wizard: a text file on the type page, the file in the file dialog
// Next opens, the format page as detected, the code as sort field, Finish.
void driveWizard(const QString& csv, bool guessed)
{
    whenModal<CConnectionWizard>([csv, guessed](CConnectionWizard& wizard) {
        auto* types = static_cast<CDbasePage1*>(wizard.page(WizardPageType));
        types->TypeList()->setCurrentRow(DBFILE_TEXT);
        // The whole name typed in the name box, and Open.
        whenModal<QFileDialog>([csv](QFileDialog& dialog) {
            if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(csv);
            else
                dialog.selectFile(csv);
            static_cast<QDialog&>(dialog).accept();
            if (dialog.isVisible())
                say(QStringLiteral("the file dialog did not take ") + csv);
        });
        wizard.next(); // opens the file dialog and returns once it is answered
        auto* format = qobject_cast<CDbasePage4*>(wizard.currentPage());
        if (!format) {
            say(QStringLiteral("no format page"));
            wizard.reject();
            return;
        }
        say(QStringLiteral("character set ") + format->FileTypeBox()->currentText());
        // Without SCHEMA.INI the user ticks the header box.
        if (guessed)
            if (auto* header = format->findChild<QCheckBox*>(QStringLiteral("header")))
                header->setChecked(true);
        wizard.next();
        auto* fields = qobject_cast<CDbasePage5*>(wizard.currentPage());
        if (!fields) {
            say(QStringLiteral("no field page"));
            wizard.reject();
            return;
        }
        QStringList shown;
        for (int i = 0; i < fields->FieldList()->topLevelItemCount(); ++i)
            shown << fields->FieldList()->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                         fields->FieldList()->topLevelItem(i)->text(1);
        say(QStringLiteral("columns ") + shown.join(QLatin1Char(',')));
        fields->OnClickFieldList(1);
        wizard.button(QWizard::FinishButton)->click();
    });
}

// Database, then the field, in the data-source panel of the element's
// property pane.
bool bindInPane(CMainFrame& frame, CElement* element, const QString& field)
{
    if (!frame.ShowPropertyView(element))
        return false;
    settle(300);
    QWidget* pane = frame.PaneWidget(0, 1);
    auto* panel = pane ? pane->findChild<CDataSourcePanel*>() : nullptr;
    if (!panel) {
        say(QStringLiteral("no data-source panel for ") + field);
        return false;
    }
    if (!chooseEntry(panel->TypeCombo(), platform::StringTable::text(msg::kDatabaseSource)))
        return false;
    QStringList offered;
    for (int i = 0; i < panel->NameCombo()->count(); ++i)
        offered << panel->NameCombo()->itemText(i);
    say(QStringLiteral("fields ") + offered.join(QLatin1Char(',')));
    if (!chooseEntry(panel->NameCombo(), field))
        return false;
    frame.ShowPropertyView(nullptr);
    settle(200);
    say(QStringLiteral("bound %1 %2 %3")
            .arg(element->Name)
            .arg(element->DataSource == SourceDatabase ? 1 : 0)
            .arg(element->SourceName));
    return element->DataSource == SourceDatabase && element->SourceName == field;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // "guessed": no SCHEMA.INI, the types as the wizard offers them.
    const bool guessed = argc > 2 && QByteArray(argv[2]) == "guessed";
    const QString csv = folder + QStringLiteral("/articles.csv");
    if (!writeBytes(csv, barcode_check::ArticlesCsv(30)) ||
        (!guessed && !writeBytes(folder + QStringLiteral("/SCHEMA.INI"),
                                 "[articles.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                                 "Col1=\"Name\" Text\r\nCol2=\"Code\" Text\r\n")))
        return 3;

    CMainFrame* frame = probe::startDesigner();
    if (!frame)
        return 4;
    settle(500);

    // A window nobody answers would hold the run: say which, and end.
    QTimer watchdog;
    int ticks = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&ticks] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        auto* box = qobject_cast<QMessageBox*>(modal);
        say(QStringLiteral("waiting on %1 %2")
                .arg(QLatin1String(modal->metaObject()->className()),
                     box ? box->text() : modal->windowTitle()));
        if (++ticks > 10)
            std::_Exit(12);
    });
    watchdog.start(2000);

    driveWizard(csv, guessed);
    frame->OnCommand(IdDatabaseConnect);
    settle(200);
    if (theDatabaseLink.LinkType != LINK_DATA_SOURCE || !theDatabaseLink.IsConnected()) {
        say(QStringLiteral("not connected"));
        return 6;
    }

    auto text = std::make_unique<CText>();
    text->Name = QStringLiteral("Article");
    text->Origin = QPoint(30, 30);
    text->FormatRect = platform::Rect(30, 30, 600, 90);
    text->SampleText = QStringLiteral("SAMPLE");
    text->Refresh();
    CElement* name = theElementList.Append(std::move(text));
    std::unique_ptr<CBarcode> made =
        barcode_check::MakeCode128(QStringLiteral("Barcode"), QStringLiteral("12345"), 60, 120);
    if (!made)
        return 7;
    CElement* code = theElementList.Append(std::move(made));
    if (!bindInPane(*frame, name, QStringLiteral("Name")) ||
        !bindInPane(*frame, code, QStringLiteral("Code")))
        return 8;

    if (!frame->OnCommand(IdFilePrint))
        return 9;
    settle(500);
    auto* pane = dynamic_cast<CDataView*>(frame->PaneWidget(0, 1));
    auto* navigator = pane ? dynamic_cast<CDbaseCtrl*>(pane->Navigator()) : nullptr;
    if (!navigator)
        return 10;
    QString question;
    whenModal<QMessageBox>([&question](QMessageBox& box) {
        question = box.text();
        if (QAbstractButton* yes = box.button(QMessageBox::Yes))
            yes->click();
        else
            box.reject();
    });
    navigator->Button(CDbaseCtrl::IdPrintAll)->click();
    say(QStringLiteral("asked ") + question);
    settle(300);
    frame->OnCommand(IdCancelDataEntry);
    theApp.ExitInstance();
    return question.isEmpty() ? 11 : 0;
}
