// Where the file dialogs start: the last folder used for that kind of file,
// else the open label's folder, else the documents folder; never the
// program's own data folder.
#include "model/globals.h"
#include "platform/data_locations.h"

#include "support/test_support.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

using testing_support::homeFolder;
using testing_support::makeFolder;
using testing_support::writeFile;

namespace {

class DialogFolder : public testing::Test
{
protected:
    void SetUp() override { theLastTemplatePath.clear(); }
    void TearDown() override
    {
        theLastTemplatePath.clear();
        QDir(documents()).removeRecursively();
    }
    static QString documents()
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
};

} // namespace

TEST_F(DialogFolder, StartsWhereTheUserLastWorked)
{
    const QString factory = QDir(platform::DataLocations::factoryFolder()).absolutePath();
    const QString pictures = makeFolder(QStringLiteral("pictures"));
    const QString labels = makeFolder(QStringLiteral("labels"));
    writeFile(pictures + QStringLiteral("/logo.png"), "x");
    const QString gone = makeFolder(QStringLiteral("gone"));
    QDir(gone).removeRecursively();

    struct Case
    {
        const char* what;
        QString last;        // the stored last path of the dialog's kind
        QString labelFolder; // the folder of the label last opened or saved
        bool documentsExist;
        QString expected;
    };
    const QString docs = documents();
    const Case cases[] = {
        {"first use, no documents folder", {}, {}, false, homeFolder()},
        {"first use", {}, {}, true, docs},
        {"after a use (a folder)", pictures + QLatin1Char('/'), {}, true, pictures},
        {"after a use (a file)", pictures + QStringLiteral("/logo.png"), {}, true, pictures},
        {"first use with a label open", {}, labels + QLatin1Char('/'), true, labels},
        {"a use wins over the label", pictures, labels, true, pictures},
        {"a folder since removed", gone + QLatin1Char('/'), labels, true, labels},
        {"the program's data folder", factory, {}, true, docs},
        {"inside the program's data folder", factory + QStringLiteral("/strings"), labels, true,
         labels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.documentsExist)
            QDir().mkpath(docs);
        else
            QDir(docs).removeRecursively();
        theLastTemplatePath = c.labelFolder;
        EXPECT_EQ(QDir(DialogStartFolder(c.last)).absolutePath(), QDir(c.expected).absolutePath());
    }
}
