// The check before a print from data: every field the label reads, by an
// element or by a variable of any kind that reads fields, is in the data;
// a field the data lacks is named with what reads it.
#include "document_fixture.h"

#include "database/database_link.h"
#include "document/open_label.h"
#include "document/print_check.h"
#include "model/database_service.h"
#include "variables/date_time.h"
#include "variables/inc_number.h"
#include "variables/macro_script.h"
#include "variables/price_calc.h"

#include <QDir>

#include <memory>

namespace {

// A combination one of whose inputs a loaded label bound to a field of the data.
class FieldCombination : public CCombination
{
public:
    explicit FieldCombination(const QString& field)
    {
        EXPECT_TRUE(Compile(QStringLiteral("RETURN weight")));
        QList<int> types;
        EXPECT_EQ(Script().GetInputs(m_inputNames, types), 1);
        m_inputTypes = QVector<qint32>(types.begin(), types.end());
        m_sourceKinds = {SourceDatabase};
        m_sourceNames = {field};
    }
};

struct Case
{
    const char* what;
    // The variable, named "Reader", reading field; the element reads it by this code.
    std::function<std::unique_ptr<CVariable>(const QString& field)> make;
    int source;
};

const Case kCases[] = {
    {"an incrementing number's start",
     [](const QString& field) {
         auto v = std::make_unique<CIncNumber>();
         v->StartSource = CIncNumber::sourceDatabase;
         v->StartName = field;
         return v;
     },
     SourceIncrementingNumber},
    {"an incrementing number's limit",
     [](const QString& field) {
         auto v = std::make_unique<CIncNumber>();
         v->Action = CIncNumber::limitStop;
         v->LimitSource = CIncNumber::sourceDatabase;
         v->LimitName = field;
         return v;
     },
     SourceIncrementingNumber},
    {"a date stamp's extra days",
     [](const QString& field) {
         auto v = std::make_unique<CDateTime>();
         v->allowAdditional = 1;
         v->source = CDateTime::sourceDatabase;
         v->fieldName = field;
         return v;
     },
     SourceDateTime},
    {"a price calculation's first input",
     [](const QString& field) {
         auto v = std::make_unique<CPriceCalculation>();
         v->sourceKind[0] = CPriceCalculation::sourceDatabase;
         v->sourceName[0] = field;
         return v;
     },
     SourcePriceCalculation},
    {"a price calculation's second input",
     [](const QString& field) {
         auto v = std::make_unique<CPriceCalculation>();
         v->sourceKind[1] = CPriceCalculation::sourceDatabase;
         v->sourceName[1] = field;
         return v;
     },
     SourcePriceCalculation},
    {"a combination's input",
     [](const QString& field) -> std::unique_ptr<CVariable> {
         return std::make_unique<FieldCombination>(field);
     },
     SourceCombination},
};

class PrintCheckTest : public LinkedDocumentTest
{
protected:
    // An element named name reading source from what.
    void addReader(const QString& name, int source, const QString& what)
    {
        auto e = std::make_unique<CTestText>();
        e->Name = name;
        e->DataSource = source;
        e->SourceName = what;
        theElementList.Append(std::move(e));
    }

    QString missing()
    {
        return MissingDatabaseFields(theDatabaseLink, theElementList, theVariableList,
                                     theDataNodeMap);
    }
};

} // namespace

// A field the data lacks is named, with the variable that reads it, for every
// kind of variable that reads fields; the field the data has passes.
TEST_F(PrintCheckTest, AVariablesFieldIsCheckedLikeAnElements)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        for (const char* field : {"Weight", "Code"}) {
            theElementList.DeleteAll();
            theVariableList.DeleteAll();
            std::unique_ptr<CVariable> v = c.make(QString::fromLatin1(field));
            v->Name = QStringLiteral("Reader");
            theVariableList.Add(std::move(v));
            addReader(QStringLiteral("Shown"), c.source, QStringLiteral("Reader"));
            ASSERT_TRUE(theDataNodeMap.Rebuild());
            const QString text = missing();
            if (QLatin1String(field) == QLatin1String("Code")) {
                EXPECT_TRUE(text.isEmpty()) << text.toStdString();
                continue;
            }
            EXPECT_TRUE(text.contains(QStringLiteral("\"Weight\" (used by Reader)")))
                << text.toStdString();
        }
    }
    // An element's field, the same way.
    theElementList.DeleteAll();
    theVariableList.DeleteAll();
    addReader(QStringLiteral("Shown"), SourceDatabase, QStringLiteral("Weight"));
    ASSERT_TRUE(theDataNodeMap.Rebuild());
    EXPECT_TRUE(missing().contains(QStringLiteral("\"Weight\" (used by Shown)")))
        << missing().toStdString();
}
