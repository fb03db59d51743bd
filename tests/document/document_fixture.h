#pragma once

// Shared by the document suites: the label programs' objects wired as at
// start-up (a fake print system whose default printer is "Label printer",
// the factory stock file, the element classes), a document, captured
// messages, and small element and variable classes standing in for the
// text element and the variable kinds.

#include "database/database_link.h"
#include "document/progress_dlg.h"
#include "document/sign_data.h"
#include "model/box.h"
#include "model/data_node.h"
#include "model/database_service.h"
#include "model/element_hooks.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/line.h"
#include "model/undo.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/printer.h"
#include "support/fake_print_backend.h"
#include "support/message_capture.h"
#include "support/print_to.h"
#include "support/test_support.h"
#include "text/text.h"
#include "variables/price_format.h"
#include "variables/variable.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// A text element as far as the file version is concerned: its numeric
// format decides between 604 and 609.
class CTestText : public CBox, public TextElementServices
{
public:
    qint32 numericFormat = 0;
    QByteArray className() const override { return QByteArrayLiteral("CTestText"); }
    void Serialize(platform::Archive& ar) override
    {
        CBox::Serialize(ar);
        ar.io(numericFormat);
    }
    int NumericFormat() const override { return numericFormat; }
};

// A variable kind with the record the fixture generator writes: the common
// record, then its value.
class CTestVariable : public CVariable
{
public:
    QString value;
    // Called before each variable is read or written.
    static inline std::function<void()> onSerialize;
    QByteArray className() const override { return QByteArrayLiteral("CTestVariable"); }
    void Serialize(platform::Archive& ar) override
    {
        if (onSerialize)
            onSerialize();
        CVariable::Serialize(ar);
        ar.io(value);
    }
    int GetKind() const override { return kindIncNumber; }
    QString GetValue() const override { return value; }
};

// Counts the steps of the document's progress displays.
struct ProgressLog
{
    int caption = 0;
    int upper = -1;
    int steps = 0;
    int displays = 0;
};

class CountingProgress : public ProgressSink
{
public:
    explicit CountingProgress(ProgressLog& log) : m_log(log) {}
    void StepIt() override { ++m_log.steps; }

private:
    ProgressLog& m_log;
};

// A text named name at (50, y) in 0.1 mm, fed from source, laid out once.
inline std::unique_ptr<CText> sourcedText(const QString& name, int y, int source,
                                          const QString& sourceName)
{
    auto t = std::make_unique<CText>();
    t->Name = name;
    t->Origin = QPoint(50, y);
    t->FormatRect = platform::Rect(50, y, 850, y + 80);
    t->DataSource = source;
    t->SourceName = sourceName;
    t->UseSampleData = 0;
    t->Refresh();
    return t;
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline QString labelFixture(const QString& name)
{
    return QStringLiteral(TAVELLE_FIXTURES "/labels/") + name;
}

class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitialiseLabelModel();
        // The stand-ins after the real classes: CTestVariable takes kind 12.
        registerElementClass<CTestText>("CTestText", "CBox");
        registerVariableClass<CTestVariable>("CTestVariable", CVariable::kindIncNumber);

        platform::FakePrinter label =
            platform::FakePrintBackend::makePrinter(QStringLiteral("Label printer"));
        label.info.isDefault = true;
        backend.addPrinter(label);
        thePrinter.SetBackend(&backend);
        thePrinter.ResetPrinter();
        ConnectPrinter();
        services::setPaper(&thePaperService());

        folder = testing_support::makeFolder(QStringLiteral("document"));
        thePaper.SetStockFiles({QStringLiteral(TAVELLE_RESOURCES "/Stock.qdx"),
                                folder + QStringLiteral("/Stock2.qdx"), QString()});
        thePaper.Initialize(QStringLiteral("A4"));

        // What earlier tests of this process left in the program's objects.
        thePaper.RemoveStock(QStringLiteral("Fixture 3x7"));
        for (int part = CPageLabels::Header; part <= CPageLabels::Footer; ++part) {
            thePageLabels.FreeLines(part);
            thePageLabels.GetPart(part).Print = 0;
        }
        thePrintViewMode = 0;

        doc.ProgressFactory = [this](int caption, int upper) {
            progress = ProgressLog{caption, upper, 0, progress.displays + 1};
            return std::make_unique<CountingProgress>(progress);
        };
        doc.OnNewDocument();
        messages.messages.clear();
    }

    void TearDown() override
    {
        doc.OnNewDocument();
        for (const QString& name : thePriceFormatList.Names(false))
            thePriceFormatList.RemoveFormat(thePriceFormatList.Find(name));
        thePrinter.SetBackend(nullptr);
        thePrinter.ResetPrinter();
        services::setPrinter(nullptr);
        services::setPaper(nullptr);
    }

    // The text of a message as the string table formats it.
    static QString tableText(int id, const QStringList& args)
    {
        return platform::FormatString(platform::StringTable::text(id), args);
    }

    template <class T> T* element(const QString& name) const
    {
        return dynamic_cast<T*>(theElementList.FindElement(name));
    }

    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }

    // data/articles.csv holding csv (UTF-8, a header of Name and Code unless columns names
    // others), a SCHEMA.INI that declares the columns text, and the link connected to it.
    void linkArticlesFile(const QByteArray& csv, const QByteArray& columns = "Name,Code")
    {
        QByteArray declared;
        for (const QByteArray& column : columns.split(','))
            declared += "Col" + QByteArray::number(declared.count('\n') + 1) + "=\"" + column +
                        "\" Text\r\n";
        const QString data = path(QStringLiteral("data"));
        QDir().mkpath(data);
        testing_support::writeFile(data + QStringLiteral("/articles.csv"), csv);
        testing_support::writeFile(data + QStringLiteral("/SCHEMA.INI"),
                                   "[articles.csv]\r\nColNameHeader=True\r\nFormat=CSVDelimited\r\n"
                                   "CharacterSet=65001\r\n" +
                                       declared);
        CDatabaseLink& link = theDatabaseLink;
        ASSERT_TRUE(link.SetFileType(DBFILE_TEXT));
        link.Path = data + QStringLiteral("/articles.csv");
        ASSERT_TRUE(link.ReadSchemaIni());
        ASSERT_TRUE(link.Connect(link.Path, true));
        ASSERT_TRUE(link.OpenTable(QStringLiteral("articles#csv")));
        link.LinkType = LINK_DATA_SOURCE;
    }

    MessageCapture messages;
    platform::FakePrintBackend backend;
    CSignData doc;
    ProgressLog progress;
    QString folder;
};

// The link closed and the database services a suite installed taken back.
inline void releaseDataLink()
{
    theDatabaseLink.Close();
    theDatabaseLink.LinkType = LINK_NONE;
    services::setDatabase(nullptr);
    database_services::setLink(nullptr);
}

// The document with its link connected to data/articles.csv: a header of Name and Code, two
// records.
class LinkedDocumentTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        InstallDatabaseServices();
        theDatabaseLink.JetPresent = true;
        linkArticlesFile("Name,Code\r\nTea,1\r\nCoffee,2\r\n");
    }
    void TearDown() override
    {
        doc.OnNewDocument();
        releaseDataLink();
        DocumentTest::TearDown();
    }
};
