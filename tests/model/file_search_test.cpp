/*
 * Exercises the dialog that asks for a replacement when a file cannot be found, and the hook
 * through which loading code reaches such a prompt. Each dialog test runs the real modal loop and
 * triggers a button or a rejection from inside it. A stub takes the place of the system file
 * chooser, so the tests can inspect what it was asked and decide what it returns.
 */
#include "model/file_search.h"
#include "model/file_search_dlg.h"

#include "platform/messages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs the dialog with an action taken once it is shown.
int runWith(CFileSearch& dlg, std::function<void()> action)
{
    // exec blocks until the dialog closes, so the action is queued first and runs once the
    // dialog's event loop starts.
    QTimer::singleShot(0, &dlg, action);
    return dlg.exec();
}

} // namespace

TEST(FileSearch, ShowsThePathAndBrowses)
{
    QString askedFilter, askedInitial;
    CFileSearch::setFileChooser([&](QWidget*, const QString& initial, const QString& filter) {
        askedInitial = initial;
        askedFilter = filter;
        return QStringLiteral("/home/x/found.bmp");
    });
    CFileSearch dlg(QStringLiteral("C:\\Pics\\logo.bmp"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Missing File"));
    EXPECT_EQ(dlg.findChild<QPlainTextEdit*>(QStringLiteral("path"))->toPlainText(),
              QStringLiteral("C:\\Pics\\logo.bmp"));
    EXPECT_TRUE(dlg.browseButton()->isDefault());
    // Choosing a file closes the dialog with IDOK and puts the choice in Path, with no further
    // confirmation.
    EXPECT_EQ(runWith(dlg, [&] { dlg.browseButton()->click(); }), platform::IDOK);
    EXPECT_EQ(dlg.Path, QStringLiteral("/home/x/found.bmp"));
    EXPECT_EQ(askedFilter, QStringLiteral("*.bmp (*.bmp);;*.* (*)"));
    // The chooser receives the missing path with forward slashes, the form Qt uses.
    EXPECT_EQ(askedInitial, QStringLiteral("C:/Pics/logo.bmp"));
}

TEST(FileSearch, TheFirstFilterOffersTheMissingFilesOwnName)
{
    // The file dialog shows files through its first filter: a missing file without an
    // extension must be among them.
    for (const char* path : {"C:\\Data\\stock", "C:\\Pics\\logo.bmp"}) {
        QString askedFilter;
        CFileSearch::setFileChooser([&](QWidget*, const QString&, const QString& filter) {
            askedFilter = filter;
            // An empty answer cancels the browse; only the filter passed in matters here.
            return QString();
        });
        CFileSearch dlg(QString::fromLatin1(path));
        runWith(dlg, [&] { dlg.browseButton()->click(); });
        const QString first = askedFilter.section(QStringLiteral(";;"), 0, 0);
        // From a filter such as "*.bmp (*.bmp)" this takes the text after the bracket and drops
        // the closing one, leaving the patterns separated by spaces.
        const QString globs = first.section(QLatin1Char('('), 1).chopped(1);
        const QString name = QString::fromLatin1(path).section(QLatin1Char('\\'), -1);
        bool offered = false;
        // The converted wildcard must match the whole name. A pattern of *.* would fail for stock,
        // which has no dot.
        for (const QString& glob : globs.split(QLatin1Char(' ')))
            offered =
                offered || QRegularExpression(QRegularExpression::wildcardToRegularExpression(glob))
                               .match(name)
                               .hasMatch();
        EXPECT_TRUE(offered) << path << ": " << askedFilter.toStdString();
    }
}

TEST(FileSearch, CancelledBrowseAndAbortEndWithAbort)
{
    CFileSearch::setFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    {
        CFileSearch dlg(QStringLiteral("C:\\db"));
        EXPECT_EQ(runWith(dlg, [&] { dlg.browseButton()->click(); }), platform::IDABORT);
        // A cancelled browse leaves the original path in place.
        EXPECT_EQ(dlg.Path, QStringLiteral("C:\\db"));
    }
    {
        CFileSearch dlg(QStringLiteral("C:\\db"));
        EXPECT_EQ(runWith(dlg, [&] { dlg.abortButton()->click(); }), platform::IDABORT);
    }
    {
        CFileSearch dlg(QStringLiteral("C:\\db"));
        // Rejecting the dialog must also report IDABORT, so callers have a single result to check
        // for giving up.
        EXPECT_EQ(runWith(dlg, [&] { dlg.reject(); }), platform::IDABORT); // Escape, close
    }
}

TEST(FileSearch, LoadingCodeAsksTheInstalledHandler)
{
    // The setter returns the previous handler, which is put back at the end so that the stub does
    // not outlive this test.
    auto old = setMissingFileHandler([](const QString& p) { return p + QStringLiteral(".found"); });
    EXPECT_EQ(LocateMissingFile(QStringLiteral("/a")), QStringLiteral("/a.found"));
    setMissingFileHandler(old);
}
