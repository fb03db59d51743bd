// The zip export and import: entry names, the overwrite policy, the
// serial-number merge, and label copies made without touching the open label.
#include "database/database_link.h"
#include "document/zip_export.h"
#include "document/zip_file.h"
#include "document/zip_import.h"
#include "document_fixture.h"
#include "model/linked_files.h"
#include "platform/message_ids.h"
#include "platform/stored_path.h"
#include "variables/serial_num_store.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <unistd.h>

using testing_support::fixture;

namespace {

// A picture element as far as its file is concerned: the file's path in the
// label file, as the zip export asks while it writes a copy.
class CTestPicture : public CBox, public CLinkedFiles
{
public:
    QString file;
    QByteArray className() const override { return QByteArrayLiteral("CTestPicture"); }
    void Serialize(platform::Archive& ar) override
    {
        CBox::Serialize(ar);
        if (ar.IsStoring()) {
            QString stored = file;
            if (CLinkedFiles::ZipExportActive)
                stored = zip_names::StoredPath(theZipPictureFolder, file);
            ar << stored;
        } else {
            QString stored;
            ar >> stored;
            file = platform::StoredPath::resolve(stored, theLabelFolder).path;
        }
    }
    QStringList GetLinkedFiles() const override { return {file}; }
};

// Links connect to any path, as the connection code would to a real file.
class FileConnection : public DatabaseConnection
{
public:
    void Close() override {}
};

class ConnectingLinks : public DatabaseLinkServices
{
public:
    bool CanConnect() const override { return true; }
    bool Connect(CDatabaseLink& link, bool) override
    {
        link.AttachConnection(std::make_unique<FileConnection>());
        return true;
    }
    bool OpenTable(CDatabaseLink& link, const QString& table) override
    {
        link.SetTable(table);
        return true;
    }
};

QString zipFixture(const QString& name)
{
    return fixture(QStringLiteral("zip/") + name);
}

// A small picture file that decodes, its pixels made from text so that two
// texts give two files.
QByteArray pictureBytes(const char* text, const char* format = "BMP")
{
    const size_t h = qHash(QByteArray(text));
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(int(h & 255), int((h >> 8) & 255), int((h >> 16) & 255)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct Unpacked
{
    QString name;
    QByteArray data;
};

// Every entry of an archive, in order, read back.
QList<Unpacked> unpack(const QString& path)
{
    QList<Unpacked> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    ZipReader zip(&file);
    if (!zip.Open())
        return out;
    for (auto step = zip.First(); step == ZipReader::StepEntry; step = zip.Next()) {
        ZipReader::Entry e;
        EXPECT_TRUE(zip.Current(&e));
        EXPECT_TRUE(zip.OpenEntry());
        QByteArray data, block(4096, '\0');
        for (qint64 n; (n = zip.Read(block.data(), block.size())) > 0;)
            data += block.left(n);
        EXPECT_TRUE(zip.CloseEntry());
        out << Unpacked{e.name, data};
    }
    return out;
}

QStringList names(const QList<Unpacked>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.name;
    return out;
}

// The host system and external attributes each central-directory record of
// an archive gives its entry, as an extracting tool reads them.
QList<QPair<int, quint32>> entryAttributes(const QByteArray& zip)
{
    QList<QPair<int, quint32>> out;
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0 && at + 46 <= zip.size();
         at = zip.indexOf("PK\x01\x02", at + 46))
        out << qMakePair(quint8(zip.at(at + 5)),
                         qFromLittleEndian<quint32>(zip.constData() + at + 38));
    return out;
}

// An archive string of a short path as a label file holds it.
QByteArray archiveString(const char* text)
{
    return QByteArray(1, char(qstrlen(text))) + text;
}

} // namespace

class ZipTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            registerElementClass<CTestPicture>("CTestPicture", "CBox");
            return true;
        }();
        (void)registered;
        DocumentTest::SetUp();
        target = path(QStringLiteral("target"));
        QDir(target).removeRecursively();
        theSerialNumStore.RemoveAll();
        theSerialNumStore.SetFilePath(path(QStringLiteral("Tavelle.sns")));
    }
    void TearDown() override
    {
        theSerialNumStore.RemoveAll();
        theSerialNumStore.SetFilePath(QString());
        DocumentTest::TearDown();
    }

    // Exports the label first and expects history packed only when ticked.
    void packedOnlyWhenTicked(const QString& first, const QString& history, bool ticked);

    ZipImportEngine importer(const QString& zip)
    {
        ZipImportEngine e;
        e.ZipPath = zip;
        e.TargetFolder = target;
        return e;
    }

    // A new label holding one picture element that shows file.
    void newLabelWithPicture(const QString& file)
    {
        doc.OnNewDocument();
        auto picture = std::make_unique<CTestPicture>();
        picture->Name = QStringLiteral("Picture1");
        picture->file = file;
        theElementList.Append(std::move(picture));
    }

    // Saves a label holding one picture element that shows file.
    QString saveLabel(const QString& name, const QString& file)
    {
        newLabelWithPicture(file);
        const QString p = path(name);
        EXPECT_TRUE(doc.OnSaveDocument(p));
        doc.OnNewDocument();
        return p;
    }

    // Selects a stock of the user's whose background picture is file;
    // dropBackgroundStock puts the factory stock back.
    void selectBackgroundStock(const QString& file)
    {
        tagPAPERINFO stock;
        ASSERT_TRUE(thePaper.GetStock(stock));
        stock.Name = QStringLiteral("Zip background");
        stock.BuiltIn = 0;
        stock.BackgroundImage = file;
        ASSERT_TRUE(thePaper.AddStock(stock));
        ASSERT_TRUE(thePaper.SelectStock(stock.Name));
    }
    void dropBackgroundStock()
    {
        thePaper.SelectStock(QStringLiteral("A4"));
        thePaper.RemoveStock(QStringLiteral("Zip background"));
    }

    QString target;
};

// ---- import -------------------------------------------------------------------

TEST_F(ZipTest, UnsafeEntryNamesArePassedOver)
{
    const QString outside = path(QStringLiteral("x"));
    QFile::remove(outside);
    // "s/x" is passed over while s is missing.
    auto e = importer(zipFixture(QStringLiteral("names.zip")));
    ASSERT_EQ(e.Extract(), ZipImportEngine::Imported);
    EXPECT_EQ(readFile(target + QStringLiteral("/a.lab")), QByteArray("label a"));
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("a.lab")});
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(e.LabelPath, QDir::toNativeSeparators(target + QStringLiteral("/a.lab")));

    // Written when s is a folder.
    QDir().mkpath(target + QStringLiteral("/s"));
    ASSERT_EQ(e.Extract(), ZipImportEngine::Imported);
    EXPECT_EQ(readFile(target + QStringLiteral("/s/x")), QByteArray("in s"));

    // Passed over when s links to a folder outside.
    QDir(target + QStringLiteral("/s")).removeRecursively();
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    QDir(elsewhere).removeRecursively();
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, target + QStringLiteral("/s")));
    ASSERT_EQ(e.Extract(), ZipImportEngine::Imported);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(ZipTest, ImportTable)
{
    const struct
    {
        const char* zip;
        const char* folderInTheWay; // made in the target before the import
        bool overwrite;
        int maxEntries;
        qint64 maxBytes;
        ZipImportEngine::Outcome outcome;
        QStringList files; // the target's files afterwards
        int skipped;
        QStringList failed;
    } cases[] = {
        // The entry that cannot be written is closed: the next one is written.
        {"readme_then_label.zip",
         "readme.txt",
         true,
         10000,
         qint64(4) << 30,
         ZipImportEngine::EntriesFailed,
         {"b.lab"},
         0,
         {"readme.txt"}},
        // Eleven unsafe names and "s/x" without its folder, each counted.
        {"names.zip",
         nullptr,
         false,
         10000,
         qint64(4) << 30,
         ZipImportEngine::Imported,
         {"a.lab"},
         12,
         {}},
        {"three_of_ten.zip",
         nullptr,
         false,
         3,
         30,
         ZipImportEngine::Imported,
         {"one.txt", "three.txt", "two.txt"},
         0,
         {}},
        {"three_of_ten.zip", nullptr, false, 2, 30, ZipImportEngine::LimitExceeded, {}, 0, {}},
        {"three_of_ten.zip", nullptr, false, 3, 29, ZipImportEngine::LimitExceeded, {}, 0, {}},
    };
    for (const auto& c : cases) {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        if (c.folderInTheWay)
            QDir().mkpath(target + QLatin1Char('/') + QLatin1String(c.folderInTheWay));
        auto e = importer(zipFixture(QString::fromLatin1(c.zip)));
        e.Overwrite = c.overwrite;
        e.MaxEntries = c.maxEntries;
        e.MaxTotalBytes = c.maxBytes;
        EXPECT_EQ(e.Extract(), c.outcome) << c.zip << c.maxEntries << c.maxBytes;
        EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden, QDir::Name), c.files) << c.zip;
        EXPECT_EQ(e.Skipped.size(), c.skipped) << c.zip;
        EXPECT_EQ(e.Failed, c.failed) << c.zip;
    }
}

TEST_F(ZipTest, SkippedAndFailedEntriesAreListedInTheMessage)
{
    auto e = importer(zipFixture(QStringLiteral("names.zip")));
    EXPECT_TRUE(e.Run());
    ASSERT_EQ(messages.messages.size(), 1);
    const QString text = messages.messages.first().text;
    EXPECT_TRUE(text.startsWith(tableText(msg::kImported, {QDir::toNativeSeparators(e.ZipPath)})));
    EXPECT_TRUE(text.contains(
        QStringLiteral("12 entries were skipped (unsafe names or folders missing):\n../x\n")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\ns/x"))) << qPrintable(text);

    messages.messages.clear();
    auto over = importer(zipFixture(QStringLiteral("three_of_ten.zip")));
    over.MaxTotalBytes = 29;
    EXPECT_FALSE(over.Run());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages.first().text,
              tableText(msg::kImportFailed, {QDir::toNativeSeparators(over.ZipPath)}) +
                  QStringLiteral("\n\nThe archive holds more than 10000 entries or 29 bytes in "
                                 "all; the import stopped and removed the files it had added."));
}

TEST_F(ZipTest, NamesSplitAtBothSeparators)
{
    const struct
    {
        const char* name;
        QStringList parts;
    } cases[] = {
        {"a.lab", {"a.lab"}}, {"s/x", {"s", "x"}}, {"s\\x", {"s", "x"}}, {"../x", {}},
        {"/x", {}},           {"C:\\x", {}},       {"C:x", {}},          {"..\\x", {}},
        {"s/../../x", {}},    {"\\\\srv\\x", {}},  {"d/", {}},           {"", {}},
        {"a//b", {}},         {"a\nb.lab", {}},    {"a\rb.lab", {}},     {"s/x\t.lab", {}},
        {"a\x7f.lab", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZipImportEngine::SafeParts(QString::fromUtf8(c.name)), c.parts) << c.name;
}

TEST_F(ZipTest, ALinkInTheTargetIsReplacedNotFollowed)
{
    const QString outside = path(QStringLiteral("outside.lab"));
    writeBytes(outside, "keep me");
    QDir().mkpath(target);
    ASSERT_TRUE(QFile::link(outside, target + QStringLiteral("/a.lab")));

    auto e = importer(zipFixture(QStringLiteral("names.zip")));
    // Both boxes clear: the existing name is kept as it is.
    ASSERT_EQ(e.Extract(), ZipImportEngine::Imported);
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/a.lab")).isSymLink());
    // A kept link is no label of the import's.
    EXPECT_TRUE(e.LabelPath.isEmpty());

    e.Overwrite = true;
    ASSERT_EQ(e.Extract(), ZipImportEngine::Imported);
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/a.lab")).isSymLink());
    EXPECT_EQ(readFile(target + QStringLiteral("/a.lab")), QByteArray("label a"));
    EXPECT_EQ(readFile(outside), QByteArray("keep me"));
}

TEST_F(ZipTest, OverwritePolicy)
{
    const QDateTime entryTime(QDate(2020, 1, 2), QTime(10, 20, 30), Qt::LocalTime);
    const QString file = target + QStringLiteral("/dated.txt");
    const struct
    {
        bool overwrite;
        bool skipOlder;
        int secondsAfterEntry;
        bool replaced;
    } cases[] = {
        {false, false, -3600, false}, // both clear: kept
        {false, true, 3600, false},   // skip older: a newer file is kept
        {false, true, 0, true},       // of equal time: replaced
        {false, true, -3600, true},   // older: replaced
        {true, false, 3600, true},    // overwrite: always
    };
    for (const auto& c : cases) {
        writeBytes(file, "existing");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(entryTime.addSecs(c.secondsAfterEntry),
                                  QFileDevice::FileModificationTime));
        f.close();
        auto e = importer(zipFixture(QStringLiteral("dated.zip")));
        e.Overwrite = c.overwrite;
        e.SkipOlder = c.skipOlder;
        ASSERT_EQ(e.Extract(), ZipImportEngine::Imported);
        EXPECT_EQ(readFile(file), c.replaced ? QByteArray("from the archive") : "existing")
            << c.overwrite << c.skipOlder << c.secondsAfterEntry;
    }
}

TEST_F(ZipTest, EmptyArchiveMergesCountersAndOpensNothing)
{
    QDir().mkpath(target);
    QFile::copy(fixture(QStringLiteral("incnum/batch.sns")),
                target + QStringLiteral("/Tavelle.sns"));
    auto e = importer(zipFixture(QStringLiteral("empty.zip")));
    EXPECT_TRUE(e.Run());
    EXPECT_TRUE(e.LabelPath.isEmpty());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages.first().text,
              tableText(msg::kImported, {QDir::toNativeSeparators(e.ZipPath)}));
    EXPECT_TRUE(theSerialNumStore.Contains(QStringLiteral("Batch")));
}

TEST_F(ZipTest, TheFirstLabelIsOpenedNotTheFirstEntry)
{
    auto e = importer(zipFixture(QStringLiteral("readme_then_label.zip")));
    EXPECT_TRUE(e.Run());
    EXPECT_EQ(e.LabelPath, QDir::toNativeSeparators(target + QStringLiteral("/b.lab")));
}

TEST_F(ZipTest, ADamagedEntryLeavesNoPartialFileAndMergesNothing)
{
    QDir().mkpath(target);
    QFile::copy(fixture(QStringLiteral("incnum/batch.sns")),
                target + QStringLiteral("/Tavelle.sns"));
    auto e = importer(zipFixture(QStringLiteral("damaged_second.zip")));
    EXPECT_FALSE(e.Run());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages.first().text,
              tableText(msg::kImportFailed, {QDir::toNativeSeparators(e.ZipPath)}) +
                  QStringLiteral("\n\n1 entries could not be written:\nb.lab"));
    EXPECT_EQ(messages.messages.first().style, unsigned(platform::MB_ICONWARNING));
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
              (QStringList{QStringLiteral("a.lab"), QStringLiteral("Tavelle.sns")}));
    EXPECT_FALSE(theSerialNumStore.Contains(QStringLiteral("Batch")));
}

TEST_F(ZipTest, TargetThatIsAFileIsRefusedAndNamesDecode)
{
    writeBytes(target, "a file");
    auto e = importer(zipFixture(QStringLiteral("utf8.zip")));
    EXPECT_FALSE(e.Run());
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages.first().text, tableText(63187, {QDir::toNativeSeparators(target)}));
    QFile::remove(target);
    // A missing target is made, one level; the UTF-8 name arrives whole.
    EXPECT_EQ(e.Extract(), ZipImportEngine::Imported);
    EXPECT_EQ(readFile(target + QStringLiteral("/caf\u00e9.txt")), QByteArray("utf-8 name"));
}

// ---- export -------------------------------------------------------------------

TEST_F(ZipTest, TwoLabelsPackTheirOwnFilesUnderUniqueNames)
{
    writeBytes(path(QStringLiteral("one/pic.bmp")), pictureBytes("picture one"));
    writeBytes(path(QStringLiteral("two/PIC.bmp")), pictureBytes("picture two"));
    const QString first =
        saveLabel(QStringLiteral("first.lab"), path(QStringLiteral("one/pic.bmp")));
    const QString second =
        saveLabel(QStringLiteral("second.lab"), path(QStringLiteral("two/PIC.bmp")));

    ZipExportEngine engine;
    engine.Templates = {first, second};
    engine.IncludePictures = true;
    const QString zip = path(QStringLiteral("out.zip"));
    ASSERT_TRUE(engine.Export(zip));
    EXPECT_EQ(messages.messages.last().text,
              tableText(msg::kExported, {QDir::toNativeSeparators(zip)}));

    const auto entries = unpack(zip);
    ASSERT_EQ(names(entries), (QStringList{"first.lab", "second.lab", "pic.bmp", "PIC~2.bmp"}));
    EXPECT_TRUE(entries[0].data.contains(archiveString(".\\pic.bmp")));
    EXPECT_TRUE(entries[1].data.contains(archiveString(".\\PIC~2.bmp")));
    EXPECT_EQ(entries[2].data, pictureBytes("picture one"));
    EXPECT_EQ(entries[3].data, pictureBytes("picture two"));
}

TEST_F(ZipTest, TheOpenLabelStaysAsItWas)
{
    writeBytes(path(QStringLiteral("one/pic.bmp")), pictureBytes("picture one"));
    const QString first =
        saveLabel(QStringLiteral("first.lab"), path(QStringLiteral("one/pic.bmp")));
    ASSERT_TRUE(doc.OnOpenDocument(first));
    // An unsaved change, with its undo record.
    auto box = std::make_unique<CBox>();
    box->Name = QStringLiteral("Added");
    CElement* added = theElementList.Append(std::move(box));
    theUndoCtrl.Record(UndoAdded, added);
    doc.SetModifiedFlag(true);
    const int version = theFileVersion;
    const QString folder = theLabelFolder;

    ZipExportEngine engine;
    engine.Templates = {first};
    ASSERT_TRUE(engine.Export(path(QStringLiteral("out.zip"))));
    EXPECT_EQ(theElementList.GetCount(), 2);
    EXPECT_NE(element<CBox>(QStringLiteral("Added")), nullptr);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(theUndoCtrl.CanUndo());
    EXPECT_EQ(doc.GetPathName(), QDir::toNativeSeparators(first));
    EXPECT_EQ(theFileVersion, version);
    EXPECT_EQ(theLabelFolder, folder);
    EXPECT_FALSE(CLinkedFiles::ZipExportActive);
    EXPECT_FALSE(CDatabaseLink::ZipExportActive);
    theUndoCtrl.Clear();
}

// The background is a picture: it goes with the pictures only.
TEST_F(ZipTest, TheBackgroundGoesWithThePicturesOnly)
{
    writeBytes(path(QStringLiteral("bg/back.png")), pictureBytes("background", "PNG"));
    writeBytes(path(QStringLiteral("one/pic.bmp")), pictureBytes("picture one"));
    selectBackgroundStock(path(QStringLiteral("bg/back.png")));
    const QString first =
        saveLabel(QStringLiteral("first.lab"), path(QStringLiteral("one/pic.bmp")));
    dropBackgroundStock();

    for (bool pictures : {false, true}) {
        ZipExportEngine engine;
        engine.Templates = {first};
        engine.IncludePictures = pictures;
        ASSERT_TRUE(engine.Export(path(QStringLiteral("out.zip"))));
        const auto entries = unpack(path(QStringLiteral("out.zip")));
        ASSERT_EQ(names(entries), pictures ? (QStringList{"first.lab", "pic.bmp", "back.png"})
                                           : QStringList{"first.lab"});
        if (pictures) {
            EXPECT_TRUE(entries[0].data.contains(archiveString(".\\back.png")));
        }
    }
}

// A label from elsewhere names a key as its picture and its background, and
// a key file as its database: the archive the user sends away holds none of
// them, and the export names what it left out.
TEST_F(ZipTest, FilesThatAreNotWhatTheLabelTakesThemForStayOut)
{
    const QString ssh = testing_support::homeFolder() + QStringLiteral("/.ssh");
    const QByteArray secret = "-----BEGIN OPENSSH PRIVATE KEY-----\nsecret\n";
    writeBytes(ssh + QStringLiteral("/id_rsa"), secret);
    writeBytes(ssh + QStringLiteral("/keys.dbf"), secret);
    selectBackgroundStock(ssh + QStringLiteral("/id_rsa"));
    const QString first = saveLabel(QStringLiteral("first.lab"), ssh + QStringLiteral("/id_rsa"));
    dropBackgroundStock();

    ZipExportEngine engine;
    engine.Templates = {first};
    engine.IncludePictures = true;
    engine.IncludeDatabase = true;
    ASSERT_TRUE(engine.Plan());
    EXPECT_EQ(engine.Files.size(), 1);
    EXPECT_EQ(engine.Unreadable, QStringList{QDir::toNativeSeparators(ssh + "/id_rsa")});
    const QString zip = path(QStringLiteral("out.zip"));
    ASSERT_TRUE(engine.Export(zip));
    EXPECT_EQ(names(unpack(zip)), QStringList{"first.lab"});
    EXPECT_FALSE(readFile(zip).contains("secret"));
    EXPECT_EQ(messages.messages.last().text,
              tableText(msg::kFilesLeftOut, {QDir::toNativeSeparators(zip),
                                             QDir::toNativeSeparators(ssh + "/id_rsa")}));

    // Only a data file of the link's own type goes in as its database.
    EXPECT_FALSE(IsLinkDataFile(ssh + QStringLiteral("/id_rsa"), DBFILE_ACCESS));
    EXPECT_FALSE(IsLinkDataFile(ssh + QStringLiteral("/id_rsa"), DBFILE_TEXT));
    EXPECT_FALSE(IsLinkDataFile(ssh + QStringLiteral("/keys.dbf"), DBFILE_TEXT));
    EXPECT_TRUE(IsLinkDataFile(ssh + QStringLiteral("/keys.dbf"), DBFILE_DBASE3));
    EXPECT_FALSE(IsLinkDataFile(ssh + QStringLiteral("/keys.dbf"), DBFILE_OLEDB));
    EXPECT_TRUE(IsLinkDataFile(fixture(QStringLiteral("file_sources/stock.mdb")), DBFILE_ACCESS));
    EXPECT_FALSE(IsPictureFile(ssh + QStringLiteral("/id_rsa")));
}

TEST_F(ZipTest, TheDatabaseFileIsPackedWhenAsked)
{
    ConnectingLinks links;
    database_services::setLink(&links);
    writeBytes(path(QStringLiteral("data/stock.db")), QByteArray("SQLite format 3\0the data", 24));
    doc.OnNewDocument();
    theDatabaseLink.LinkType = LINK_DATA_SOURCE;
    theDatabaseLink.Path = path(QStringLiteral("data/stock.db"));
    theDatabaseLink.AttachConnection(std::make_unique<FileConnection>());
    theDatabaseLink.SetTable(QStringLiteral("Stock"));
    const QString first = path(QStringLiteral("first.lab"));
    ASSERT_TRUE(doc.OnSaveDocument(first));
    doc.OnNewDocument();

    for (bool include : {false, true}) {
        ZipExportEngine engine;
        engine.Templates = {first};
        engine.IncludeDatabase = include;
        ASSERT_TRUE(engine.Export(path(QStringLiteral("out.zip"))));
        const auto entries = unpack(path(QStringLiteral("out.zip")));
        ASSERT_EQ(names(entries),
                  include ? (QStringList{"first.lab", "stock.db"}) : QStringList{"first.lab"});
        EXPECT_TRUE(entries[0].data.contains(archiveString(".\\stock.db")));
    }
    database_services::setLink(nullptr);
}

// A label names a browser's history (an SQLite file at a fixed place in the
// user's folder) as its database: outside the label's folder, or below it
// under a dot-folder (the label saved in the home folder), it is listed
// apart and packed only when the user ticks it.
TEST_F(ZipTest, ADatabaseOutsideTheLabelsFolderIsPackedOnlyWhenTicked)
{
    ConnectingLinks links;
    database_services::setLink(&links);
    const QString history =
        testing_support::homeFolder() + QStringLiteral("/.config/browser/History");
    writeBytes(history, QByteArray("SQLite format 3\0visited pages", 29));
    for (const QString& first : {path(QStringLiteral("first.lab")),
                                 testing_support::homeFolder() + QStringLiteral("/first.lab")})
        for (bool ticked : {false, true}) {
            SCOPED_TRACE((ticked ? "ticked " : "not ticked ") + first.toStdString());
            doc.OnNewDocument();
            theDatabaseLink.LinkType = LINK_DATA_SOURCE;
            theDatabaseLink.Path = history;
            theDatabaseLink.AttachConnection(std::make_unique<FileConnection>());
            theDatabaseLink.SetTable(QStringLiteral("urls"));
            ASSERT_TRUE(doc.OnSaveDocument(first));
            doc.OnNewDocument();
            packedOnlyWhenTicked(first, history, ticked);
        }
    database_services::setLink(nullptr);
}

void ZipTest::packedOnlyWhenTicked(const QString& first, const QString& history, bool ticked)
{
    {
        const QByteArray before = readFile(history);
        ZipExportEngine engine;
        engine.Templates = {first};
        engine.IncludeDatabase = true;
        if (ticked)
            engine.IncludeOutside = {QDir::toNativeSeparators(history)};
        ASSERT_TRUE(engine.Plan());
        EXPECT_EQ(engine.Outside,
                  ticked ? QStringList() : QStringList{QDir::toNativeSeparators(history)});
        EXPECT_TRUE(engine.Unreadable.isEmpty());
        const QString zip = path(QStringLiteral("out.zip"));
        ASSERT_TRUE(engine.Export(zip));
        const auto entries = unpack(zip);
        EXPECT_EQ(names(entries),
                  ticked ? (QStringList{"first.lab", "History"}) : QStringList{"first.lab"});
        if (ticked) {
            EXPECT_EQ(entries.value(1).data, readFile(history));
        }
        EXPECT_EQ(readFile(history), before);
    }
}

// With no label listed, the archive holds the files of the open label, which
// was never saved: the pictures and the background when asked.
TEST_F(ZipTest, WithNoLabelListedTheOpenLabelsFilesArePacked)
{
    writeBytes(path(QStringLiteral("bg/back.png")), pictureBytes("background", "PNG"));
    writeBytes(path(QStringLiteral("one/pic.bmp")), pictureBytes("picture one"));
    selectBackgroundStock(path(QStringLiteral("bg/back.png")));
    newLabelWithPicture(path(QStringLiteral("one/pic.bmp")));

    const QString zip = path(QStringLiteral("out.zip"));
    ZipExportEngine engine;
    engine.IncludePictures = true;
    ASSERT_TRUE(engine.Export(zip));
    EXPECT_EQ(messages.messages.last().text,
              tableText(msg::kExported, {QDir::toNativeSeparators(zip)}));
    const auto entries = unpack(zip);
    EXPECT_EQ(names(entries), (QStringList{"pic.bmp", "back.png"}));
    EXPECT_EQ(entries.value(0).data, pictureBytes("picture one"));
    dropBackgroundStock();
}

// A label whose database cannot be reached is packed as opening it gives it:
// the user goes on, and its database elements read from the keyboard.
TEST_F(ZipTest, ACopyWithoutItsLinkHasNoDatabaseElements)
{
    messages.answerNext(platform::IDYES);
    ZipExportEngine engine;
    engine.Templates = {labelFixture(QStringLiteral("database_v609.lab"))};
    const QString zip = path(QStringLiteral("out.zip"));
    ASSERT_TRUE(engine.Export(zip));
    const auto entries = unpack(zip);
    ASSERT_EQ(names(entries), QStringList{"database_v609.lab"});
    const QString copy = path(QStringLiteral("copy.lab"));
    writeBytes(copy, entries[0].data);
    ASSERT_TRUE(doc.OnOpenDocument(copy));
    const CBox* box = element<CBox>(QStringLiteral("Box1"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->DataSource, SourceKeyboard);
}

// Entries extract as readable files with the common tools: an entry made on
// a Unix host carries the mode of a regular file that everyone may read.
TEST_F(ZipTest, EntriesCarryAReadableFileMode)
{
    writeBytes(path(QStringLiteral("one/pic.bmp")), pictureBytes("picture one"));
    ZipExportEngine engine;
    engine.Templates = {
        saveLabel(QStringLiteral("first.lab"), path(QStringLiteral("one/pic.bmp")))};
    engine.IncludePictures = true;
    const QString zip = path(QStringLiteral("out.zip"));
    ASSERT_TRUE(engine.Export(zip));
    const auto attributes = entryAttributes(readFile(zip));
    ASSERT_EQ(attributes.size(), 2);
    for (const auto& [host, external] : attributes) {
        if (host != 3)
            continue;
        const quint32 mode = external >> 16;
        EXPECT_EQ(mode & 0170000, 0100000u) << Qt::hex << mode;
        EXPECT_EQ(mode & 0444, 0444u) << Qt::hex << mode;
    }
}

TEST_F(ZipTest, AFailedExportLeavesTheOldArchive)
{
    writeBytes(path(QStringLiteral("one/pic.bmp")), pictureBytes("picture one"));
    const QString first =
        saveLabel(QStringLiteral("first.lab"), path(QStringLiteral("one/pic.bmp")));
    const QString zip = path(QStringLiteral("old.zip"));
    writeBytes(zip, "the old archive");
    ZipExportEngine engine;
    engine.Templates = {first};
    engine.IncludePictures = true;
    engine.EntryWritten = [](int entry) { return entry < 1; };
    EXPECT_FALSE(engine.Export(zip));
    EXPECT_EQ(readFile(zip), QByteArray("the old archive"));
    ASSERT_FALSE(messages.messages.isEmpty());
    EXPECT_EQ(messages.messages.last().text,
              tableText(msg::kExportFailed, {QDir::toNativeSeparators(zip)}));
    EXPECT_EQ(messages.messages.last().style, unsigned(platform::MB_ICONWARNING));
}

TEST_F(ZipTest, AnUnreadablePictureIsNamed)
{
    const QString missing = path(QStringLiteral("gone/pic.bmp"));
    const QString first = saveLabel(QStringLiteral("first.lab"), missing);
    ZipExportEngine engine;
    engine.Templates = {first};
    engine.IncludePictures = true;
    const QString zip = path(QStringLiteral("out.zip"));
    ASSERT_TRUE(engine.Export(zip));
    EXPECT_EQ(messages.messages.last().text,
              tableText(msg::kFilesLeftOut,
                        {QDir::toNativeSeparators(zip), QDir::toNativeSeparators(missing)}));
    EXPECT_EQ(names(unpack(zip)), QStringList{"first.lab"});
}

TEST_F(ZipTest, RoundTripFindsThePicture)
{
    writeBytes(path(QStringLiteral("one/pic.bmp")), pictureBytes("picture one"));
    const QString first =
        saveLabel(QStringLiteral("first.lab"), path(QStringLiteral("one/pic.bmp")));
    ZipExportEngine engine;
    engine.Templates = {first};
    engine.IncludePictures = true;
    const QString zip = path(QStringLiteral("out.zip"));
    ASSERT_TRUE(engine.Export(zip));

    auto e = importer(zip);
    ASSERT_TRUE(e.Run());
    ASSERT_EQ(e.LabelPath, QDir::toNativeSeparators(target + QStringLiteral("/first.lab")));
    ASSERT_TRUE(doc.OnOpenDocument(e.LabelPath));
    const auto* picture = element<CTestPicture>(QStringLiteral("Picture1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->file, target + QStringLiteral("/pic.bmp"));
    EXPECT_EQ(readFile(picture->file), pictureBytes("picture one"));
}
