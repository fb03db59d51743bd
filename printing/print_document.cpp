#include "printing/print_document.h"

#include "platform/messages.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

constexpr int kUntitledLabel = 63025; // "Untitled"

} // namespace

PrintDocument LabelPrintDocument(const QString& title, const QString& labelPath)
{
    PrintDocument job;
    job.LabelPath = labelPath;
    job.Title = title;
    if (job.Title.isEmpty() && !labelPath.isEmpty())
        job.Title = QFileInfo(labelPath).fileName();
    if (job.Title.isEmpty())
        job.Title = platform::StringTable::text(kUntitledLabel);
    // A string table without the text: the job is still named.
    if (job.Title.isEmpty())
        job.Title = QCoreApplication::translate("PrintDocument", "Untitled");
    return job;
}
