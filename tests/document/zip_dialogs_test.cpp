// The zip export and import dialogs: the label list, the folder tree and the
// dialogs' outcome.
#include "document/zip_dialogs.h"
#include "document_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeView>

using testing_support::fixture;

class ZipDialogsTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        theLastTemplatePath = folder + QLatin1Char('/');
    }
    void TearDown() override
    {
        theLastTemplatePath.clear();
        DocumentTest::TearDown();
    }
};

TEST_F(ZipDialogsTest, ExportListsTheOpenLabelFirstAndEachPathOnce)
{
    const QString first = path(QStringLiteral("first.lab"));
    ASSERT_TRUE(doc.OnSaveDocument(first));
    CZipExport dlg(nullptr, first);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Export As"));
    ASSERT_EQ(dlg.List()->count(), 1);
    EXPECT_EQ(dlg.List()->item(0)->text(), QStringLiteral("first.lab"));
    EXPECT_FALSE(dlg.PicturesCheck()->isChecked());
    EXPECT_FALSE(dlg.DatabaseCheck()->isChecked());

    dlg.ChooseLabels = [&](QWidget*) {
        return QStringList{first.toUpper(), path(QStringLiteral("other.lab"))};
    };
    dlg.OnAdd();
    EXPECT_EQ(dlg.Templates, (QStringList{first, path(QStringLiteral("other.lab"))}));
    dlg.List()->setCurrentRow(1);
    dlg.OnRemove();
    EXPECT_EQ(dlg.Templates, QStringList{first});
    EXPECT_EQ(dlg.List()->count(), 1);

    // Export... first lists every file the archive will hold, with where it
    // comes from; Cancel there packs nothing.
    bool asked = false;
    dlg.ChooseArchive = [&](QWidget*) {
        asked = true;
        return path(QStringLiteral("packed"));
    };
    messages.answerNext(platform::IDCANCEL);
    dlg.OnFileNameOK();
    EXPECT_FALSE(asked);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(
        messages.messages.first().text.startsWith(QStringLiteral("The archive will hold:")));
    EXPECT_TRUE(messages.messages.first().text.contains(
        QStringLiteral("first.lab  (%1)").arg(QDir::toNativeSeparators(first))))
        << messages.messages.first().text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("packed.zip"))));

    // OK there: Export asks for the name, adds ".zip", packs and closes.
    dlg.OnFileNameOK();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("packed.zip"))));
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}

// A database outside the label's folder is shown apart, by its full path,
// unticked; what the user ticks is packed.
TEST_F(ZipDialogsTest, DatabasesOutsideTheLabelsFolderAreListedApartUnticked)
{
    const QStringList outside{QStringLiteral("/home/u/.config/browser/History"),
                              QStringLiteral("/home/u/.local/share/keys.db")};
    CPackingList list(nullptr, QStringLiteral("The archive will hold:"), outside);
    ASSERT_EQ(list.OutsideList()->count(), 2);
    for (int i = 0; i < 2; ++i) {
        const QListWidgetItem* item = list.OutsideList()->item(i);
        EXPECT_EQ(item->text(),
                  QStringLiteral("%1 (outside the label's folder)").arg(outside.at(i)));
        EXPECT_EQ(item->checkState(), Qt::Unchecked);
        EXPECT_TRUE(item->flags() & Qt::ItemIsUserCheckable);
    }
    EXPECT_TRUE(list.Ticked().isEmpty());
    list.OutsideList()->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(list.Ticked(), QStringList{outside.at(1)});
}

TEST_F(ZipDialogsTest, ImportStartsAtTheLastFolderAndEndsOnlyAfterSuccess)
{
    CZipImport dlg(nullptr, fixture(QStringLiteral("zip/damaged_second.zip")));
    EXPECT_EQ(QDir::fromNativeSeparators(dlg.TargetEdit()->text()), folder);
    EXPECT_FALSE(dlg.OverwriteCheck()->isChecked());
    EXPECT_FALSE(dlg.SkipOlderCheck()->isChecked());

    // A folder that is not there: 63186, the edit keeps the text.
    dlg.TargetEdit()->setText(path(QStringLiteral("nowhere")));
    dlg.OnGoToFolder();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages.first().text, tableText(63186, {path(QStringLiteral("nowhere"))}));

    // A damaged archive keeps the dialog open.
    const QString target = path(QStringLiteral("unpacked"));
    QDir(target).removeRecursively();
    dlg.TargetEdit()->setText(target);
    dlg.accept();
    EXPECT_NE(dlg.result(), int(QDialog::Accepted));

    dlg.ZipPath = fixture(QStringLiteral("zip/readme_then_label.zip"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.LabelPath, QDir::toNativeSeparators(target + QStringLiteral("/b.lab")));
    EXPECT_EQ(dlg.EntryLabel()->text(), QStringLiteral("b.lab"));

    // The folder made by the import is found in the tree.
    EXPECT_TRUE(dlg.SelectFolder(target));
}
