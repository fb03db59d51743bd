// The GS1 data variable: the application-identifier table, the barcode data
// string, the readable text and the generated script (compiled and run), the
// record against an independent writer's bytes, the print-run hooks, and a
// GS1 Data Matrix fed from the variable as zxing-cpp reads it.
#include "../barcode/test_symbology.h"
#include "script_test_support.h"

#include "variables/gs1_ai.h"
#include "variables/script_store.h"
#include "variables/ucc_ean_data.h"
#include "variables/variable_classes.h"
#include "variables/variable_graph.h"

#include "barcode/matrix/data_matrix.h"
#include "barcode/matrix/gs1_split.h"
#include "barcode/matrix/matrix_classes.h"
#include "model/data_node.h"
#include "model/element.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "model/preference_service.h"
#include "platform/codepage.h"
#include "support/barcode_check.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

// One row of the brace lists that partsOf turns into parts. The fields are filled by position, so
// a test that needs a late one writes out all those before it: {310, "001234", 0, nullptr, "", "",
// 2} sets places to 2. Adding or moving a field shifts the meaning of the lists below.
struct Part
{
    int ai;
    const char* data;
    // Goes into AddCheckDigit as it stands; with 1 the digit is computed and must not be in the
    // data already.
    int check = 0;
    const char* element = nullptr; // an element part of that name
    const char* prefix = "";
    const char* suffix = "";
    int places = 0;
};

// Builds the parts on the heap and moves each into the array, which owns them from then on.
CUccSubStringArray partsOf(std::initializer_list<Part> list)
{
    CUccSubStringArray parts;
    for (const Part& p : list) {
        auto s = std::make_unique<tagUCCSUBSTRING>();
        s->AI = p.ai;
        // The sample goes into both fields, so a fresh part shows the same text at design time and
        // as its current value until SetSourceValue feeds it.
        s->FixedData = s->CurrentValue = QString::fromLatin1(p.data);
        s->AddCheckDigit = p.check;
        // Without an element name the part keeps its default source kind, which the tests rely on
        // being fixed data.
        if (p.element) {
            s->SourceKind = tagUCCSUBSTRING::kElement;
            s->ElementName = QString::fromLatin1(p.element);
        }
        s->Prefix = QString::fromLatin1(p.prefix);
        s->Suffix = QString::fromLatin1(p.suffix);
        s->DecimalPlaces = p.places;
        parts.Add(std::move(s));
    }
    return parts;
}

// The data dialog as a script: hands back the parts it was given to return,
// or cancels.
class ScriptedDialog : public UccEanDialogs
{
public:
    // Copied out on each accepted run and not moved, so one list can answer several runs.
    CUccSubStringArray give;
    bool accept = true;
    int runs = 0;
    // Starts at -2 because -1 is what callers pass for no limit; a dialog that never ran can be
    // told from one that ran unlimited.
    int onlyAI = -2;
    // Starts at -1, since 0 is a real answer: a new variable opens the dialog with no parts.
    int partsShown = -1;
    // Notes what it was called with before it touches the parts, so the count seen is the
    // caller's, also when the run is then cancelled.
    bool RunDataDialog(QWidget*, CUccSubStringArray& parts, int ai, const CElementList&) override
    {
        ++runs;
        onlyAI = ai;
        partsShown = parts.GetSize();
        if (!accept) {
            // A cancelled run deliberately ruins the array it was handed. A variable that passed
            // its own parts instead of a copy would lose them, which the EditSource test would
            // see.
            parts.RemoveAll();
            return false;
        }
        parts = give;
        return true;
    }
};

// Runs a data variable with the dialog and the script environment replaced by members of the
// fixture. The variable, element, data node and script lists reach the code under test through
// globals and the variable graph, so SetUp and TearDown must leave nothing behind for the next
// test.
class GS1DataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterVariableClasses();
        // Pins the code page, so text conversion does not depend on the machine that runs the
        // tests.
        platform::CodePage::setName(QStringLiteral("windows-1252"));
        theScriptStore.RemoveAll();
        macro_script_services::setEnvironment(&env);
        gs1_data_services::setDialogs(&dialog);
        // Binds the graph to the global node map and element list but to this fixture's own
        // variable list.
        InstallVariableGraph({theDataNodeMap, theElementList, variables});
        theFileVersion = 609;
    }
    void TearDown() override
    {
        // The nodes go before the variables they were added for, and the graph is taken down when
        // all three lists are empty.
        theDataNodeMap.RemoveAll();
        variables.DeleteAll();
        theElementList.DeleteAll();
        RemoveVariableGraph();
        // The dialog and the environment are members of the fixture, so the global pointers to
        // them are cleared before it is destroyed. The script store is emptied last, since
        // deleting a variable still takes its script out of it.
        gs1_data_services::setDialogs(nullptr);
        macro_script_services::setEnvironment(nullptr);
        theScriptStore.RemoveAll();
    }

    // A variable of the list made through its data dialog with these parts.
    CUccEanData* make(CUccSubStringArray parts, int onlyAI = -1)
    {
        // The list owns the new variable. The pointer handed back is good until the list deletes
        // it, so loops that call DeleteAll must make a new one each round.
        auto* v = dynamic_cast<CUccEanData*>(
            variables.CreateVariable(CVariable::kindUccEanData, QStringLiteral("Code")));
        if (!v)
            return nullptr;
        dialog.give = parts;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a pointer.
        EXPECT_TRUE(v->NewSource(nullptr, onlyAI, theElementList));
        return v;
    }

    // What the variable's script returns with every element part fed its
    // sample, as a print run would.
    static QString runScript(CUccEanData& v)
    {
        // Feeds each element part its own sample under kind 10, the kind SourceKinds reports. The
        // script result can then be compared with GetBarcodeData, which is built from the same
        // samples. Fixed parts are literals in the script and need no input.
        for (int i = 0; i < v.Parts().GetSize(); ++i) {
            const tagUCCSUBSTRING& p = *v.Parts().GetAt(i);
            if (p.SourceKind == tagUCCSUBSTRING::kElement)
                v.SetSourceValue(p.FixedData, 10, p.ElementName, 0);
        }
        v.Script().Run();
        return v.Script().GetResult();
    }

    ScriptEnvironment env = script_test::pinned();
    ScriptedDialog dialog;
    CVariableList variables;
};

QByteArray fixture(const char* name)
{
    return testing_support::readFixture(QStringLiteral("gs1/") + QLatin1String(name));
}

// Takes the bytes by value because QBuffer wants an array it may change.
void read(platform::Serializable& object, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    platform::Archive ar(&buffer, platform::Archive::Load);
    object.Serialize(ar);
    // The object must use up the whole record; bytes left over mean that reader and record
    // disagree on the layout. A refused record throws in Serialize and never gets here.
    EXPECT_TRUE(ar.atEnd());
}

QByteArray write(platform::Serializable& object)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    platform::Archive ar(&buffer, platform::Archive::Store);
    object.Serialize(ar);
    // Flushed before the bytes are returned, or what the archive still holds back would be missing
    // from the result.
    ar.Flush();
    return bytes;
}

// --- the table ------------------------------------------------------------

// The element strings of predefined length of the GS1 General
// Specifications: the first two digits of the AI and the length of AI and
// data together.
const std::map<int, int> kPredefinedLengths = {
    {0, 20},  {1, 16},  {2, 16},  {3, 16},  {4, 18},  {11, 8},  {12, 8}, {13, 8},
    {14, 8},  {15, 8},  {16, 8},  {17, 8},  {18, 8},  {19, 8},  {20, 4}, {31, 10},
    {32, 10}, {33, 10}, {34, 10}, {35, 10}, {36, 10}, {41, 16},
};

// Gives the AI as it stands in a symbol: row 1 becomes 01, row 8003 stays 8003, and row 310
// becomes 3100. The added 0 stands for any number of places, as the lengths looked up with it do
// not depend on the last digit here.
QByteArray aiDigits(const tagAIDEF& row)
{
    // A decimal-point AI is four digits with its places.
    return QByteArray(row.DecimalPoint ? QByteArray::number(row.AI) + '0'
                                       : QString::asprintf("%02d", row.AI).toLatin1());
}

TEST(GS1AITable, RowsInOrderWithTheirFlags)
{
    // Must hold before the rows are indexed, since the checks go up to row 130. The fixed row
    // numbers also guard the order, which the chooser shows and its tests use.
    ASSERT_EQ(theAIDefCount, 131);
    EXPECT_EQ(theAIDefTable[0].AI, 0);
    EXPECT_EQ(theAIDefTable[19].AI, 30);
    EXPECT_EQ(theAIDefTable[73].AI, 37);
    EXPECT_EQ(theAIDefTable[130].AI, 99);
    // Compares neighbours, so it finds a row entered twice in succession, not one repeated further
    // away.
    for (int i = 1; i < theAIDefCount; ++i)
        EXPECT_NE(theAIDefTable[i].AI, theAIDefTable[i - 1].AI);

    const tagAIDEF* sscc = FindAIDef(0);
    ASSERT_TRUE(sscc);
    EXPECT_STREQ(sscc->Description, "Serial Shipping Container Code (SSCC)");
    EXPECT_STREQ(sscc->ShortName, "SSCC");
    EXPECT_EQ(sscc->DataLength, 18);
    const tagAIDEF* weight = FindAIDef(310);
    ASSERT_TRUE(weight);
    EXPECT_EQ(std::tuple(weight->FixedLength, weight->DecimalPoint, weight->DefaultDecimals,
                         weight->CheckDigit),
              std::tuple(1, 1, 3, 0));
    const tagAIDEF* amount = FindAIDef(391);
    EXPECT_EQ(std::tuple(amount->FixedLength, amount->DecimalPoint, amount->DefaultDecimals),
              std::tuple(0, 1, 2));
    EXPECT_STREQ(FindAIDef(8101)->Description, "GS1-128 Coupon Extended Code");
    EXPECT_STREQ(FindAIDef(7035)->ShortName, "Approval Number of Processor");
    // An AI without a row gives a null pointer, not a nearest row. The data strings below use 5
    // again as an AI the table does not know.
    EXPECT_EQ(FindAIDef(5), nullptr);
    EXPECT_EQ(FindAIDef(-1), nullptr);
}

// Parses the readable format of each row and holds the sample, the length fields and the
// splitter's limits against it, so the row cannot contradict the text shown to the user.
TEST(GS1AITable, SamplesHaveTheFormatOfTheirRow)
{
    // Reads "1..20 alphanumeric characters" as 1, 20 and the kind, and "14 numeric digits" as 14
    // with an empty second group. The empty group is what marks a fixed length below.
    static const QRegularExpression format(
        QStringLiteral("^(\\d+)(?:\\.\\.(\\d+))? (numeric digits|alphanumeric characters)"));
    for (int i = 0; i < theAIDefCount; ++i) {
        const tagAIDEF& row = theAIDefTable[i];
        const QRegularExpressionMatch m = format.match(QLatin1String(row.Format));
        ASSERT_TRUE(m.hasMatch()) << row.AI << " " << row.Format;
        const int low = m.captured(1).toInt();
        // A single length is both limits, so a sample for 14 digits must have exactly 14.
        const int high = m.captured(2).isEmpty() ? low : m.captured(2).toInt();
        const QByteArray sample(row.Sample);
        EXPECT_GE(sample.size(), low) << row.AI;
        EXPECT_LE(sample.size(), high) << row.AI;
        if (m.captured(3).startsWith(QLatin1String("numeric"))) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+$"))
                            .match(QLatin1String(row.Sample))
                            .hasMatch())
                << row.AI;
        }
        // A fixed-length row carries one length, the one of its format.
        EXPECT_EQ(row.FixedLength != 0, m.captured(2).isEmpty()) << row.AI;
        // Rows of varying length carry 0, so DataLength means something only together with
        // FixedLength.
        EXPECT_EQ(row.DataLength, row.FixedLength ? low : 0) << row.AI;
        // What the row offers, the symbols take: its lengths lie within the splitter's, and
        // digits only there are digits only here.
        const gs1::DataFormat f = gs1::FormatOf(aiDigits(row));
        // The splitter may accept more than the row offers but not less; otherwise data that fits
        // the row would be refused when the symbol is made.
        EXPECT_LE(f.minLength, low) << row.AI;
        EXPECT_GE(f.maxLength, high) << row.AI;
        // Checked in one direction: the table may ask for digits where the splitter takes other
        // characters too.
        if (f.numeric) {
            EXPECT_TRUE(m.captured(3).startsWith(QLatin1String("numeric"))) << row.AI;
        }
    }
}

// Ties three sources together: the row, the standard's lengths by the first two digits, and the
// splitter. A row that disagrees would make the data string omit a separator a reader needs, or
// set one where none belongs.
TEST(GS1AITable, FixedLengthsAgreeWithTheGS1PredefinedLengthsAndTheSplitter)
{
    for (int i = 0; i < theAIDefCount; ++i) {
        const tagAIDEF& row = theAIDefTable[i];
        const QByteArray ai = aiDigits(row);
        const auto predefined = kPredefinedLengths.find(ai.left(2).toInt());
        if (predefined != kPredefinedLengths.end()) {
            EXPECT_TRUE(row.FixedLength) << row.AI;
            // The map counts the AI as well, so its digits come off: 01 gives 16 - 2 = 14, and
            // 3100 gives 10 - 4 = 6.
            EXPECT_EQ(row.DataLength, predefined->second - ai.size()) << row.AI;
            EXPECT_EQ(gs1::PredefinedDataLength(ai), row.DataLength) << row.AI;
            EXPECT_FALSE(row.Fnc1After) << row.AI;
        } else {
            // A fixed length in the row is not enough to leave the separator out. AI 402 has 17
            // digits in the data strings below and is still followed by %1, because 40 is not
            // among the predefined prefixes.
            EXPECT_EQ(gs1::PredefinedDataLength(ai), -1) << row.AI;
            // Readers know no length for it: only a separator ends its data.
            EXPECT_TRUE(NeedsSeparatorAfter(&row)) << row.AI;
        }
    }
}

// --- the texts and the script -----------------------------------------------

TEST_F(GS1DataTest, WorkedExampleTextsAndScript)
{
    // The check digit weighs the digits 3, 1, 3 and so on from the right. For 1234567890123 the
    // sum is 109, and 1 brings it to 110, so the GTIN ends in 1.
    CUccEanData* v =
        make(partsOf({{1, "1234567890123", 1}, {10, "ABC123", 0, "BATCH", "L"}, {17, "051024"}}));
    ASSERT_TRUE(v);
    // Here %1 stands for the separator. It follows the batch, whose length varies, but neither the
    // 14 digits of 01 nor the last part. The readable text has brackets round the AIs and no
    // separators.
    EXPECT_EQ(v->GetBarcodeData(), QStringLiteral("011234567890123110LABC123%117051024"));
    EXPECT_EQ(v->GetReadableText(), QStringLiteral("(01)12345678901231(10)LABC123(17)051024"));
    // The script computes the check digit when it runs, so CSUM$ gets the data alone. The element
    // appears as the input BATCH$, with its prefix L as a literal before it.
    EXPECT_EQ(v->BuildScript(),
              QStringLiteral("return \"01\" + \"1234567890123\" + CSUM$(1,\"1234567890123\") + "
                             "\"10\" + \"L\" + BATCH$ + \"%1\" + \"17\" + \"051024\""));
    // The store holds the script under the variable's own name, and it must be the text
    // BuildScript gives now.
    EXPECT_EQ(theScriptStore.Text(QStringLiteral("GS1_1")), v->BuildScript());
    EXPECT_EQ(v->GetName(), QStringLiteral("GS1_1"));
    EXPECT_TRUE(v->GetErrors().isEmpty()) << v->GetErrors().toStdString();
    EXPECT_EQ(runScript(*v), v->GetBarcodeData());
    // The element part is the script's one input, bound to the element.
    EXPECT_EQ(v->InputNames(), QStringList{QStringLiteral("BATCH")});
    EXPECT_EQ(v->SourceKinds(), QVector<qint32>{10});
}

TEST_F(GS1DataTest, DataStringsAndTheScriptsThatReturnThem)
{
    // Each case is checked twice: the texts built directly, and the result of running the script.
    // The two are separate paths to the same string and must not drift apart.
    struct Case
    {
        const char* what;
        CUccSubStringArray parts;
        const char* data;
        const char* readable;
    };
    // For AI 253 the digit comes after the first 12 digits and for 8003 after the first 13, before
    // any serial: 123456789012ABC becomes 1234567890128ABC. Shorter data is summed as it is, so
    // 1234 gives 12348. Prefix and element count together: 01 and 23456789012 make 0123456789012
    // with the digit 8. A letter among the digits, as in X1234567890123, leaves the digit out
    // without an error. Places become the fourth AI digit: 310 with 2 is 3102, and 391 with 0 is
    // 3910.
    const Case cases[] = {
        {"variable then variable", partsOf({{10, "A1"}, {21, "S9"}}), "10A1%121S9", "(10)A1(21)S9"},
        {"fixed then variable", partsOf({{1, "01234567812342"}, {10, "A1"}}),
         "010123456781234210A1", "(01)01234567812342(10)A1"},
        {"FNC1 after a fixed length", partsOf({{402, "12345678901234560"}, {17, "051024"}}),
         "40212345678901234560%117051024", "(402)12345678901234560(17)051024"},
        {"no separator after the last", partsOf({{21, "S9"}}), "21S9", "(21)S9"},
        {"SSCC with check digit", partsOf({{0, "12345678901234567", 1}}), "00123456789012345675",
         "(00)123456789012345675"},
        {"decimal places", partsOf({{310, "001234", 0, nullptr, "", "", 2}, {391, "978125"}}),
         "3102001234391097812"
         "5",
         "(3102)001234(3910)978125"},
        {"percent sign", partsOf({{10, "50%"}}), "1050%%", "(10)50%"},
        {"document type: digit after 12", partsOf({{253, "123456789012ABC", 1}}),
         "2531234567890128ABC", "(253)1234567890128ABC"},
        {"returnable asset: digit after 13", partsOf({{8003, "0123456789012ABC", 1}}),
         "800301234567890128ABC", "(8003)01234567890128ABC"},
        {"short document type", partsOf({{253, "1234", 1}}), "25312348", "(253)12348"},
        {"letter in the prefix", partsOf({{1, "1234567890123", 1, "GTIN", "X"}}),
         "01X1234567890123", "(01)X1234567890123"},
        {"element with check digit",
         partsOf({{1, "23456789012", 1, "ITEM", "01"}, {10, "L7", 0, "LOT", "", "-X"}}),
         "0101234567890128"
         "10L7-X",
         "(01)01234567890128(10)L7-X"},
        {"element document type", partsOf({{253, "9012ABC", 1, "DOC", "12345678"}}),
         "2531234567890128ABC", "(253)1234567890128ABC"},
        {"AI not in the table", partsOf({{5, "X1"}, {10, "A"}}), "05X1%110A", "(05)X1(10)A"},
    };
    for (const Case& c : cases) {
        // Variables and scripts are cleared together so that each case starts from the same state
        // and no earlier script is found under its name.
        variables.DeleteAll();
        theScriptStore.RemoveAll();
        CUccEanData* v = make(c.parts);
        ASSERT_TRUE(v) << c.what;
        EXPECT_EQ(v->GetBarcodeData(), QLatin1String(c.data)) << c.what;
        EXPECT_EQ(v->GetReadableText(), QLatin1String(c.readable)) << c.what;
        EXPECT_TRUE(v->GetErrors().isEmpty()) << c.what << ": " << v->GetErrors().toStdString();
        // The failure message prints the script, since the wrong result alone does not tell which
        // piece went wrong.
        EXPECT_EQ(runScript(*v), QLatin1String(c.data))
            << c.what << ": " << v->BuildScript().toStdString();
    }
}

TEST_F(GS1DataTest, ElementPiecesOfTheScript)
{
    // Empty prefixes and suffixes leave no "" in the script. With a check digit the element is
    // named twice, once for its data and once inside CSUM$, and remains a single part.
    const struct
    {
        Part part;
        const char* script;
    } cases[] = {
        {{10, "A", 0, "NAME"}, "return \"10\" + NAME$"},
        {{10, "A", 0, "NAME", "", "S"}, "return \"10\" + NAME$ + \"S\""},
        {{10, "A", 0, "NAME", "P", "S"}, "return \"10\" + \"P\" + NAME$ + \"S\""},
        {{0, "1", 1, "NAME"}, "return \"00\" + NAME$ + CSUM$(1,NAME$)"},
    };
    for (const auto& c : cases) {
        variables.DeleteAll();
        theScriptStore.RemoveAll();
        CUccEanData* v = make(partsOf({c.part}));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->BuildScript(), QLatin1String(c.script));
    }
}

TEST_F(GS1DataTest, LiteralsAreEscapedSoTheScriptReturnsThemUnchanged)
{
    // The first literal would close its string early if its quotes were not escaped, and X$ would
    // turn into a variable. The input list then shows a second name, so the test catches this even
    // where the script still compiles.
    CUccEanData* v = make(partsOf({{10, "A\"+X$+\""}, {21, "B\\C", 0, "E", "\"", "%"}}));
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->GetErrors().isEmpty()) << v->BuildScript().toStdString();
    // The only input is the element part's.
    EXPECT_EQ(v->InputNames(), QStringList{QStringLiteral("E")});
    // Quotes and the backslash pass through as they are; the percent sign of the suffix is
    // doubled, because a single one starts a control sequence such as %1.
    EXPECT_EQ(v->GetBarcodeData(), QStringLiteral("10A\"+X$+\"%121\"B\\C%%"));
    EXPECT_EQ(runScript(*v), v->GetBarcodeData());
}

// --- naming, the store and the print run --------------------------------------

TEST_F(GS1DataTest, NewSourceTakesTheFirstFreeNameAndCancelChangesNothing)
{
    // These two names are taken by scripts that belong to no variable. The new name must avoid
    // them too, so the first free number is 3, and the texts already stored stay as they were.
    theScriptStore.SetAt(QStringLiteral("GS1_1"), QStringLiteral("return \"1\""));
    theScriptStore.SetAt(QStringLiteral("GS1_2"), QStringLiteral("return \"2\""));
    CUccEanData* v = make(partsOf({{21, "S1"}}), 1);
    ASSERT_TRUE(v);
    EXPECT_EQ(dialog.onlyAI, 1);
    EXPECT_EQ(dialog.partsShown, 0);
    EXPECT_EQ(v->GetName(), QStringLiteral("GS1_3"));
    EXPECT_EQ(theScriptStore.Text(QStringLiteral("GS1_2")), QStringLiteral("return \"2\""));
    // The list finds the variable by its script name and without regard to case.
    EXPECT_EQ(variables.Find(CVariable::kindUccEanData, QStringLiteral("gs1_3")), v);

    dialog.accept = false;
    // Made outside the list, so the cancelled run can be looked at on the variable itself: no name
    // is taken and no script is stored.
    CUccEanData fresh;
    EXPECT_FALSE(fresh.NewSource(nullptr, -1, theElementList));
    EXPECT_TRUE(fresh.GetName().isEmpty());
    // Without parts the script still returns a text.
    EXPECT_EQ(fresh.BuildScript(), QStringLiteral("return \"\""));
    // The two scripts set above and GS1_3; neither the cancelled run nor BuildScript has added
    // one.
    EXPECT_EQ(theScriptStore.GetCount(), 3);

    // The variable takes its script name away with it.
    variables.Delete(v);
    // Checked by name, so that removing a variable takes its own script and leaves those beside
    // it.
    EXPECT_FALSE(theScriptStore.Contains(QStringLiteral("GS1_3")));
    EXPECT_TRUE(theScriptStore.Contains(QStringLiteral("GS1_2")));
}

TEST_F(GS1DataTest, EditSourceWorksOnACopyAndKeepsTheName)
{
    CUccEanData* v = make(partsOf({{21, "S1"}}));
    ASSERT_TRUE(v);
    theDataNodeMap.AddVariable(v, true);

    // The scripted dialog empties the array it gets when it is cancelled. The unchanged data
    // string therefore shows that the variable handed out a copy.
    dialog.accept = false;
    EXPECT_FALSE(v->EditSource(nullptr, -1, theElementList, theDataNodeMap));
    EXPECT_EQ(dialog.partsShown, 1);
    EXPECT_EQ(v->GetBarcodeData(), QStringLiteral("21S1"));

    dialog.accept = true;
    dialog.give = partsOf({{10, "A", 0, "LOT"}, {21, "S2"}});
    ASSERT_TRUE(v->EditSource(nullptr, 21, theElementList, theDataNodeMap));
    EXPECT_EQ(dialog.onlyAI, 21);
    // Anything bound to the variable knows it by this name, so an edit replaces the script under
    // the old name instead of taking a free one.
    EXPECT_EQ(v->GetName(), QStringLiteral("GS1_1"));
    EXPECT_EQ(theScriptStore.Text(QStringLiteral("GS1_1")),
              QStringLiteral("return \"10\" + LOT$ + \"%1\" + \"21\" + \"S2\""));
    // The inputs follow the new parts: the edit brought in an element part, and the node must
    // still be there afterwards.
    EXPECT_EQ(v->InputNames(), QStringList{QStringLiteral("LOT")});
    ASSERT_TRUE(theDataNodeMap.FindNode(v));
}

TEST_F(GS1DataTest, SourceValuesFeedTheirPartsUntilThePrintRunEnds)
{
    // The element is written Lot here and fed as LOT below, as element names match without regard
    // to case.
    CUccSubStringArray parts =
        partsOf({{10, "ABC", 0, "Lot", "L"}, {21, "S1", 0, "SERIAL"}, {90, "F"}});
    // Switched back to fixed data, a part keeps the element's name.
    parts.GetAt(2)->ElementName = QStringLiteral("LOT");
    CUccEanData* v = make(parts);
    ASSERT_TRUE(v);
    // The third part carries the name LOT as well but is fixed data, so it must keep F while the
    // first one changes to 77.
    v->SetSourceValue(QStringLiteral("77"), 10, QStringLiteral("LOT"), 0);
    EXPECT_EQ(v->GetReadableText(), QStringLiteral("(10)L77(21)S1(90)F"));
    // GetValue is the barcode form of the current values: prefix, fed text and separators, where
    // GetBarcodeData stays with the samples.
    EXPECT_EQ(v->GetValue(), QStringLiteral("10L77%121%190F"));
    // A name no part uses changes no part.
    v->SetSourceValue(QStringLiteral("99"), 10, QStringLiteral("OTHER"), 0);
    EXPECT_EQ(v->GetReadableText(), QStringLiteral("(10)L77(21)S1(90)F"));
    v->SetSourceValue(QStringLiteral("S5"), 10, QStringLiteral("serial"), 0);
    EXPECT_EQ(v->GetValue(), QStringLiteral("10L77%121S5%190F"));
    // The design-time data string never changes.
    EXPECT_EQ(v->GetBarcodeData(), QStringLiteral("10LABC%121S1%190F"));

    // Drops the fed values and brings the samples back, so the next run does not start with the
    // last record's data.
    v->EndPrinting();
    EXPECT_EQ(v->GetReadableText(), QStringLiteral("(10)LABC(21)S1(90)F"));
}

// --- the record ----------------------------------------------------------------

TEST_F(GS1DataTest, RecordOfAnIndependentWriterReadsAndWritesBackUnchanged)
{
    // The expected bytes do not come from this code's own writer, so a mistake made alike in
    // reading and writing cannot hide.
    CUccEanData v;
    read(v, fixture("gs1_three_parts.bin"));
    // The record carries two names: Name is the label's own, and GetName is the script's name in
    // the store.
    EXPECT_EQ(v.Name, QStringLiteral("Price_Code"));
    EXPECT_EQ(v.GetName(), QStringLiteral("GS1_1"));
    ASSERT_EQ(v.Parts().GetSize(), 3);
    const tagUCCSUBSTRING& lot = *v.Parts().GetAt(1);
    EXPECT_EQ(std::tuple(lot.AI, lot.SourceKind, lot.ElementName, lot.Prompt, lot.FixedData,
                         lot.CurrentValue, lot.Prefix, lot.Suffix),
              std::tuple(10, 10, QStringLiteral("BATCH"), QStringLiteral("Batch number?"),
                         QStringLiteral("ABC123"), QStringLiteral("ABC123"), QStringLiteral("L"),
                         QString()));
    EXPECT_EQ(v.Parts().GetAt(0)->AddCheckDigit, 1);
    EXPECT_EQ(v.Parts().GetAt(2)->DecimalPlaces, 2);
    // The places go into the AI and not into the data: 310 with 2 places and 001250 gives
    // 3102001250.
    EXPECT_EQ(v.GetBarcodeData(), QStringLiteral("011234567890123110LABC123%13102001250"));
    // Reading alone must put the script into the store; no dialog has run and nothing else has
    // stored it.
    EXPECT_EQ(v.BuildScript(), theScriptStore.Text(QStringLiteral("GS1_1")));
    EXPECT_EQ(write(v), fixture("gs1_three_parts.bin"));

    // Through the variable list, as a label holds it.
    CUccEanData placesClamped;
    // Empties the store so that the script of the first record is not there when the second is
    // read.
    theScriptStore.RemoveAll();
    read(placesClamped, fixture("gs1_places_9.bin"));
    // The number of places is held to 6 on reading, so it stays a single digit at the end of the
    // AI.
    EXPECT_EQ(placesClamped.Parts().GetAt(0)->DecimalPlaces, 6);
}

TEST_F(GS1DataTest, TheVariableListStoresAndReadsItAsItsClass)
{
    CUccEanData* v = make(partsOf({{10, "A1", 0, "LOT", "L"}, {21, "S9"}}));
    ASSERT_TRUE(v);
    const QByteArray bytes = write(variables);
    // The archive writes the class name, from which the list knows what to create on reading;
    // RegisterVariableClasses must have run before that.
    EXPECT_TRUE(bytes.contains("CUccEanData"));
    // Also removes the script, so the text found in the store further down can come from nowhere
    // but the reading.
    variables.DeleteAll();
    EXPECT_FALSE(theScriptStore.Contains(QStringLiteral("GS1_1")));

    CVariableList list;
    read(list, bytes);
    ASSERT_EQ(list.GetCount(), 1);
    // The cast fails if the list made some other variable class from the record.
    auto* back = dynamic_cast<CUccEanData*>(list.GetAt(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKind(), 16);
    EXPECT_EQ(back->GetName(), QStringLiteral("GS1_1"));
    EXPECT_EQ(back->GetBarcodeData(), QStringLiteral("10LA1%121S9"));
    EXPECT_EQ(theScriptStore.Text(QStringLiteral("GS1_1")), back->BuildScript());
    EXPECT_EQ(back->SourceKinds(), QVector<qint32>{10});
}

TEST_F(GS1DataTest, DamagedRecordsAreRefused)
{
    // A count above the limit, a count below zero and a record that ends too early must each end
    // in an ArchiveError, not in a crash or a short list.
    for (const char* name :
         {"gs1_count_too_large.bin", "gs1_count_negative.bin", "gs1_truncated.bin"}) {
        theScriptStore.RemoveAll();
        CUccEanData v;
        EXPECT_THROW(read(v, fixture(name)), platform::ArchiveError) << name;
        // The exception must not leave half-read parts behind, as the object lives on after it.
        EXPECT_TRUE(v.Parts().IsEmpty()) << name;
    }
}

// --- the design view's service and the symbol -------------------------------------

class GS1SymbolTest : public GS1DataTest
{
protected:
    // The base goes first, since the symbol classes and preferences add to its set-up; TearDown
    // undoes them in the opposite order.
    void SetUp() override
    {
        GS1DataTest::SetUp();
        RegisterMatrixElementClasses();
        services::setPreferences(&prefs);
    }
    void TearDown() override
    {
        services::setPreferences(nullptr);
        GS1DataTest::TearDown();
    }
    CGS1DMatrix* addSymbol()
    {
        // Made through the factory by class name, as when a label is loaded, so the matrix classes
        // must be registered first.
        std::unique_ptr<CElement> e = ElementFactory::create("CGS1DMatrix");
        auto* symbol = dynamic_cast<CGS1DMatrix*>(e.get());
        if (!symbol)
            return nullptr;
        symbol->Name = QStringLiteral("GS1_DataMatrix1");
        // The list takes over the element, and the plain pointer fetched before the move stays
        // good until TearDown empties the list.
        theElementList.Append(std::move(e));
        return symbol;
    }

    FakeBarcodePrinter printer;
    // Declared after the printer it points to, so it is destroyed before it.
    PrinterScope scope{&printer};
    PreferenceService prefs;
};

TEST_F(GS1SymbolTest, NewSourceFeedsTheSymbolWhichReadsAsItsData)
{
    auto lot = std::make_unique<CElement>();
    lot->Name = QStringLiteral("BATCH");
    // An element fed from the keyboard, so it has a source that can supply the part during a print
    // run.
    lot->DataSource = SourceKeyboard;
    theElementList.Append(std::move(lot));
    CGS1DMatrix* symbol = addSymbol();
    ASSERT_TRUE(symbol);
    // Two parts with AI 10 put a separator between equal AIs, and 50% checks that the doubled
    // percent sign reaches the symbol as one.
    dialog.give = partsOf(
        {{1, "1234567890123", 1}, {10, "ABC123", 0, "BATCH", "L"}, {10, "50%"}, {17, "051024"}});
    ASSERT_TRUE(NewGS1Source(nullptr, *symbol, -1, {theDataNodeMap, theElementList, variables}));

    auto* v = dynamic_cast<CUccEanData*>(
        variables.Find(CVariable::kindUccEanData, QStringLiteral("GS1_1")));
    ASSERT_TRUE(v);
    // The variable takes the symbol's name as its own, while the symbol refers to it by the script
    // name through SourceName.
    EXPECT_EQ(v->Name, QStringLiteral("GS1_DataMatrix1"));
    EXPECT_EQ(symbol->DataSource, int(SourceGS1Data));
    EXPECT_EQ(symbol->SourceName, QStringLiteral("GS1_1"));
    // The symbol is drawn from Sample until a run supplies data, so it needs the finished data
    // string and not the readable text.
    EXPECT_EQ(symbol->Sample, v->GetBarcodeData());
    ASSERT_TRUE(theDataNodeMap.FindNode(v));

    const auto read = barcode_check::DecodeElement(*symbol, ZXing::BarcodeFormat::DataMatrix);
    // The identifier for a Data Matrix with FNC1 in front; a plain Data Matrix holding the same
    // text would report another.
    EXPECT_EQ(read.symbologyId, "]d2");
    // Each %1 is read back as the byte 1D and %% as one percent sign, with nothing after the last
    // part. The literals are split after each 1D because a hex escape would swallow the digits
    // that follow.
    EXPECT_EQ(read.bytes, QByteArray("0112345678901231"
                                     "10LABC123\x1D"
                                     "1050%\x1D"
                                     "17051024"));

    // Cancelled: no variable is left, and the symbol keeps its source.
    dialog.accept = false;
    CGS1DMatrix* second = addSymbol();
    ASSERT_TRUE(second);
    EXPECT_FALSE(NewGS1Source(nullptr, *second, 1, {theDataNodeMap, theElementList, variables}));
    // A variable is needed to run the dialog, so the cancelled call has to take its new one away
    // again; the one left belongs to the first symbol.
    EXPECT_EQ(variables.GetCount(), 1);
    EXPECT_EQ(second->DataSource, int(SourceFixed));
}

} // namespace
