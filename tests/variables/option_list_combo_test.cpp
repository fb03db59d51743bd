// The option list's choices in the data-entry combo box: a fixed list and a
// database list.
#include "test_label.h"
#include "variables/option_list.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

// A connected link over a table of records (selection, data), with the
// record operations of a database list.
struct FakeRecords
{
    QList<QPair<QString, QString>> rows;
    // Index of the current row, with -1 for none. It lies here and not in the link, so a test can
    // move the cursor behind the list's back.
    int current = -1;
    int requeries = 0;
    int closes = 0;
};

class FakeLink : public OptionListLink
{
public:
    // The records are borrowed and must outlive the link and all its clones.
    explicit FakeLink(FakeRecords* records) : m_records(records) {}
    int LinkType() const override { return 0; }
    bool IsConnected() const override { return true; }
    std::unique_ptr<OptionListLink> Clone() const override
    {
        // A clone is a new link over the same table, so it shares the current row and the counters
        // with its source.
        return std::make_unique<FakeLink>(m_records);
    }
    // Compares without regard to letter case. A failed search leaves the current row where it was,
    // and an empty table skips the loop, so the remainder by n is never taken with n = 0.
    bool FindRecord(const QString& field, const QString& value) override
    {
        const int n = int(m_records->rows.size());
        // The current record first, then from the top.
        for (int k = 0; k < n; ++k) {
            // Wraps around the end: with 3 rows and row 2 current the order is 2, 0, 1. With no
            // current row it is 0, 1, 2.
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
        // An empty table sets -1, so the comparison below reports failure and GetFieldValue
        // returns an empty text.
        m_records->current = m_records->rows.isEmpty() ? -1 : 0;
        return m_records->current == 0;
    }
    int Requery() override
    {
        // Only counts the call and returns the number of rows, leaving the current row alone.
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
        // Every field other than "Name" reads the data text, so an unknown field name gives no
        // error here.
        return field == QStringLiteral("Name") ? row.first : row.second;
    }
    FakeRecords* m_records;
};

COptionList fixedList(const QStringList& options, const QStringList& data)
{
    COptionList v;
    v.Options = options;
    v.Data = data;
    // Equal lists stand for the plain form, in which an entry prints as it is shown. Lists that
    // differ switch on separate data.
    v.SeparateData = options != data ? 1 : 0;
    return v;
}

} // namespace

TEST(OptionList, FixedListPicksTheDataOfItsEntry)
{
    TestLabel label;
    COptionList plain = fixedList({QStringLiteral("Small"), QStringLiteral("Large")},
                                  {QStringLiteral("Small"), QStringLiteral("Large")});
    EXPECT_EQ(plain.GetKind(), 11);
    EXPECT_EQ(plain.GetKindName(), QStringLiteral("Option List"));
    // A typed or chosen entry arrives under code 1 with an empty name, the same pair that
    // GetSources reports further down.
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
    v.BeginPrinting(label);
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
    // With no entries there is no first data text, so starting a run must clear the old value "x"
    // and not print it.
    empty.BeginPrinting(label);
    EXPECT_TRUE(empty.GetValue().isEmpty());

    QComboBox combo;
    v.FillCombo(&combo);
    EXPECT_EQ(combo.count(), 2);
    // The combo opens on the entry whose data is the current value: the value is "S", so "Small"
    // is shown.
    EXPECT_EQ(combo.currentText(), QStringLiteral("Small"));
}

TEST(OptionList, DatabaseListReadsItsRecords)
{
    TestLabel label;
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
    // A database list counts two progress steps, against one for the fixed list at the end of this
    // test.
    EXPECT_EQ(v.GetProgressSteps(), 2);
    QList<int> codes;
    QStringList names;
    v.GetSources(codes, names);
    // The single source is the data field under code 2, whereas a fixed list reports code 1 and no
    // name.
    EXPECT_EQ(codes, QList<int>{2});
    EXPECT_EQ(names, QStringList{QStringLiteral("Code")});

    QComboBox combo;
    v.FillCombo(&combo);
    EXPECT_EQ(records.requeries, 1);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Smith"));
    // Nothing has been chosen yet, so the first entry is selected.
    EXPECT_EQ(combo.currentIndex(), 0);

    v.BeginPrinting(label);
    EXPECT_EQ(v.GetValue(), QStringLiteral("J-1"));
    // Two records match "smith" when letter case is ignored. The search starts at Jones and meets
    // Smith before SMITH, so S-1 is expected and not S-2.
    v.SetSourceValue(QStringLiteral("smith"), 1, QString(), 0);
    EXPECT_EQ(v.GetValue(), QStringLiteral("S-1"));
    // Puts the cursor back on Jones. The display text must follow the value S-1 and not whichever
    // record happens to be current.
    records.current = 0;
    EXPECT_EQ(v.GetDisplayText(), QStringLiteral("Smith"));
    // No record matches, so the value of the last successful choice stays.
    v.SetSourceValue(QStringLiteral("Brown"), 1, QString(), 0);
    EXPECT_EQ(v.GetValue(), QStringLiteral("S-1"));
    v.EndPrinting();
    EXPECT_EQ(records.closes, 1);

    // A copy has a link of its own and the same fields.
    COptionList copy(v);
    // Each list owns its link, so a copy needs a clone. Sharing the pointer would let one list
    // destroy the link of the other.
    EXPECT_NE(copy.Link.get(), v.Link.get());
    EXPECT_TRUE(copy.IsDatabaseList());
    EXPECT_EQ(copy.DataField, QStringLiteral("Code"));
    COptionList fixed;
    EXPECT_EQ(fixed.GetProgressSteps(), 1);
    // Assignment must carry the link over too, turning a fixed list into a database list.
    fixed = v;
    EXPECT_TRUE(fixed.IsDatabaseList());
}
