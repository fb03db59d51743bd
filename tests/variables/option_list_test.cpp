/*
 * Checks how an option list reads records of file versions 249 and 250, stores them, rejects a
 * damaged one and writes its template text. The helpers pass records through in-memory buffers,
 * and load sets the global theFileVersion before Serialize runs, because the fields in a record
 * depend on the version. The list read from version 249 is completed by hand and must then store
 * the same bytes as the version 250 fixture.
 */
#include "support/test_support.h"

#include "model/data_node.h"
#include "model/globals.h"
#include "model/template_writer.h"
#include "variables/option_list.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using testing_support::fixture;

namespace {

QByteArray readFixture(const QString& name)
{
    return testing_support::readFixture(QStringLiteral("optlist/") + name);
}

std::unique_ptr<COptionList> load(const QByteArray& bytes, int version)
{
    theFileVersion = version;
    auto v = std::make_unique<COptionList>();
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    platform::Archive ar(&b, platform::Archive::Load);
    v->Serialize(ar);
    theFileVersion = 609;
    return v;
}

QByteArray store(COptionList& v)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    platform::Archive ar(&b, platform::Archive::Store);
    v.Serialize(ar);
    // The archive still exists when bytes is returned, so anything it buffers has to be pushed out
    // first.
    ar.Flush();
    return bytes;
}

COptionList fixedList(const QStringList& options, const QStringList& data)
{
    COptionList v;
    v.Options = options;
    v.Data = data;
    // The flag follows from the two lists: equal lists give 0, and a list with its own data texts,
    // as in the template check, gives 1.
    v.SeparateData = options != data ? 1 : 0;
    return v;
}

} // namespace

TEST(OptionList, RecordByVersionAndTemplate)
{
    const auto old = load(readFixture(QStringLiteral("v249.bin")), 249);
    EXPECT_EQ(old->Name, QStringLiteral("Size"));
    EXPECT_EQ(old->EntryIndex, 4);
    EXPECT_EQ(old->Options, (QStringList{QStringLiteral("Small"), QStringLiteral("Large")}));
    EXPECT_EQ(old->Data, (QStringList{QStringLiteral("S"), QStringLiteral("L")}));
    EXPECT_EQ(old->SeparateData, 1);
    EXPECT_FALSE(old->IsDatabaseList());
    EXPECT_TRUE(old->SelectionField.isEmpty());
    EXPECT_TRUE(old->DataField.isEmpty());

    const QByteArray bytes = readFixture(QStringLiteral("v250.bin"));
    const auto current = load(bytes, 250);
    EXPECT_EQ(current->SelectionField, QStringLiteral("Pick"));
    EXPECT_EQ(current->DataField, QStringLiteral("Print"));
    EXPECT_EQ(store(*current), bytes);
    // Saving writes all six, whatever version the list came from.
    old->SelectionField = QStringLiteral("Pick");
    old->DataField = QStringLiteral("Print");
    EXPECT_EQ(store(*old), bytes);

    // Options and data texts of different counts are a damaged record.
    EXPECT_THROW(load(readFixture(QStringLiteral("uneven.bin")), 250), platform::ArchiveError);

    // The texts contain &, a quote and angle brackets, so the fixture also fixes how WriteTemplate
    // writes these characters.
    COptionList t = fixedList({QStringLiteral("S&M"), QStringLiteral("L\"")},
                              {QStringLiteral("<1>"), QStringLiteral("2")});
    t.Name = QStringLiteral("Size");
    t.Prompt = QStringLiteral("Which size?");
    t.EntryIndex = 4;
    TemplateWriter out;
    t.WriteTemplate(out);
    EXPECT_EQ(out.bytes(), readFixture(QStringLiteral("template.txt")));
}
