// The README's example administration store, damaged: cut at every byte after the access
// value, and changed one byte at a time at random places outside the [Users] header and its
// access line. Read by the store reader and by CAccessControl, no damage turns access off or
// lets an entry's user log on with a password other than the one its intact entry holds.
// (The reader and the log-on depend on the file's owner only for a MasterPassword, which the
// example has none of, so nothing here depends on who runs the test.)
#include "app/access_control.h"

#include "platform/admin_store.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

using platform::AdminStore;

namespace {

QByteArray readmeStore()
{
    QFile f(QStringLiteral(TAVELLE_RESOURCES "/../README.md"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "README.md not found";
    const QByteArray text = f.readAll();
    const qsizetype section = text.indexOf("## Where settings and data live");
    const qsizetype start = text.indexOf("```ini\n", section);
    const qsizetype end = text.indexOf("```", start + 7);
    EXPECT_GE(section, 0);
    EXPECT_GT(end, start);
    return text.mid(start + 7, end - start - 7);
}

// The password each entry of the intact example holds, by entry number.
const QStringList kIntactPasswords = {QStringLiteral("Labels 4 all"), QString()};

// Loads `bytes` as the store and checks the property; `what` names the damage. An entry whose
// stored form is the intact one's (`intactForms`) takes what the intact entry takes.
void expectHeld(const QString& path, const QByteArray& bytes, const QStringList& intactForms,
                const std::string& what)
{
    SCOPED_TRACE(what);
    testing_support::writeFile(path, bytes);
    const AdminStore store(path);
    EXPECT_NE(store.accessFlag(), 0);
    CAccessControl ac;
    ac.LoadUsers(store);
    ASSERT_TRUE(ac.IsAccessControlOn());
    ASSERT_LE(ac.Users().size(), size_t(kIntactPasswords.size()));
    for (size_t n = 0; n < ac.Users().size(); ++n) {
        const tagUSERPROFILE& entry = *ac.Users()[n];
        if (entry.password == intactForms.at(qsizetype(n)))
            continue;
        const QString intact = kIntactPasswords.at(qsizetype(n));
        // Only the exact stored text can match a stored form that is no hash; a hash matches
        // only what it was made from.
        QStringList tries{QString(), QStringLiteral("Labels 4 all"), entry.password};
        tries.removeDuplicates();
        tries.removeAll(intact);
        UserArray one;
        one.push_back(std::make_unique<tagUSERPROFILE>(entry));
        for (const QString& typed : tries)
            EXPECT_NE(CAccessControl::CheckUser(one, entry.name, typed, true),
                      CAccessControl::Check::Accepted)
                << "entry " << n << " (" << entry.name.toStdString() << ") logs on with \""
                << typed.toStdString() << "\"";
    }
}

} // namespace

TEST(StoreDamage, TheReadmeStoreNeverOpensWhenCutOrChanged)
{
    const QByteArray intact = readmeStore();
    const QByteArray flag = "access=dword:00000001\n";
    const qsizetype flagLine = intact.indexOf(flag);
    ASSERT_GE(flagLine, 0);
    ASSERT_TRUE(intact.startsWith("[Users]\n"));
    const QString path =
        testing_support::makeFolder(QStringLiteral("damaged")) + QStringLiteral("/Admin.conf");
    testing_support::writeFile(path, intact);
    QStringList intactForms;
    for (const platform::AdminUser& user : AdminStore(path).users())
        intactForms << user.password;
    ASSERT_EQ(intactForms.size(), kIntactPasswords.size());
    for (qsizetype n = 0; n < intactForms.size(); ++n)
        ASSERT_TRUE(AdminStore::verifyPassword(intactForms[n], kIntactPasswords[n]));

    // Every cut after the access value.
    const qsizetype afterFlag = flagLine + flag.size() - 1;
    for (qsizetype cut = afterFlag; cut < intact.size(); ++cut)
        expectHeld(path, intact.left(cut), intactForms, "cut at byte " + std::to_string(cut));

    // One byte changed, anywhere but the [Users] header and its access line.
    std::mt19937 random(20111);
    const qsizetype firstFree = flagLine + flag.size();
    std::uniform_int_distribution<qsizetype> where(firstFree, intact.size() - 1);
    std::uniform_int_distribution<int> value(1, 255);
    for (int n = 0; n < 1000; ++n) {
        const qsizetype at = where(random);
        QByteArray changed = intact;
        changed[at] = char((uchar(intact.at(at)) + value(random)) & 0xFF);
        expectHeld(path, changed, intactForms,
                   "byte " + std::to_string(at) + " made " +
                       std::to_string(int(uchar(changed.at(at)))));
    }
}
