// The README's example administration store, damaged: cut at every byte after the access
// value, every byte replaced in turn by each byte of INI syntax (and, outside the access values,
// by a letter and a digit), and changed one byte at a time at random places outside the [Users]
// header and its access line. Read by the store reader and by CAccessControl, no damage turns
// access off or lets an entry's user log on with a password other than the one its intact entry
// holds, and a user's level changes only when the byte landed in that level's value.
// (The reader and the log-on depend on the file's owner only for a MasterPassword, which the
// example has none of, so nothing here depends on who runs the test.)
#include "app/access_control.h"

#include "platform/admin_store.h"
#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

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

// The level each entry of the intact example holds.
const QList<int> kIntactLevels = {0, 2};

// A log-on to try once the sweep is done: the slow password checks run side by side.
struct LogOnTry
{
    std::string what;
    size_t entry;
    tagUSERPROFILE user;
    QString typed;
};

// Loads `bytes` as the store and checks the property; `what` names the damage. An entry whose
// stored form is the intact one's (`intactForms`) takes what the intact entry takes; its level
// may differ from the intact one only when `levelHit` names it (the byte landed in its value).
// The log-ons with passwords other than the intact ones go to `tries`.
void expectHeld(const QString& path, const QByteArray& bytes, const QStringList& intactForms,
                const std::string& what, int levelHit, std::vector<LogOnTry>* tries)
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
        // An incomplete entry (kNoLevel) lets nobody in whatever the password.
        if (entry.access == platform::AdminUser::kNoLevel)
            continue;
        if (int(n) != levelHit) {
            EXPECT_EQ(entry.access, kIntactLevels.at(qsizetype(n))) << "entry " << n;
        }
        if (entry.password == intactForms.at(qsizetype(n)))
            continue;
        // Only the exact stored text can match a stored form that is no hash; a hash matches
        // only what it was made from.
        QStringList typed{QString(), QStringLiteral("Labels 4 all")};
        if (!AdminStore::isPasswordHash(entry.password))
            typed << entry.password;
        typed.removeDuplicates();
        typed.removeAll(kIntactPasswords.at(qsizetype(n)));
        for (const QString& t : typed)
            tries->push_back({what, n, entry, t});
    }
}

// Runs the log-ons on every core (each password check takes tens of milliseconds): none may be
// accepted.
void expectRefused(const std::vector<LogOnTry>& tries)
{
    std::vector<char> accepted(tries.size(), 0);
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max(2u, std::thread::hardware_concurrency()); ++w)
        workers.emplace_back([&] {
            for (size_t i = next++; i < tries.size(); i = next++) {
                UserArray one;
                one.push_back(std::make_unique<tagUSERPROFILE>(tries[i].user));
                accepted[i] = CAccessControl::CheckUser(one, tries[i].user.name, tries[i].typed,
                                                        true) == CAccessControl::Check::Accepted;
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    for (size_t i = 0; i < tries.size(); ++i)
        EXPECT_FALSE(accepted[i]) << tries[i].what << ": entry " << tries[i].entry << " ("
                                  << tries[i].user.name.toStdString() << ") logs on with \""
                                  << tries[i].typed.toStdString() << "\"";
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

    // The access values: a byte landing in one of them may change that level (and only that).
    struct Value
    {
        qsizetype from, to; // the bytes after "access=" up to the line's end
        int entry;          // -1: the [Users] flag
    };
    QList<Value> levels;
    for (qsizetype at = intact.indexOf("access="); at >= 0;
         at = intact.indexOf("access=", at + 1)) {
        const qsizetype from = at + 7;
        levels.append({from, intact.indexOf('\n', from), int(levels.size()) - 1});
    }
    ASSERT_EQ(levels.size(), 3);
    // The entry whose level a byte at `at` lands in (-1 the [Users] flag), or -2.
    const auto levelAt = [&](qsizetype at) {
        for (const Value& v : levels)
            if (at >= v.from && at < v.to)
                return v.entry;
        return -2;
    };

    std::vector<LogOnTry> tries;
    // Every cut after the access value.
    const qsizetype afterFlag = flagLine + flag.size() - 1;
    for (qsizetype cut = afterFlag; cut < intact.size(); ++cut)
        expectHeld(path, intact.left(cut), intactForms, "cut at byte " + std::to_string(cut), -2,
                   &tries);

    // Every byte replaced by each byte of INI syntax, and outside the access values by a letter
    // and a digit (inside them those make another valid level, or switch access off).
    const QByteArray syntax = QByteArrayLiteral("\n;=[]$\"#\\ ");
    for (qsizetype at = 0; at < intact.size(); ++at) {
        const int level = levelAt(at);
        QByteArray replacements = syntax;
        if (level == -2)
            replacements += "x7";
        for (const char c : replacements) {
            if (intact.at(at) == c)
                continue;
            QByteArray changed = intact;
            changed[at] = c;
            expectHeld(path, changed, intactForms,
                       "byte " + std::to_string(at) + " made '" + std::string(1, c) + "'", level,
                       &tries);
        }
    }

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
                       std::to_string(int(uchar(changed.at(at)))),
                   levelAt(at), &tries);
    }

    expectRefused(tries);
}
