/*
 * Sets up a file dialog for opening or saving one label, runs it modally and turns the choice into
 * a native path.
 */
#include "document/sign_select.h"

#include "model/globals.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString RunSignSelect(QWidget* parent, bool open, const QString& fileName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(
        {QStringLiteral("Tavelle Files (*.lab)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("lab"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QFileInfo info(fileName);
    // Either kind of separator counts as naming a folder. A bare name such as "b.lab" must not get
    // here, because its absolutePath would be the working directory instead of
    // theLastTemplatePath.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) {
        dialog.setDirectory(info.absolutePath());
    } else if (!theLastTemplatePath.isEmpty()) {
        dialog.setDirectory(theLastTemplatePath);
    }
    if (!fileName.isEmpty())
        dialog.selectFile(info.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}
