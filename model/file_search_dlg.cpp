/*
 * Asks the user for a replacement when a needed file is missing, and plugs that question into
 * LocateMissingFile. Browse runs the file chooser and stores its answer in Path before ending with
 * IDOK; the other ways out end with IDABORT. The installed callback turns these two results into
 * the chosen path or an empty string.
 */
#include "model/file_search_dlg.h"

#include "model/file_search.h"

#include "file_path.h"
#include "platform/messages.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// One chooser serves every dialog in the process, with Qt's own file dialog as the default.
// OnBrowse calls it without a test, so it must never be set to an empty function.
CFileSearch::FileChooser& chooser()
{
    static CFileSearch::FileChooser c = [](QWidget* parent, const QString& initial,
                                           const QString& filter) {
        return QFileDialog::getOpenFileName(parent, QString(), initial, filter);
    };
    return c;
}

} // namespace

CFileSearch::CFileSearch(const QString& path, QWidget* parent) : QDialog(parent), Path(path)
{
    setWindowTitle(tr("Missing File"));
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto* intro = new QLabel(tr("An error occured when loading the label. Unable to locate the "
                                "file shown below which is needed by the label:"));
    intro->setWordWrap(true);
    auto* pathEdit = new QPlainTextEdit(Path);
    pathEdit->setObjectName(QStringLiteral("path"));
    pathEdit->setReadOnly(true);
    pathEdit->setMaximumHeight(60);
    auto* advice =
        new QLabel(tr("Choose Browse to locate the file or contact the designer of the "
                      "label, if assistance is needed or to save the changes permanently."));
    advice->setWordWrap(true);
    m_browse = new QPushButton(tr("&Browse..."));
    m_browse->setDefault(true);
    m_abort = new QPushButton(tr("&Abort"));
    connect(m_browse, &QPushButton::clicked, this, &CFileSearch::OnBrowse);
    connect(m_abort, &QPushButton::clicked, this, &CFileSearch::OnAbort);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(intro);
    texts->addWidget(pathEdit);
    texts->addWidget(advice);
    top->addLayout(texts);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_browse);
    buttons->addWidget(m_abort);
    // Built on the dialog itself, this layout gives the widgets created above without a parent
    // their owner, so they are deleted with the dialog.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

void CFileSearch::setFileChooser(FileChooser c)
{
    chooser() = std::move(c);
}

void CFileSearch::OnBrowse()
{
    // "*.*" names every file; as a pattern here it would take only names with a dot, so its
    // pattern is "*".
    const QString pattern = CFilePath(Path).GetExtensionFilter(QString());
    // A missing "logo.bmp" gives "*.bmp (*.bmp);;*.* (*)", so files of the same type are offered
    // first.
    const QString filter =
        pattern.isEmpty() ? QStringLiteral("*.* (*)")
                          : pattern + QStringLiteral(" (") + pattern + QStringLiteral(");;*.* (*)");
    // Works on a copy, so Path keeps its own spelling until a file is chosen.
    const QString initial = QString(Path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString chosen = chooser()(this, initial, filter);
    // Cancelling the chooser aborts the whole dialog; it does not return to the Browse button.
    if (chosen.isEmpty()) {
        done(platform::IDABORT);
        return;
    }
    Path = chosen;
    done(platform::IDOK);
}

void CFileSearch::OnAbort()
{
    done(platform::IDABORT);
}

// Escape and the window's close button arrive here. The override makes them end with IDABORT
// instead of Qt's own rejected code.
void CFileSearch::reject()
{
    done(platform::IDABORT);
}

void InstallMissingFileDialog()
{
    SetMissingFileDialog([](const QString& path) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return QString();
        CFileSearch dlg(path, QApplication::activeWindow());
        // Path starts out as the missing file's path, so it is an answer only after IDOK.
        return dlg.exec() == platform::IDOK ? dlg.Path : QString();
    });
}
