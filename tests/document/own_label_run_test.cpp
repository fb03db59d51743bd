// The print run on a label of its own: printer, paper, elements, variables and data graph are
// made here and none of the programs' objects is set up. What reached the fake print system is
// read back from its pages.
#include "database/database_link.h"
#include "document/print_run.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "printing/page_labels.h"
#include "printing/paper.h"
#include "printing/printer.h"
#include "support/fake_print_backend.h"
#include "support/message_capture.h"
#include "support/paper_stocks.h"
#include "support/print_to.h"
#include "support/wired_printer.h"
#include "variables/date_time.h"
#include "variables/inc_number.h"
#include "variables/script_environment.h"

#include <QDateTime>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An element that prints the text its source gives it.
class CPrintedValue final : public CElement
{
public:
    QByteArray className() const override { return QByteArrayLiteral("CPrintedValue"); }
    void SetData(const QString& data, int, const QString&, int) override { m_data = data; }
    QString GetData() const override { return m_data; }
    void DrawBody(QPainter& dc, const platform::Rect&) override
    {
        dc.drawText(QPointF(0, 50), m_data);
    }

private:
    QString m_data;
};

// The texts drawn on a page, in the order they were drawn.
class TextsOfPage final : public QPaintEngine
{
public:
    explicit TextsOfPage(QStringList* texts) : QPaintEngine(AllFeatures), m_texts(texts) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { *m_texts << item.text(); }
    Type type() const override { return User; }

private:
    QStringList* m_texts;
};

// Plays a page back into the engine above, on an image's measures.
class PageReader final : public QImage
{
public:
    explicit PageReader(QStringList* texts) : QImage(1, 1, QImage::Format_ARGB32), m_engine(texts)
    {
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }

private:
    mutable TextsOfPage m_engine;
};

std::string shownTexts(const MessageCapture& capture)
{
    QStringList texts;
    for (const platform::Message& m : capture.messages)
        texts << m.text;
    return texts.join(QLatin1Char('|')).toStdString();
}

QStringList textsOf(QPicture page)
{
    QStringList texts;
    PageReader reader(&texts);
    QPainter painter(&reader);
    page.play(&painter);
    return texts;
}

class OwnLabelRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::FakePrinter label =
            platform::FakePrintBackend::makePrinter(QStringLiteral("Label printer"));
        label.info.isDefault = true;
        backend.addPrinter(label);
        WirePrinter(printer, &backend, paper, elements, pageLabels);
        printer.ResetPrinter();
        ASSERT_TRUE(paper.AddStock(sheet3x8()));
        ASSERT_TRUE(paper.SelectStock(sheet3x8().Name));

        clock.setCurrentTime(
            QDateTime(QDate(2024, 12, 31), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch());
        clock.setTimeZone(QTimeZone::utc());
        CDateTime::SetEnvironment(&clock);
    }
    void TearDown() override { CDateTime::SetEnvironment(nullptr); }

    // An element of the label printing the variable of that source.
    void addPrintedValue(int source, const QString& variable)
    {
        auto e = std::make_unique<CPrintedValue>();
        e->Name = variable + QStringLiteral("Text");
        e->SetDataSource(source, variable);
        CElement* added = elements.Append(std::move(e));
        ASSERT_NE(added, nullptr);
        ASSERT_NE(nodes.AddElement(added, true), nullptr);
    }

    template <class T> T* addVariable(const QString& name)
    {
        auto v = std::make_unique<T>();
        v->Name = name;
        T* added = v.get();
        EXPECT_TRUE(variables.Add(std::move(v)));
        EXPECT_NE(nodes.AddVariable(added, true), nullptr);
        return added;
    }

    MessageCapture messages;
    platform::FakePrintBackend backend;
    ScriptEnvironment clock;
    CPaper paper;
    CPageLabels pageLabels;
    CPrinter printer;
    CDatabaseLink link;
    CElementList elements;
    CVariableList variables;
    CDataNodeMap nodes;
    const PrintRunContext context{printer, link, elements, variables, nodes};
};

} // namespace

// A counter and a date stamp of the label feed its two texts through the label's own graph: the
// counter steps every second label the run's printer outputs and the stamp prints the date of
// the run's clock.
TEST_F(OwnLabelRunTest, CounterAndDateStampPrintFromTheLabelTheRunIsGiven)
{
    CIncNumber* counter = addVariable<CIncNumber>(QStringLiteral("Serial"));
    counter->StartValue = QStringLiteral("7");
    counter->Frequency = 2;
    CDateTime* stamp = addVariable<CDateTime>(QStringLiteral("Today"));
    stamp->format = QStringLiteral("%d.%m.%Y");
    addPrintedValue(SourceIncrementingNumber, QStringLiteral("Serial"));
    addPrintedValue(SourceDateTime, QStringLiteral("Today"));

    elements.BeginDataEntry();
    variables.BeginPrinting(context.Variables());
    PrintRunRequest request;
    request.Job.Title = QStringLiteral("Own label");
    request.DataSets = 4;
    PrintRunHost host;
    ASSERT_TRUE(PrintRun(context, request, nullptr, host)) << shownTexts(messages);
    if (printer.JobOpen()) {
        ASSERT_TRUE(printer.EndJob());
    }
    variables.EndPrinting();
    elements.EndDataEntry();

    std::vector<QStringList> pages;
    for (const platform::FakeJob& job : backend.jobs())
        for (const QPicture& page : job.pages)
            pages.push_back(textsOf(page));
    const QString date = QStringLiteral("31.12.2024");
    EXPECT_EQ(pages,
              (std::vector<QStringList>{{QStringLiteral("7"), date, QStringLiteral("7"), date,
                                         QStringLiteral("8"), date, QStringLiteral("8"), date}}));
    EXPECT_EQ(counter->CurrentValue, QStringLiteral("9"));
    EXPECT_EQ(host.LabelsOutput, 4);
    EXPECT_TRUE(messages.messages.isEmpty()) << shownTexts(messages);
}
