#pragma once

// The data-entry pane's print steps through both label programs, one table for the two: each
// row runs a program's pane probe (tests/support/pane_probe.h: the program's main() on a label
// of tests/fixtures/pane_labels/, one step of the pane) under a virtual display of its own
// against a private scheduler, and holds what the user saw (the message boxes, in order) and
// what the scheduler got (the jobs it holds of any state, the files its queue captured).
#include "support/cups_scheduler.h"
#include "support/pdf_info.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace pane_rows {

struct Row
{
    const char* name; // the test's name
    const char* what;
    const char* label; // in tests/fixtures/pane_labels/
    const char* data;  // the data file beside it, or null
    QStringList step;  // the probe's step
    // The message boxes in order, each by the parts its text holds.
    std::vector<QStringList> boxes;
    bool prints = false; // jobs reach the scheduler (none otherwise)
};

// The code of 2,500 sevens, as a message shows it: its first 59 characters and an ellipsis.
inline QString shortenedLongValue()
{
    return QStringLiteral("\"%1\u2026\" (2500 characters)").arg(QString(59, QLatin1Char('7')));
}

inline std::vector<Row> rows()
{
    const QString counterPast =
        QStringLiteral("the barcode \"Bars\" cannot encode the value \"1000000000000\" of the "
                       "variable \"Counter\": the check character");
    const QString nothing = QStringLiteral("; nothing was printed.");
    const QString copiesNoNumber =
        QStringLiteral("Record 2 cannot be printed: the copy quantity \"abc\" of the field "
                       "\"Qty\" is not a whole number from 0 to 9999; nothing was printed.");
    return {
        // A counter 999999999998 feeding an EAN-13: the third of five data sets outgrows it.
        {"BatchPastTheCounter",
         "Serialised Batch 5 past the EAN-13's numbers",
         "counter_ean13.lab",
         nullptr,
         {QStringLiteral("batch"), QStringLiteral("5")},
         {{QStringLiteral("In data set 3 of 5, ") + counterPast, nothing}}},
        // The same with a UPC-E of six digits from 999998.
        {"BatchPastTheUpcE",
         "Serialised Batch 5 past the UPC-E's numbers",
         "counter_upce.lab",
         nullptr,
         {QStringLiteral("batch"), QStringLiteral("5")},
         {{QStringLiteral("In data set 3 of 5, the barcode \"Bars\" cannot encode the value "
                          "\"1000000\" of the variable \"Counter\": UPC-E takes 6 characters, "
                          "the value has 7"),
           nothing}}},
        // Two data sets fit: the harness sees what is printed.
        {"BatchWithinTheCounter",
         "Serialised Batch 2 within the EAN-13's numbers",
         "counter_ean13.lab",
         nullptr,
         {QStringLiteral("batch"), QStringLiteral("2")},
         {},
         true},
        // The same counter over five records of a text file: record 3 outgrows it.
        {"PrintAllPastTheCounter",
         "Print All of five records past the EAN-13's numbers",
         "counter_ean13_csv.lab",
         "parts.csv",
         {QStringLiteral("print-all")},
         {{QStringLiteral("Print 5 labels ?")},
          {QStringLiteral("Record 3 cannot be printed: ") + counterPast, nothing}}},
        // A record's copy quantity that is no number: its own Print says what Print All says.
        {"PrintOfCopiesNoNumber",
         "Print of a record whose copy quantity is no number",
         "copies_csv.lab",
         "copies.csv",
         {QStringLiteral("record"), QStringLiteral("2")},
         {{copiesNoNumber}}},
        {"PrintAllOverCopiesNoNumber",
         "Print All over a record whose copy quantity is no number",
         "copies_csv.lab",
         "copies.csv",
         {QStringLiteral("print-all")},
         {{QStringLiteral("Print 3 labels ?")}, {copiesNoNumber}}},
        // A value of 2,500 characters the EAN-13 refuses, shortened in the box.
        {"PrintOfALongValue",
         "Print of a record whose code is 2,500 characters long",
         "copies_csv.lab",
         "copies.csv",
         {QStringLiteral("record"), QStringLiteral("3")},
         {{QStringLiteral("barcode \"Bars\" cannot encode the value ") + shortenedLongValue() +
               QStringLiteral(": EAN-13 takes 12 or 13 characters, the value has 2500"),
           nothing}}},
    };
}

// The lines of the probe's output that start with prefix, without it.
inline QStringList linesAfter(const QString& out, const QString& prefix)
{
    QStringList found;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.startsWith(prefix))
            found << line.mid(prefix.size());
    return found;
}

// A row as the test list names it.
inline void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.what;
}

inline std::string rowName(const testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// A row through the probe of one program, against a scheduler of its own.
inline void runRow(const Row& row, const QString& probe)
{
    for (const char* tool : {"Xvfb", "xauth", "cupsd", "lpstat", "pdftotext"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty() &&
            !QFile::exists(QStringLiteral("/usr/sbin/") + QLatin1String(tool)))
            GTEST_SKIP() << tool << " is not installed";
    testing_support::PrivateCupsScheduler cups;
    ASSERT_TRUE(cups.running()) << cups.skipReason();
    SCOPED_TRACE(row.what);
    const QString folder =
        testing_support::makeFolder(QStringLiteral("pane-row-") + QLatin1String(row.name));
    for (const char* file : {row.label, row.data})
        if (file)
            testing_support::writeFile(
                folder + QLatin1Char('/') + QLatin1String(file),
                testing_support::readFixture(QStringLiteral("pane_labels/") + QLatin1String(file)));

    QProcess p;
    p.setProcessEnvironment(cups.environment(testing_support::withoutDisplay()));
    p.setWorkingDirectory(folder);
    testing_support::startUnderX(
        p, folder, QStringLiteral("1280x900x24"),
        QStringList{probe, folder + QLatin1Char('/') + QLatin1String(row.label)} + row.step);
    ASSERT_TRUE(p.waitForStarted(10000)) << "the probe did not start";
    // The probe ends itself after 80 s with its reason; this is the last resort, within the
    // suite's limit of two minutes a test.
    if (!p.waitForFinished(100000)) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "the probe did not end within 100 s";
    }
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << err.toStdString();
    ASSERT_TRUE(out.contains(QStringLiteral("\ndone\n"))) << out.toStdString() << err.toStdString();

    // The boxes of the row, in order, each holding what the row says of it.
    const QStringList shown = linesAfter(out, QStringLiteral("message "));
    ASSERT_EQ(size_t(shown.size()), row.boxes.size()) << out.toStdString();
    for (int i = 0; i < shown.size(); ++i)
        for (const QString& part : row.boxes[size_t(i)])
            EXPECT_TRUE(shown[i].contains(part))
                << "box " << i + 1 << ": " << shown[i].toStdString() << "\nlacks "
                << part.toStdString();

    // The probe's process has ended, so whatever it handed over is with the scheduler: the jobs
    // it holds of any state, and the files its queue captured.
    const QStringList files = cups.capture().entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
    if (!row.prints) {
        EXPECT_EQ(cups.jobs(), QStringList());
        EXPECT_EQ(files, QStringList());
        return;
    }
    EXPECT_FALSE(cups.jobs().isEmpty());
    const QStringList pdfs = cups.capturedJobs(1);
    ASSERT_FALSE(pdfs.isEmpty()) << "no job was captured";
    for (const QString& pdf : pdfs)
        for (const QString& page : testing_support::pdfTextPages(pdf))
            EXPECT_FALSE(page.contains(QStringLiteral("BARCODE DATA INVALID")))
                << pdf.toStdString();
}

} // namespace pane_rows
