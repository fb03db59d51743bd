#include "support/test_support.h"

#include "model/data_node.h"
#include "model/globals.h"
#include "model/template_writer.h"
#include "variables/option_list.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>

#include <gtest/gtest.h>

using testing_support::fixture;

namespace {

QByteArray readFixture(const QString& name)
{
    return testing_support::readFixture(QStringLiteral("optlist/") + name);
}

// A connected link over a table of records (selection, data), with the
// record operations of a database list.
struct FakeRecords
{
    QList<QPair<QString, QString>> rows;
    int current = -1;
    int requeries = 0;
    int closes = 0;
};

class FakeLink : public OptionListLink
{
public:
    explicit FakeLink(FakeRecords* records) : m_records(records) {}
    int LinkType() const override { return 0; }
    bool IsConnected() const override { return true; }
    std::unique_ptr<OptionListLink> Clone() const override
    {
        return std::make_unique<FakeLink>(m_records);
    }
    bool FindRecord(const QString& field, const QString& value) override
    {
        const int n = int(m_records->rows.size());
        // The current record first, then from the top.
        for (int k = 0; k < n; ++k) {
            const int i = m_records->current >= 0 ? (m_records->current + k) % n : k;
            if (cell(i, field).compare(value, Qt::CaseInsensitive) == 0) {
                m_records->current = i;
                return true;
            }
        }
        return false;
    }
    QString GetFieldValue(const QString& field) override
    {
        return m_records->current >= 0 ? cell(m_records->current, field) : QString();
    }
    bool MoveFirst() override
    {
        m_records->current = m_records->rows.isEmpty() ? -1 : 0;
        return m_records->current == 0;
    }
    int Requery() override
    {
        ++m_records->requeries;
        return int(m_records->rows.size());
    }
    void CloseRecordset() override { ++m_records->closes; }
    QStringList FieldValues(const QString& field) override
    {
        QStringList out;
        for (int i = 0; i < m_records->rows.size(); ++i)
            out << cell(i, field);
        return out;
    }

private:
    QString cell(int i, const QString& field) const
    {
        const auto& row = m_records->rows.at(i);
        return field == QStringLiteral("Name") ? row.first : row.second;
    }
    FakeRecords* m_records;
};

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
    ar.Flush();
    return bytes;
}

COptionList fixedList(const QStringList& options, const QStringList& data)
{
    COptionList v;
    v.Options = options;
    v.Data = data;
    v.SeparateData = options != data ? 1 : 0;
    return v;
}

} // namespace

TEST(OptionList, FixedListPicksTheDataOfItsEntry)
{
    COptionList plain = fixedList({QStringLiteral("Small"), QStringLiteral("Large")},
                                  {QStringLiteral("Small"), QStringLiteral("Large")});
    EXPECT_EQ(plain.GetKind(), 11);
    EXPECT_EQ(plain.GetKindName(), QStringLiteral("Option List"));
    plain.SetSourceValue(QStringLiteral("Small"), 1, QString(), 0);
    EXPECT_EQ(plain.GetValue(), QStringLiteral("Small"));

    COptionList v = fixedList({QStringLiteral("Small"), QStringLiteral("Large")},
                              {QStringLiteral("S"), QStringLiteral("L")});
    // A fresh list: no value and no entry for it.
    EXPECT_TRUE(v.GetDisplayText().isEmpty());
    v.SetSourceValue(QStringLiteral("Nothing"), 1, QString(), 0);
    EXPECT_TRUE(v.GetValue().isEmpty());
    v.SetSourceValue(QStringLiteral("Small"), 1, QString(), 0);
    EXPECT_EQ(v.GetValue(), QStringLiteral("S"));
    EXPECT_EQ(v.GetDisplayText(), QStringLiteral("Small"));
    // A text matching nothing (letter case counts) leaves the value.
    v.SetSourceValue(QStringLiteral("small"), 1, QString(), 0);
    EXPECT_EQ(v.GetValue(), QStringLiteral("S"));
    EXPECT_EQ(v.GetDisplayText(), QStringLiteral("Small"));
    // The first data text starts a print run.
    v.BeginPrinting();
    EXPECT_EQ(v.GetValue(), QStringLiteral("S"));
    QList<int> codes;
    QStringList names;
    EXPECT_EQ(v.GetSources(codes, names), 1);
    EXPECT_EQ(codes, QList<int>{1});
    EXPECT_EQ(names, QStringList{QString()});

    // Of two equal options the last one's data wins.
    COptionList twice = fixedList({QStringLiteral("A"), QStringLiteral("A")},
                                  {QStringLiteral("1"), QStringLiteral("2")});
    twice.SetSourceValue(QStringLiteral("A"), 1, QString(), 0);
    EXPECT_EQ(twice.GetValue(), QStringLiteral("2"));

    COptionList empty;
    empty.CurrentValue = QStringLiteral("x");
    empty.BeginPrinting();
    EXPECT_TRUE(empty.GetValue().isEmpty());

    QComboBox combo;
    v.FillCombo(&combo);
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Small"));
}

TEST(OptionList, DatabaseListReadsItsRecords)
{
    FakeRecords records;
    records.rows = {{QStringLiteral("Jones"), QStringLiteral("J-1")},
                    {QStringLiteral("Smith"), QStringLiteral("S-1")},
                    {QStringLiteral("SMITH"), QStringLiteral("S-2")}};
    COptionList v;
    v.Link = std::make_unique<FakeLink>(&records);
    v.SelectionField = QStringLiteral("Name");
    v.DataField = QStringLiteral("Code");
    v.SeparateData = 1;
    ASSERT_TRUE(v.IsDatabaseList());
    EXPECT_EQ(v.GetProgressSteps(), 2);
    QList<int> codes;
    QStringList names;
    v.GetSources(codes, names);
    EXPECT_EQ(codes, QList<int>{2});
    EXPECT_EQ(names, QStringList{QStringLiteral("Code")});

    QComboBox combo;
    v.FillCombo(&combo);
    EXPECT_EQ(records.requeries, 1);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Smith"));
    EXPECT_EQ(combo.currentIndex(), 0);

    v.BeginPrinting();
    EXPECT_EQ(v.GetValue(), QStringLiteral("J-1"));
    v.SetSourceValue(QStringLiteral("smith"), 1, QString(), 0);
    EXPECT_EQ(v.GetValue(), QStringLiteral("S-1"));
    records.current = 0;
    EXPECT_EQ(v.GetDisplayText(), QStringLiteral("Smith"));
    v.SetSourceValue(QStringLiteral("Brown"), 1, QString(), 0);
    EXPECT_EQ(v.GetValue(), QStringLiteral("S-1"));
    v.EndPrinting();
    EXPECT_EQ(records.closes, 1);

    // A copy has a link of its own and the same fields.
    COptionList copy(v);
    EXPECT_NE(copy.Link.get(), v.Link.get());
    EXPECT_TRUE(copy.IsDatabaseList());
    EXPECT_EQ(copy.DataField, QStringLiteral("Code"));
    COptionList fixed;
    EXPECT_EQ(fixed.GetProgressSteps(), 1);
    fixed = v;
    EXPECT_TRUE(fixed.IsDatabaseList());
}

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

    COptionList t = fixedList({QStringLiteral("S&M"), QStringLiteral("L\"")},
                              {QStringLiteral("<1>"), QStringLiteral("2")});
    t.Name = QStringLiteral("Size");
    t.Prompt = QStringLiteral("Which size?");
    t.EntryIndex = 4;
    TemplateWriter out;
    t.WriteTemplate(out);
    EXPECT_EQ(out.bytes(), readFixture(QStringLiteral("template.txt")));
}
