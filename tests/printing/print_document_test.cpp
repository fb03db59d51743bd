// A label's print job is named by its title, else its file's name, else "Untitled".
#include "printing/print_document.h"

#include <gtest/gtest.h>

namespace {

TEST(LabelPrintDocument, TheTitleElseTheFileNameElseUntitled)
{
    const struct
    {
        const char* title;
        const char* path;
        const char* named;
    } rows[] = {
        {"Shelf", "/labels/shelf.lab", "Shelf"},
        {"", "/labels/shelf.lab", "shelf.lab"},
        {"", "", "Untitled"},
        {"Shelf", "", "Shelf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.title) + " " + row.path);
        const PrintDocument job =
            LabelPrintDocument(QString::fromUtf8(row.title), QString::fromUtf8(row.path));
        EXPECT_EQ(job.Title, QString::fromUtf8(row.named));
        EXPECT_EQ(job.LabelPath, QString::fromUtf8(row.path));
    }
}

} // namespace
