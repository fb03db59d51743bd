/*
 * Follows a component's registration from a ProgId to a class id and on to the module a host may
 * load. Tests either write through a ComponentStore or lay down a store file by hand, then look
 * the entries up and check the text on disk. A store takes a user file, which receives the writes,
 * and a system file that fills in what the first lacks. ComponentHost works from a store and a
 * plugin folder, and refuses modules that resolve to somewhere outside that folder.
 */
#include "platform/component/component_store.h"

#include "platform/atomic_file.h"
#include "platform/component/component_host.h"
#include "platform/component/guid.h"
#include "platform/component/interfaces.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr Guid Class1 = Guid::Literal("{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648}");
constexpr Guid Lib1 = Guid::Literal("{9C3B5E14-27A8-4D61-B0F2-58E4A9D17C36}");

using testing_support::readFile;

// The module path is a parameter so that a test can tell which file an answer came from. Tests
// that compare a whole registration rely on every field set here surviving the text file.
ClassRegistration sampleClass(const QString& module = QStringLiteral("/opt/p/libx.so"))
{
    ClassRegistration reg;
    reg.clsid = Class1;
    reg.name = QStringLiteral("Quillo Control");
    reg.modulePath = module;
    reg.progId = QStringLiteral("QUILLO.QuilloCtrl.1");
    reg.threadingModel = QStringLiteral("Apartment");
    reg.miscStatus = 0x20191;
    reg.typeLib = Lib1;
    reg.version = QStringLiteral("1.0");
    return reg;
}

} // namespace

TEST(Guid, ParsesTheBracedFormIgnoringCase)
{
    struct Case
    {
        const char* text;
        bool valid;
    } const cases[] = {
        {"{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648}", true},
        {"{4e8a1d27-6c3f-4b95-a0d2-7f1e93c5b648}", true},
        {"{4e8A1d27-6C3f-4b95-A0d2-7f1E93c5B648}", true},
        {"4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648", false},    // no braces
        {"{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B64}", false},   // short
        {"{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B6488}", false}, // long
        {"{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B64G}", false},  // not hex
        {"{4E8A1D276-C3F-4B95-A0D2-7F1E93C5B648}", false},  // dash misplaced
        {"{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648 ", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto id = Guid::FromString(QString::fromLatin1(c.text));
        EXPECT_EQ(id.has_value(), c.valid) << c.text;
        if (id) {
            EXPECT_EQ(*id, Class1) << c.text;
        }
    }
    EXPECT_EQ(Class1.ToString(), QStringLiteral("{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648}"));
    // Bytes follow the order of the text, so the first group 4E8A1D27 puts 4E at index 0. The
    // little-endian layout of a Windows GUID structure would have 27 there.
    EXPECT_EQ(Class1.Bytes()[0], 0x4E);
    EXPECT_EQ(Class1.Bytes()[15], 0x48);
    EXPECT_TRUE(Guid().IsNull());
    // The length and dashes are right here, so only the check of the last digit can refuse it.
    // Being outside ASCII, it must not be narrowed into something that passes for a hex digit.
    EXPECT_FALSE(Guid::FromString(QStringLiteral("{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B64\u00e9}")));
}

TEST(ResultCodes, HaveTheirValuesAndNames)
{
    // Failure codes have the top bit set and are negative as a signed 32-bit HRESULT, so they are
    // compared as unsigned values.
    EXPECT_EQ(static_cast<std::uint32_t>(SELFREG_E_TYPELIB), 0x80040200u);
    EXPECT_EQ(static_cast<std::uint32_t>(SELFREG_E_CLASS), 0x80040201u);
    EXPECT_EQ(static_cast<std::uint32_t>(REGDB_E_CLASSNOTREG), 0x80040154u);
    EXPECT_EQ(static_cast<std::uint32_t>(CLASS_E_CLASSNOTAVAILABLE), 0x80040111u);
    EXPECT_EQ(static_cast<std::uint32_t>(DISP_E_MEMBERNOTFOUND), 0x80020003u);
    EXPECT_EQ(static_cast<std::uint32_t>(E_NOINTERFACE), 0x80004002u);
    EXPECT_EQ(ResultName(S_FALSE), QStringLiteral("S_FALSE"));
    // A code without a known name is shown as 0x and eight hex digits, so a log still identifies
    // it.
    EXPECT_EQ(ResultName(MakeResult(0x80001234)), QStringLiteral("0x80001234"));
}

TEST(ComponentStore, RegistersAndReadsBackAClassWithItsProgIdAndTypeLibrary)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("store1"));
    // The "sub" folder is not made here, so the first registration has to create it. The empty
    // second path means there is no system file to fall back on.
    ComponentStore store(folder + QStringLiteral("/sub/Components.conf"), QString());
    const ClassRegistration reg = sampleClass();
    ASSERT_TRUE(store.RegisterClass(reg));
    ASSERT_TRUE(store.RegisterTypeLib(
        {Lib1, QStringLiteral("1.0"), QStringLiteral("QUILLOLib"), reg.modulePath}));
    EXPECT_EQ(store.FindClass(Class1), reg);
    // Registered as QUILLO.QuilloCtrl.1 and asked for in lower case: ProgIds match without regard
    // to case, though the file keeps the spelling it was given.
    EXPECT_EQ(store.FindProgId(QStringLiteral("quillo.quilloctrl.1")), Class1);
    ASSERT_TRUE(store.FindTypeLib(Lib1, QStringLiteral("1.0")));
    EXPECT_EQ(store.FindTypeLib(Lib1, QStringLiteral("1.0"))->name, QStringLiteral("QUILLOLib"));

    // Re-read as plain text: the sections the hosts and tools look for.
    const QByteArray text = readFile(store.UserFile());
    EXPECT_TRUE(text.contains("[CLSID/{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648}]\n"));
    EXPECT_TRUE(text.contains("[ProgID/QUILLO.QuilloCtrl.1]\n"));
    EXPECT_TRUE(text.contains("[TypeLib/{9C3B5E14-27A8-4D61-B0F2-58E4A9D17C36}/1.0]\n"));
    // Numbers are stored in decimal: 0x20191 is 131072 + 401 = 131473.
    EXPECT_TRUE(text.contains("MiscStatus=131473\n"));

    // The ProgId is passed along because it has a section of its own. Left behind, it would still
    // lead to a class id that is no longer registered.
    ASSERT_TRUE(store.UnregisterClass(Class1, reg.progId));
    ASSERT_TRUE(store.UnregisterTypeLib(Lib1, QStringLiteral("1.0")));
    EXPECT_FALSE(store.FindClass(Class1));
    EXPECT_FALSE(store.FindProgId(reg.progId));
    EXPECT_FALSE(store.FindTypeLib(Lib1, QStringLiteral("1.0")));
}

TEST(ComponentStore, ReadsTheSystemFileForWhatTheUserFileLacks)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("store2"));
    const QString user = folder + QStringLiteral("/user.conf");
    const QString system = folder + QStringLiteral("/system.conf");
    // Section and key are in lower case on purpose, since a file edited by hand must still match.
    // The class has no name either: a module is enough for it to count as registered.
    testing_support::writeFile(
        system, "[clsid/{4e8a1d27-6c3f-4b95-a0d2-7f1e93c5b648}]\n"
                "module=/system/libq.so\n"
                "[ProgID/Other.Thing]\nCLSID={4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648}\n");
    ComponentStore store(user, system);
    ASSERT_TRUE(store.FindClass(Class1));
    EXPECT_EQ(store.FindClass(Class1)->modulePath, QStringLiteral("/system/libq.so"));
    EXPECT_EQ(store.FindProgId(QStringLiteral("Other.Thing")), Class1);

    // The user file's entry now hides the system one for the same class. Other.Thing is still
    // found afterwards, so the fallback works entry by entry and not by choosing one whole file.
    ASSERT_TRUE(store.RegisterClass(sampleClass(QStringLiteral("/user/libq.so"))));
    EXPECT_EQ(store.FindClass(Class1)->modulePath, QStringLiteral("/user/libq.so"));
    EXPECT_EQ(store.FindProgId(QStringLiteral("Other.Thing")), Class1);
    // The system file is never written.
    EXPECT_FALSE(readFile(system).contains("user"));
}

TEST(ComponentStore, ADamagedStoreReadsAsNotRegistered)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("store3"));
    const QString path = folder + QStringLiteral("/Components.conf");
    // The binary case passes its length, 12, because a plain C string would end at the leading
    // zero byte. The last case puts a valid class behind MaxFileSize + 1 newlines: finding it
    // would mean that an oversized file had been read after all.
    const QByteArray cases[] = {
        "[CLSID/{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B64}]\nModule=/x.so\n", // bad class id
        "[CLSID/{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648}]\nName=no module\n",
        "Module=/x.so\n[CLSID/{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648}\n", // no section
        "[ProgID/QUILLO.QuilloCtrl.1]\nCLSID={nonsense}\n",
        QByteArray("\0\xff\xfe[\n=\n]]]\r\n", 12),
        QByteArray(ComponentStore::MaxFileSize + 1, '\n')
            .append("[CLSID/{4E8A1D27-6C3F-4B95-A0D2-7F1E93C5B648}]\nModule=/x.so\n"),
    };
    for (const QByteArray& bytes : cases) {
        testing_support::writeFile(path, bytes);
        // Built after the file is written and anew for each case, so nothing read from the
        // previous case can answer for this one.
        const ComponentStore store(path, QString());
        EXPECT_FALSE(store.FindClass(Class1)) << bytes.left(60).toStdString();
        EXPECT_FALSE(store.FindProgId(QStringLiteral("QUILLO.QuilloCtrl.1")));
        const ComponentHost host(folder, store);
        EXPECT_FALSE(host.IsClassAvailable(QStringLiteral("QUILLO.QuilloCtrl.1")));
        // Starts as a non-null pointer, so the null check below proves that a failed
        // CreateInstance clears the caller's output.
        void* object = &object;
        EXPECT_EQ(host.CreateInstance(Class1.ToString(), nullptr, IUnknown::IID, &object),
                  REGDB_E_CLASSNOTREG);
        EXPECT_EQ(object, nullptr);
    }
}

TEST(ComponentStore, ValuesSurviveEscapingAndUnknownSectionsStay)
{
    ComponentStore::Sections sections;
    sections[QStringLiteral("Other")][QStringLiteral("Key")] = QStringLiteral("a\\b\nc\r=d ü");
    // The text holds a backslash followed by u0041, not the letter A. Serialize has to escape that
    // backslash, or Parse would hand back a different value. The blanks at both ends would be lost
    // if values were trimmed without being escaped first.
    sections[QStringLiteral("Other")][QStringLiteral("Spaces")] =
        QStringLiteral(" \t x\u0001 \\u0041 ");
    // A ']' inside a section name would end its header early, so this section is dropped on the
    // way and one of the two comes back.
    sections[QStringLiteral("bad]name")][QStringLiteral("k")] = QStringLiteral("v");
    const ComponentStore::Sections back =
        ComponentStore::Parse(ComponentStore::Serialize(sections));
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.value(QStringLiteral("Other")), sections.value(QStringLiteral("Other")));
}

TEST(ComponentStore, AFailedWriteKeepsTheOldFileAndReportsIt)
{
    const QString folder = testing_support::makeFolder(QStringLiteral("store4"));
    // The store's folder is a file.
    testing_support::writeFile(folder + QStringLiteral("/blocked"), "x");
    ComponentStore blocked(folder + QStringLiteral("/blocked/Components.conf"), QString());
    QString error;
    EXPECT_FALSE(blocked.RegisterClass(sampleClass(), &error));
    EXPECT_FALSE(error.isEmpty());

    // A write that fails half way leaves the previous file byte for byte.
    ComponentStore store(folder + QStringLiteral("/Components.conf"), QString());
    ASSERT_TRUE(store.RegisterClass(sampleClass()));
    const QByteArray before = readFile(store.UserFile());
    // The hook is told each step of the write, and returning false makes that step fail. Stopping
    // at "rename" leaves the new content prepared while the old file still holds its name.
    AtomicFile::SetFailureHookForTesting(
        [](const char* step, int) { return std::string_view(step) != "rename"; });
    error.clear();
    EXPECT_FALSE(store.UnregisterClass(Class1, QStringLiteral("QUILLO.QuilloCtrl.1"), &error));
    // The hook is shared by the whole process, so it is removed before anything else writes a
    // file.
    AtomicFile::SetFailureHookForTesting({});
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(store.UserFile()), before);
    // The store object must agree with the disk: an unregistration that was not saved may not take
    // effect in memory either.
    EXPECT_TRUE(store.FindClass(Class1));
}

TEST(ComponentHost, LoadsModulesOnlyFromInsideThePluginFolder)
{
    const QString root = testing_support::makeFolder(QStringLiteral("host"));
    const QString plugins = root + QStringLiteral("/plugins");
    const QString outside = root + QStringLiteral("/outside");
    QDir().mkpath(plugins + QStringLiteral("/sub"));
    QDir().mkpath(outside);
    testing_support::writeFile(plugins + QStringLiteral("/inside.so"), "x");
    testing_support::writeFile(plugins + QStringLiteral("/sub/deeper.so"), "x");
    testing_support::writeFile(outside + QStringLiteral("/away.so"), "x");
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/away.so"),
                            plugins + QStringLiteral("/link-out.so")));
    ASSERT_TRUE(QFile::link(plugins + QStringLiteral("/inside.so"),
                            plugins + QStringLiteral("/link-in.so")));
    ASSERT_TRUE(QFile::link(outside, plugins + QStringLiteral("/dir-out")));
    // The plugin folder reached through a symlink is the same folder.
    ASSERT_TRUE(QFile::link(plugins, root + QStringLiteral("/plugins-link")));
    // The host gets the linked name while the cases below use the real one, so both sides have to
    // be resolved before they are compared. Its store is empty because checking a path needs no
    // registration.
    const ComponentHost host(root + QStringLiteral("/plugins-link"),
                             ComponentStore(QString(), QString()));

    // Comparing path prefixes would pass link-out.so, dir-out/away.so and the ".." path, which all
    // begin with the plugin folder's name. Each is judged by where it ends up, and has to be an
    // existing file given by an absolute path.
    struct Case
    {
        QString path;
        bool allowed;
    } const cases[] = {
        {plugins + QStringLiteral("/inside.so"), true},
        {plugins + QStringLiteral("/sub/deeper.so"), true},
        {plugins + QStringLiteral("/link-in.so"), true},
        {plugins + QStringLiteral("/link-out.so"), false},
        {plugins + QStringLiteral("/dir-out/away.so"), false},
        {plugins + QStringLiteral("/../outside/away.so"), false},
        {outside + QStringLiteral("/away.so"), false},
        {QStringLiteral("inside.so"), false}, // relative
        {QStringLiteral("plugins/inside.so"), false},
        {plugins + QStringLiteral("/missing.so"), false},
        {plugins + QStringLiteral("/sub"), false}, // a folder
        {plugins, false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.CheckModulePath(c.path).has_value(), c.allowed) << c.path.toStdString();

    // Begins as success so that the checks below see the error code being written and not just
    // left over.
    HRESULT hr = S_OK;
    EXPECT_EQ(host.ResolveEntry(outside + QStringLiteral("/away.so"), "DllGetClassObject", &hr),
              nullptr);
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    // Not a library at all: refused the same way, nothing mapped.
    EXPECT_EQ(host.ResolveEntry(plugins + QStringLiteral("/inside.so"), "DllGetClassObject", &hr),
              nullptr);
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
    // Without a plugin folder nothing may load, not even the file that the first case allowed. An
    // empty folder must not be taken for the current directory or the root.
    EXPECT_FALSE(ComponentHost(QString(), ComponentStore(QString(), QString()))
                     .CheckModulePath(plugins + QStringLiteral("/inside.so")));
}

TEST(ComponentHost, ProgramsRunFromTheBuildUseItsPluginFolder)
{
    // The ending alone would also accept an installed folder such as /usr/lib/tavelle/plugins, so
    // the second check rules that out.
    EXPECT_TRUE(ComponentHost::ProgramPluginFolder().endsWith(QStringLiteral("/plugins")));
    EXPECT_FALSE(ComponentHost::ProgramPluginFolder().contains(QStringLiteral("lib/tavelle")));
}
