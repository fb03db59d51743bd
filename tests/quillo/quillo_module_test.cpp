// The built module as a host meets it: loaded through the component layer from the build's
// plugin folder, registered in a private store.
#include "quillo/quillo_interface.h"

#include "platform/component/component_host.h"
#include "platform/component/component_store.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

const QString PluginDir = QStringLiteral(TAVELLE_PLUGIN_DIR);
const QString ModulePath = QStringLiteral(QUILLO_MODULE);
const QString Prog = QString::fromLatin1(quillo::ProgId);

// The kernel lists in this file what is mapped into the process, so a shared library shows up here
// with its path once the loader has mapped it.
QByteArray procMaps()
{
    QFile f(QStringLiteral("/proc/self/maps"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test its own folder, named after the test, and a private store file inside it. The
// module's exports take no path, so the environment variable tells them which store to use;
// store() and host() look at the same file directly. Both build a new object on each call, so what
// a test finds has come through the file and not from an object left over from an earlier step.
class QuilloModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testing_support::makeFolder(QStringLiteral("quillo-") +
                                             QString::fromLatin1(info->name()));
        storeFile = folder + QStringLiteral("/config/Components.conf");
        // Has to be set before a test calls any export, because the registration functions run in
        // this process and read its environment.
        qputenv("BRENNOCK_COMPONENT_FILE", QFile::encodeName(storeFile));
    }
    void TearDown() override { qunsetenv("BRENNOCK_COMPONENT_FILE"); }

    ComponentStore store() const { return ComponentStore(storeFile, QString()); }
    ComponentHost host() const { return ComponentHost(PluginDir, store()); }

    // Fn is the pointer type of the export, and the caller has to pair it with the right name,
    // since the cast checks nothing. The temporary host is gone by the time the returned pointer
    // is called, so the module has to stay loaded beyond the life of the host that resolved it.
    template <class Fn> Fn entry(const char* name) const
    {
        HRESULT hr = E_FAIL;
        QString error;
        const auto f = reinterpret_cast<Fn>(host().ResolveEntry(ModulePath, name, &hr, &error));
        EXPECT_NE(f, nullptr) << name << ": " << error.toStdString();
        return f;
    }
    HRESULT Register() const { return entry<DllRegisterServerFn>("DllRegisterServer")(); }
    HRESULT Unregister() const { return entry<DllUnregisterServerFn>("DllUnregisterServer")(); }
    HRESULT CanUnloadNow() const { return entry<DllCanUnloadNowFn>("DllCanUnloadNow")(); }

    QString folder;
    QString storeFile;
};

} // namespace

// Anything else in the dynamic symbol table fails this test, so a new export needs a change here
// as well as in the module.
TEST_F(QuilloModule, ExportsExactlyTheFourEntryPoints)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-D"), QStringLiteral("--defined-only"), ModulePath});
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0);
    // Each line of nm holds an address, a type letter and a name, so the last field is the symbol:
    // a line ending in "T DllCanUnloadNow" gives "DllCanUnloadNow". Sorting makes the comparison
    // independent of the order nm prints in.
    QStringList names;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput())
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names << line.section(QLatin1Char(' '), -1);
    names.sort();
    EXPECT_EQ(
        names,
        (QStringList{QStringLiteral("DllCanUnloadNow"), QStringLiteral("DllGetClassObject"),
                     QStringLiteral("DllRegisterServer"), QStringLiteral("DllUnregisterServer")}));
}

TEST_F(QuilloModule, RegistersTwiceAndUnregistersClassProgIdAndTypeLibrary)
{
    ASSERT_EQ(Register(), S_OK);
    // A second registration over an existing one has to succeed as well and leave a single valid
    // set of entries.
    ASSERT_EQ(Register(), S_OK);
    const ComponentStore s = store();
    const auto cls = s.FindClass(quillo::CLSID_Quillo);
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->name, QStringLiteral("Quillo Control"));
    // The store holds the canonical path, with symlinks and dots resolved, so the build's path is
    // resolved the same way before comparing.
    EXPECT_EQ(cls->modulePath, QFileInfo(ModulePath).canonicalFilePath());
    EXPECT_EQ(cls->progId, QStringLiteral("QUILLO.QuilloCtrl.1"));
    EXPECT_EQ(cls->threadingModel, QStringLiteral("Apartment"));
    // A live control returns the same number from GetMiscStatus, checked in a later test, so the
    // two have to change together.
    EXPECT_EQ(cls->miscStatus, 0x20191u);
    EXPECT_EQ(cls->typeLib, quillo::LIBID_QUILLOLib);
    EXPECT_EQ(cls->version, QStringLiteral("1.0"));
    EXPECT_EQ(s.FindProgId(Prog), quillo::CLSID_Quillo);
    const auto lib = s.FindTypeLib(quillo::LIBID_QUILLOLib, QStringLiteral("1.0"));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->name, QStringLiteral("QUILLOLib"));
    EXPECT_TRUE(host().IsClassAvailable(Prog));

    ASSERT_EQ(Unregister(), S_OK);
    // The store object was made before Unregister and is asked again after it, so its lookups have
    // to follow the file and not a copy taken at construction.
    EXPECT_FALSE(s.FindClass(quillo::CLSID_Quillo));
    EXPECT_FALSE(s.FindProgId(Prog));
    EXPECT_FALSE(s.FindTypeLib(quillo::LIBID_QUILLOLib, QStringLiteral("1.0")));
    EXPECT_FALSE(host().IsClassAvailable(Prog));
    // Unregistering what is already gone counts as success.
    EXPECT_EQ(Unregister(), S_OK);
}

TEST_F(QuilloModule, AStoreThatCannotBeWrittenFailsAtTheTypeLibrary)
{
    // The store's folder is a file (a permission would not stop root).
    testing_support::writeFile(folder + QStringLiteral("/config"), "not a folder");
    // The failure is reported as the type library's, and no class or program id may be left behind
    // by the failed attempt.
    EXPECT_EQ(Register(), SELFREG_E_TYPELIB);
    EXPECT_FALSE(store().FindClass(quillo::CLSID_Quillo));
    EXPECT_FALSE(store().FindProgId(Prog));
}

TEST_F(QuilloModule, HandsOutItsFactoryOnlyForItsClass)
{
    const auto getClassObject = entry<DllGetClassObjectFn>("DllGetClassObject");
    // Starts as a non-null pointer, so the null check after the refused call proves that the
    // callee cleared it.
    void* object = &object;
    EXPECT_EQ(getClassObject(IUnknown::IID, IClassFactory::IID, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    // The class is right here but the interface is not: the entry point hands out the class
    // factory, and the control's own interface is reached only through CreateInstance.
    EXPECT_EQ(getClassObject(quillo::CLSID_Quillo, _DQuillo::IID, &object), E_NOINTERFACE);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(quillo::CLSID_Quillo, IClassFactory::IID, factory.Put()), S_OK);
    ASSERT_TRUE(factory);
}

TEST_F(QuilloModule, CanUnloadOnlyWithoutControlsAndLocks)
{
    ASSERT_EQ(Register(), S_OK);
    // The count belongs to the loaded module and not to the test, so this also fails if an earlier
    // test in the same process leaves a control or a lock behind.
    EXPECT_EQ(CanUnloadNow(), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(host().GetClassObject(quillo::CLSID_Quillo, IClassFactory::IID, factory.Put()), S_OK);
    ComPtr<_DQuillo> control;
    ASSERT_EQ(factory->CreateInstance(nullptr, _DQuillo::IID, control.Put()), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    // A second reference to the same object through another interface. Dropping the first one must
    // not release the control, so the module stays in use until this one goes too.
    ComPtr<IControl> second = control.As<IControl>();
    control.Reset();
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    second.Reset();
    // The factory is still held at this point, so a factory reference alone does not keep the
    // module in use; a host that needs that calls LockServer.
    EXPECT_EQ(CanUnloadNow(), S_OK);

    ASSERT_EQ(factory->LockServer(true), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(false), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(QuilloModule, AHostCreatesTheControlByClassIdAndProgIdAndCallsItByDispatchId)
{
    ASSERT_EQ(Register(), S_OK);
    QWidget dialog;
    // The class id goes in as lower-case text, so its lookup must not depend on case. The whole
    // sequence then runs again on a new control made by program id.
    for (const QString& name : {quillo::CLSID_Quillo.ToString().toLower(), Prog}) {
        HRESULT hr = E_FAIL;
        ComPtr<_DQuillo> control = host().CreateInstance<_DQuillo>(name, &dialog, &hr);
        ASSERT_EQ(hr, S_OK) << name.toStdString() << " " << ResultName(hr).toStdString();
        ASSERT_TRUE(control);
        ComPtr<IControl> site = control.As<IControl>();
        ASSERT_TRUE(site);
        ASSERT_NE(site->Window(), nullptr);
        EXPECT_EQ(site->Window()->parentWidget(), &dialog);

        // The rows run in order on one control, so later rows rely on earlier ones: GetText
        // returns what SetText stored, and the colour read is the colour put. 309 wide and 149
        // high are each one below the control's starting extent of 310 by 150 and are refused with
        // a false result, not an error code. 70000 does not fit in 16 bits and so overflows, while
        // a word in place of a number is a type mismatch.
        struct Call
        {
            DISPID id;
            std::uint16_t flags;
            QVariantList args;
            HRESULT hr;
            QVariant result;
        } const calls[] = {
            {quillo::DISPID_Resize, DISPATCH_METHOD, {309, 400}, S_OK, false},
            {quillo::DISPID_Resize, DISPATCH_METHOD, {400, 149}, S_OK, false},
            {quillo::DISPID_Resize, DISPATCH_METHOD, {640, 480}, S_OK, true},
            {quillo::DISPID_Resize, DISPATCH_METHOD, {640}, DISP_E_BADPARAMCOUNT, {}},
            {quillo::DISPID_Resize, DISPATCH_METHOD, {70000, 480}, DISP_E_OVERFLOW, {}},
            {quillo::DISPID_Resize,
             DISPATCH_METHOD,
             {QStringLiteral("wide"), 480},
             DISP_E_TYPEMISMATCH,
             {}},
            {99, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, {}},
            {0, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, {}},
            {quillo::DISPID_SelectPrinter,
             DISPATCH_METHOD,
             {QStringLiteral("no such printer")},
             S_OK,
             false},
            {quillo::DISPID_SetDefaultColour, DISPATCH_METHOD, {0x00FF00}, S_OK, {}},
            {quillo::DISPID_SetDefaultFont,
             DISPATCH_METHOD,
             {QStringLiteral("Arial"), 280, 0, true, 0, 0},
             S_OK,
             {}},
            {quillo::DISPID_SetText, DISPATCH_METHOD, {QStringLiteral("label text")}, S_OK, {}},
            {quillo::DISPID_GetText, DISPATCH_METHOD, {}, S_OK, QStringLiteral("label text")},
            {DISPID_BACKCOLOR, DISPATCH_PROPERTYPUT, {0xC0C0C0}, S_OK, {}},
            {DISPID_BACKCOLOR, DISPATCH_PROPERTYGET, {}, S_OK, 0xC0C0C0u},
        };
        for (const Call& c : calls) {
            QVariant result;
            EXPECT_EQ(control->Invoke(c.id, c.flags, c.args, &result), c.hr) << c.id;
            // An empty expected value marks a call that returns nothing or fails; for those rows
            // only the result code is compared.
            if (c.result.isValid()) {
                EXPECT_EQ(result, c.result) << c.id;
            }
        }
        // Still the size from the one accepted Resize, so the calls refused after it changed
        // nothing.
        EXPECT_EQ(site->Window()->size(), QSize(640, 480));
        auto* edit = site->Window()->findChild<QTextEdit*>();
        ASSERT_NE(edit, nullptr);
        // Both corners are inclusive: 640 wide and 479 - 52 + 1 = 428 high, which leaves the top
        // 52 rows of the window outside the edit field.
        EXPECT_EQ(edit->geometry(), QRect(QPoint(0, 52), QPoint(639, 479)));

        // The typed interface reaches the same control.
        EXPECT_FALSE(control->Resize(309, 400));
        EXPECT_EQ(control->GetText(), QStringLiteral("label text"));
        EXPECT_EQ(control->GetBackColor(), 0xC0C0C0u);
        DISPID id = 0;
        // Names are matched without regard to case.
        EXPECT_EQ(control->GetIDOfName(QStringLiteral("resize"), &id), S_OK);
        EXPECT_EQ(id, quillo::DISPID_Resize);
        EXPECT_EQ(control->GetIDOfName(QStringLiteral("Print"), &id), DISP_E_UNKNOWNNAME);
    }
}

TEST_F(QuilloModule, TheControlAnswersTheContainersQuestions)
{
    ASSERT_EQ(Register(), S_OK);
    // No parent is given, so the control also has to work without a dialog around it.
    ComPtr<IControl> control = host().CreateInstance<IControl>(Prog, nullptr);
    ASSERT_TRUE(control);
    Guid clsid;
    ASSERT_EQ(control->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, quillo::CLSID_Quillo);
    std::uint32_t misc = 0;
    ASSERT_EQ(control->GetMiscStatus(&misc), S_OK);
    EXPECT_EQ(misc, 0x20191u);
    QSize extent;
    ASSERT_EQ(control->GetExtent(&extent), S_OK);
    EXPECT_EQ(extent, QSize(310, 150));
    QList<Guid> pages;
    ASSERT_EQ(control->GetPages(&pages), S_OK);
    EXPECT_EQ(pages.size(), 1);
    Guid libid;
    // The minor version starts at 9 so that the expected 0 can only come from the call.
    std::uint16_t major = 0, minor = 9;
    ASSERT_EQ(control->GetTypeLibrary(&libid, &major, &minor), S_OK);
    EXPECT_EQ(libid, quillo::LIBID_QUILLOLib);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(control->DoVerb(0, nullptr), E_NOTIMPL);

    void* events = &events;
    // The events interface is one the control calls out on, not one it implements, so asking for
    // it fails and clears the pointer.
    EXPECT_EQ(control->QueryInterface(_DQuilloEvents::IID, &events), E_NOINTERFACE);
    EXPECT_EQ(events, nullptr);

    ComPtr<IPersistProperties> persist = control.As<IPersistProperties>();
    ASSERT_TRUE(persist);
    ASSERT_EQ(persist->Load(
                  {{QStringLiteral("_Version"), 0x10000}, {QStringLiteral("BackColor"), 0xC0C0C0}}),
              S_OK);
    QVariantMap saved;
    ASSERT_EQ(persist->Save(&saved), S_OK);
    EXPECT_EQ(saved.value(QStringLiteral("BackColor")).toUInt(), 0xC0C0C0u);
    EXPECT_EQ(saved.value(QStringLiteral("_Version")).toUInt(), 0x10000u);
    // InitNew has to discard the loaded colour: the same map that held 0xC0C0C0 after the first
    // Save must hold the default 0x8000000F after the second.
    ASSERT_EQ(persist->InitNew(), S_OK);
    ASSERT_EQ(persist->Save(&saved), S_OK);
    EXPECT_EQ(saved.value(QStringLiteral("BackColor")).toUInt(), 0x8000000Fu);

    // Without its registration the type library is not reported.
    ASSERT_EQ(Unregister(), S_OK);
    // The control was created while the library was registered, so it has to consult the store at
    // the time of the call and not remember an earlier answer.
    EXPECT_EQ(control->GetTypeLibrary(&libid, &major, &minor), TYPE_E_LIBNOTREGISTERED);
}

TEST_F(QuilloModule, AControlOutlivingItsDialogFailsSafely)
{
    ASSERT_EQ(Register(), S_OK);
    auto dialog = std::make_unique<QWidget>();
    ComPtr<_DQuillo> control = host().CreateInstance<_DQuillo>(Prog, dialog.get());
    ASSERT_TRUE(control);
    control->SetText(QStringLiteral("x"));
    // Deleting the dialog deletes its child widgets, including the control's window, while the
    // reference held here keeps the control object itself alive.
    dialog.reset();
    EXPECT_EQ(control.As<IControl>()->Window(), nullptr);
    EXPECT_FALSE(control->Resize(640, 480));
    EXPECT_EQ(control->GetText(), QString());
    QVariant result;
    // The dispatch itself still succeeds; the lost window shows only in the method's own result,
    // false.
    EXPECT_EQ(control->Invoke(quillo::DISPID_Resize, DISPATCH_METHOD, {640, 480}, &result), S_OK);
    EXPECT_EQ(result, QVariant(false));
    control.Reset();
    // The control has to leave the module's count even though its window died first.
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

// Every case registers a module path that does not lead properly into the plugin folder, and the
// host has to refuse it before loading anything.
TEST_F(QuilloModule, RefusesModulesOutsideThePluginFolder)
{
    const QString outside = folder + QStringLiteral("/outside");
    QDir().mkpath(outside);
    const QString copy = outside + QStringLiteral("/libquillo-copied-outside.so");
    ASSERT_TRUE(QFile::copy(ModulePath, copy));
    const QString plugins = folder + QStringLiteral("/plugins");
    QDir().mkpath(plugins);
    ASSERT_TRUE(QFile::link(copy, plugins + QStringLiteral("/libquillo-link.so")));

    struct Case
    {
        QString pluginFolder;
        QString module;
    } const cases[] = {
        {PluginDir, copy},                                         // copied and registered there
        {plugins, plugins + QStringLiteral("/libquillo-link.so")}, // a symlink pointing out
        {plugins,
         plugins + QStringLiteral("/../outside/libquillo-copied-outside.so")}, // leaving through ..
        {plugins, QStringLiteral("libquillo-link.so")},                        // a relative name
    };
    for (const Case& c : cases) {
        platform::ClassRegistration reg;
        reg.clsid = quillo::CLSID_Quillo;
        reg.name = QStringLiteral("Quillo Control");
        reg.modulePath = c.module;
        reg.progId = Prog;
        ComponentStore s = store();
        // Writes the path straight into the store, as the module's own registration is not
        // involved, so the refusal has to come from the host. Each case replaces the previous
        // registration of the same class id.
        ASSERT_TRUE(s.RegisterClass(reg));
        const ComponentHost h(c.pluginFolder, s);
        EXPECT_FALSE(h.IsClassAvailable(Prog)) << c.module.toStdString();
        void* object = &object;
        EXPECT_EQ(h.CreateInstance(Prog, nullptr, IUnknown::IID, &object), REGDB_E_CLASSNOTREG)
            << c.module.toStdString();
        EXPECT_EQ(object, nullptr);
        // The class id has to be refused like the program id, or one form of name would get round
        // the path check.
        EXPECT_EQ(
            h.CreateInstance(quillo::CLSID_Quillo.ToString(), nullptr, IUnknown::IID, &object),
            REGDB_E_CLASSNOTREG);
    }
    // Loading a library runs its initialisers, so an error code is not enough: the copy must never
    // have been mapped. The second check covers the whole test folder, link included.
    EXPECT_FALSE(procMaps().contains("libquillo-copied-outside.so"));
    EXPECT_FALSE(procMaps().contains(QFile::encodeName(folder)));
}

TEST_F(QuilloModule, QuilloRegisterRunsTheExportsAndReportsTheResult)
{
    // Runs the tool as a separate process on this test's store and returns its exit code with what
    // it wrote to standard output.
    auto run = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRENNOCK_COMPONENT_FILE"), storeFile);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUILLO_REGISTER), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()));
    };
    auto [code, out] = run({});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(out.contains(QStringLiteral("S_OK"))) << out.toStdString();
    EXPECT_TRUE(store().FindClass(quillo::CLSID_Quillo));
    EXPECT_TRUE(store().FindTypeLib(quillo::LIBID_QUILLOLib, QStringLiteral("1.0")));

    std::tie(code, out) = run({QStringLiteral("-u")});
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(store().FindClass(quillo::CLSID_Quillo));
    EXPECT_FALSE(store().FindProgId(Prog));
    EXPECT_FALSE(store().FindTypeLib(quillo::LIBID_QUILLOLib, QStringLiteral("1.0")));

    const QString copy = folder + QStringLiteral("/libquillo.so");
    ASSERT_TRUE(QFile::copy(ModulePath, copy));
    // The copy lies outside the plugin folder, so the tool exits with 1, names the result and
    // registers nothing. A bad option is told apart by exit code 2.
    std::tie(code, out) = run({copy});
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.contains(QStringLiteral("REGDB_E_CLASSNOTREG"))) << out.toStdString();
    EXPECT_FALSE(store().FindClass(quillo::CLSID_Quillo));
    EXPECT_EQ(run({QStringLiteral("--bogus")}).first, 2);
}
