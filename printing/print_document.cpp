#include "printing/print_document.h"

#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QFileInfo>

PrintDocument LabelPrintDocument(const QString& title, const QString& labelPath)
{
    PrintDocument job;
    job.LabelPath = labelPath;
    job.Title = title;
    if (job.Title.isEmpty() && !labelPath.isEmpty())
        job.Title = QFileInfo(labelPath).fileName();
    if (job.Title.isEmpty())
        job.Title = platform::StringTable::text(msg::kUntitled);
    // A string table without the text: the job is still named.
    if (job.Title.isEmpty())
        job.Title = QCoreApplication::translate("PrintDocument", "Untitled");
    return job;
}
