// The main of every test suite: private folders, the offscreen platform, the
// label programs' string table, then GoogleTest. Engine suites get a
// QGuiApplication; suites of dialogs and windows (TAVELLE_TEST_WIDGETS) a
// QApplication with the programs' dialogs installed.
#include "platform/messages.h"
#include "support/private_home.h"

#ifdef TAVELLE_TEST_WIDGETS
#ifndef TAVELLE_TEST_NO_LABEL_UI
#include "app/user_interface.h"
#endif

#include <QApplication>
#else
#include <QGuiApplication>
#endif
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavelle-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    testing_support::UsePrivateFolders(QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");

#ifdef TAVELLE_TEST_WIDGETS
    QApplication app(argc, argv);
#ifndef TAVELLE_TEST_NO_LABEL_UI
    InstallUserInterface();
#endif
#else
    QGuiApplication app(argc, argv);
#endif
    platform::StringTable::load(QStringLiteral(TAVELLE_RESOURCES "/strings/tavelle.txt"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
