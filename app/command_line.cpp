/*
 * Turns the program's arguments into a command, a file name, a printer name and lists of
 * leftovers. Parse() walks the arguments in order, SplitFlag() tells flags from names, and
 * ParseParam() stores each one. What a name means depends on what came before it, so the order of
 * the arguments matters. PrintFromCommandLine() then carries out a print command with the result.
 */
#include "app/command_line.h"

#include "document/command_print.h"

namespace {

const QString kNoSplash = QStringLiteral("nosplash");
const QString kPrint = QStringLiteral("p");
const QString kPrintTo = QStringLiteral("pt");

} // namespace

bool CCommandLine::IsKnownFlag(const QString& name)
{
    return name.compare(kNoSplash, Qt::CaseInsensitive) == 0 ||
           name.compare(kPrint, Qt::CaseInsensitive) == 0 ||
           name.compare(kPrintTo, Qt::CaseInsensitive) == 0;
}

// "-p" and "--p" both give "p", and a lone "-" is a name. After a dash any word counts as a flag,
// but after a slash only a known one does: "/P" is a flag while "/home/x.lab" stays a path. The
// name is meaningful only when the result is true.
bool CCommandLine::SplitFlag(const QString& argument, QString* name)
{
    if (argument.size() < 2)
        return false;
    if (argument.startsWith(QLatin1Char('-'))) {
        // "--nosplash" reads like "-nosplash".
        *name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
        return !name->isEmpty();
    }
    if (argument.startsWith(QLatin1Char('/'))) {
        const QString rest = argument.mid(1);
        if (!IsKnownFlag(rest))
            return false; // a path
        *name = rest;
        return true;
    }
    return false;
}

void CCommandLine::Parse(const QStringList& arguments)
{
    bool flagsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool last = i + 1 == arguments.size();
        // "--" ends the flags: what follows are names, whatever they start with.
        if (!flagsEnded && argument == QStringLiteral("--")) {
            flagsEnded = true;
            // Even with nothing after it, the last argument must reach ParseParam() marked as
            // last, or "x.lab --" would not become an open command.
            if (last)
                ParseParam(QString(), false, true);
            continue;
        }
        QString name;
        // Where a print command expects its file, a name starting with "-" that is no
        // known flag is that file ("-x.lab").
        const bool fileExpected = IsPrintCommand() && m_strFileName.isEmpty();
        // In "-p -x.lab" the second argument is the file, while in "-p -nosplash x.lab" the known
        // flag is still obeyed and x.lab is the file.
        if (!flagsEnded && SplitFlag(argument, &name) &&
            !(fileExpected && argument.startsWith(QLatin1Char('-')) && !IsKnownFlag(name)))
            ParseParam(name, true, last);
        else
            ParseParam(argument, false, last);
    }
    if (arguments.isEmpty())
        ParseParam(QString(), false, true);
}

void CCommandLine::ParseParam(const QString& param, bool flag, bool last)
{
    if (flag) {
        if (param.compare(kNoSplash, Qt::CaseInsensitive) == 0)
            m_bShowSplash = false;
        else if (param.compare(kPrintTo, Qt::CaseInsensitive) == 0)
            m_nShellCommand = FilePrintTo;
        else if (param.compare(kPrint, Qt::CaseInsensitive) == 0)
            m_nShellCommand = FilePrint;
        else
            m_unknownFlags << param;
    } else if (!param.isEmpty()) {
        // The first name is the file. A second one is the printer only if the print-to flag came
        // earlier: "-pt x.lab Office" prints to Office, but after "-p" the same word goes to the
        // extra parameters.
        if (m_strFileName.isEmpty())
            m_strFileName = param;
        else if (m_nShellCommand == FilePrintTo && m_strPrinterName.isEmpty())
            m_strPrinterName = param;
        else
            m_extraParams << param;
    }
    // A file named without a command is opened.
    if (last && m_nShellCommand == FileNew && !m_strFileName.isEmpty())
        m_nShellCommand = FileOpen;
}

// Call this only for a print command, since anything other than FilePrint takes the print-to path.
// No printer is passed for FilePrint, whereas print-to passes its name even when it is empty.
int PrintFromCommandLine(const CCommandLine& commandLine, CSignData& document)
{
    if (commandLine.m_nShellCommand == CCommandLine::FilePrint)
        return PrintLabelFile(commandLine.m_strFileName, std::nullopt, document);
    return PrintLabelFile(commandLine.m_strFileName, commandLine.m_strPrinterName, document);
}
