// The compound-file reader: the container tests/fixtures/gen_element_fixtures.py
// writes by hand opens and yields its class id and streams; each kind of
// damage refuses it.
#include "platform/compound_file.h"

#include "support/test_support.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using platform::CompoundFile;

// Sector n of the fixture starts at (n + 1) * 512: the allocation table in
// sector 0, the directory in 1, the mini allocation table in 2, the mini
// stream in 3.
constexpr int kFat = 512;
constexpr int kDirectory = 1024;
constexpr int kMiniFat = 1536;
// Directory entries are 128 bytes each, so the one after the root starts at 1024 + 128 = 1152.
constexpr int kEntry = 128;

QByteArray fixture()
{
    return testing_support::readFixture(QStringLiteral("elements/compound_file.bin"));
}

void put16(QByteArray& b, int at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}

void put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

TEST(CompoundFileTest, TheFixtureOpensWithItsClassIdAndStreams)
{
    const QByteArray bytes = fixture();
    // A header and four sectors make 5 * 512 = 2560 bytes. The damage table writes at fixed
    // offsets, so a fixture of another layout should fail here first.
    ASSERT_EQ(bytes.size(), 2560);
    QString why;
    const std::optional<CompoundFile> file = CompoundFile::open(bytes, &why);
    ASSERT_TRUE(file) << why.toStdString();
    EXPECT_EQ(file->sectorSize(), 512u);
    EXPECT_EQ(file->rootClassId(), QUuid(QStringLiteral("{12345678-9ABC-DEF0-0123-456789ABCDEF}")));

    const std::optional<QByteArray> compObj = file->rootStream(QStringLiteral("\1CompObj"));
    ASSERT_TRUE(compObj);
    ASSERT_GE(compObj->size(), 45);
    // The length counts the closing zero: 12 characters of "Test & Chart" and one more make 13.
    // The string starts at 32 and so ends at 45, the size asked for above.
    EXPECT_EQ(qFromLittleEndian<quint32>(compObj->constData() + 28), 13u);
    EXPECT_EQ(compObj->mid(32, 12), QByteArray("Test & Chart"));
    // Names compare without regard to case.
    const std::optional<QByteArray> ole = file->rootStream(QStringLiteral("\1OLE"));
    ASSERT_TRUE(ole);
    EXPECT_EQ(ole->size(), 20);
    EXPECT_EQ(qFromLittleEndian<quint32>(ole->constData() + 4), 0u);
    EXPECT_FALSE(file->rootStream(QStringLiteral("Contents")));
}

struct Damage
{
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*apply)(QByteArray&);
};

class CompoundFileDamage : public testing::TestWithParam<Damage>
{
};

TEST_P(CompoundFileDamage, IsRefused)
{
    QByteArray bytes = fixture();
    // The untouched bytes must open first, or a broken fixture would make every damage seem to be
    // detected.
    ASSERT_TRUE(CompoundFile::open(bytes));
    GetParam().apply(bytes);
    QString why;
    EXPECT_FALSE(CompoundFile::open(bytes, &why));
    EXPECT_FALSE(why.isEmpty());
}

// Each row spoils one thing and leaves the rest valid, so the refusal comes from that check.
// Cutting at 2100 falls inside sector 3, which runs from 2048 to 2560. A size of 200 needs four
// 64-byte mini sectors, while 100000 is past the 4096-byte limit for mini streams and is followed
// through the main table instead.
INSTANTIATE_TEST_SUITE_P(
    Table, CompoundFileDamage,
    testing::Values(
        Damage{"no signature", [](QByteArray& b) { b[0] = 0; }},
        Damage{"byte order", [](QByteArray& b) { put16(b, 28, 0xFEFF); }},
        Damage{"sector shift 10", [](QByteArray& b) { put16(b, 30, 10); }},
        Damage{"mini-sector shift 7", [](QByteArray& b) { put16(b, 32, 7); }},
        Damage{"shorter than the header", [](QByteArray& b) { b.truncate(511); }},
        Damage{"cut inside the mini stream", [](QByteArray& b) { b.truncate(2100); }},
        Damage{"more table sectors than the file has", [](QByteArray& b) { put32(b, 44, 1000); }},
        Damage{"table sector outside", [](QByteArray& b) { put32(b, 76, 50); }},
        Damage{"directory outside", [](QByteArray& b) { put32(b, 48, 40); }},
        Damage{"directory chain loops", [](QByteArray& b) { put32(b, kFat + 4, 1); }},
        Damage{"two sectors loop",
               [](QByteArray& b) {
                   // Table entries take four bytes per sector: sector 1 now leads to 2 and sector
                   // 2 back to 1. A check for a sector that names itself would miss this loop.
                   put32(b, kFat + 4, 2);
                   put32(b, kFat + 8, 1);
               }},
        Damage{"mini stream outside", [](QByteArray& b) { put32(b, kDirectory + 116, 9); }},
        Damage{"mini chain loops", [](QByteArray& b) { put32(b, kMiniFat + 4, 0); }},
        Damage{"stream longer than its chain",
               [](QByteArray& b) { put32(b, kDirectory + kEntry + 120, 200); }},
        Damage{"large stream outside",
               [](QByteArray& b) { put32(b, kDirectory + kEntry + 120, 100000); }},
        Damage{"entry its own sibling",
               [](QByteArray& b) { put32(b, kDirectory + kEntry + 68, 1); }},
        Damage{"sibling past the directory",
               [](QByteArray& b) { put32(b, kDirectory + kEntry + 72, 77); }},
        Damage{"no root entry", [](QByteArray& b) { b[kDirectory + 66] = 1; }},
        Damage{"name longer than its field", [](QByteArray& b) { put16(b, kDirectory + 64, 66); }}),
    [](const testing::TestParamInfo<Damage>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "sector shift 10"
        // becomes sector_shift_10. The results must stay distinct, so two descriptions may not
        // differ in punctuation alone.
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace
