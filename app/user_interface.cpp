#include "app/user_interface.h"

#include "document/progress_dlg.h"
#include "model/file_search_dlg.h"
#include "platform/alt_letters.h"
#include "platform/message_box.h"
#include "printing/print_setup_dlg.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace {

// Widens the columns of a file dialog's detail list to their titles and the
// rows shown ("Date Modified" and its dates are wider than the width the
// dialog gives them); the name column keeps its width. Again as rows come.
void fitFileColumns(QAbstractItemView* list, QHeaderView* header)
{
    for (int column = 1; column < header->count(); ++column) {
        const int wanted =
            std::max(header->sectionSizeHint(column), list->sizeHintForColumn(column));
        if (wanted > header->sectionSize(column))
            header->resizeSection(column, wanted);
    }
}

class FileDialogColumns : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog =
            event->type() == QEvent::Show ? qobject_cast<QFileDialog*>(watched) : nullptr;
        if (!dialog)
            return false;
        for (QTreeView* list : dialog->findChildren<QTreeView*>()) {
            if (!list->model() || list->property("columnsFitted").toBool())
                continue;
            list->setProperty("columnsFitted", true);
            // The list's own size hints, through its base where they are public.
            QAbstractItemView* view = list;
            QHeaderView* header = list->header();
            fitFileColumns(view, header);
            connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                    [view, header] { fitFileColumns(view, header); });
            connect(list->model(), &QAbstractItemModel::layoutChanged, list,
                    [view, header] { fitFileColumns(view, header); });
        }
        return false;
    }
};

void InstallFileDialogColumns()
{
    auto* app = QCoreApplication::instance();
    const QString name = QStringLiteral("FileDialogColumns");
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new FileDialogColumns(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

} // namespace

void InstallUserInterface()
{
    platform::InstallMessageBox();
    platform::InstallAltLetterGuard();
    InstallFileDialogColumns();
    InstallMissingFileDialog();
    InstallPrinterDialogs();
    CProgressDialog::InstallForDocuments();
}
