// What opens saves to a file that opens again: every label fixture and every
// seed of the label fuzz target that the document opens is saved, opened
// from what was written and saved once more, and both writings must be the
// same bytes.
#include "document_fixture.h"

#include "model/file_search.h"
#include "model/image.h"

#include <QDir>
#include <QDirIterator>

namespace {

QStringList labelFiles()
{
    QStringList files;
    for (const char* folder : {TAVELLE_FIXTURES, TAVELLE_FIXTURES "/../fuzz/corpus/fuzz_label"}) {
        QDirIterator it(QString::fromUtf8(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (file.contains(QLatin1String("/fuzz_label/")) ||
                file.endsWith(QLatin1String(".lab"), Qt::CaseInsensitive))
                files << file;
        }
    }
    files.sort();
    return files;
}

} // namespace

class RoundTripTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A user going on with every load: missing files are left missing.
        previousHandler = setMissingFileHandler([](const QString&) { return QString(); });
    }
    void TearDown() override
    {
        setMissingFileHandler(previousHandler);
        DocumentTest::TearDown();
    }
    MissingFileHandler previousHandler;
};

TEST_F(RoundTripTest, WhatOpensSavesToAFileThatOpensAndSavesTheSameBytes)
{
    const QStringList files = labelFiles();
    ASSERT_GE(files.size(), 40);
    int opened = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // Each label in the folder of its own copy, as the user has it.
        const QString copy = path(QStringLiteral("in.lab"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(file, copy));
        if (!doc.OnOpenDocument(copy)) {
            doc.OnNewDocument();
            continue;
        }
        ++opened;
        const QString first = path(QStringLiteral("first.lab"));
        const QString second = path(QStringLiteral("second.lab"));
        ASSERT_TRUE(doc.OnSaveDocument(first));
        doc.OnNewDocument();
        ASSERT_TRUE(doc.OnOpenDocument(first)) << "the saved label does not open again";
        ASSERT_TRUE(doc.OnSaveDocument(second));
        EXPECT_EQ(readFile(second).toHex(), readFile(first).toHex());
        doc.OnNewDocument();
    }
    // Most of them open; the rest are the damaged ones.
    EXPECT_GE(opened, 20);
}
