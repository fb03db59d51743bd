#pragma once

#include <QString>
#include <QStringList>

// The command line of the label programs: a label file to open, or to print
// with "/p file" or "/pt file printer", and "nosplash". A flag is given with
// "-" or "/" in any letter case. Absolute paths start with "/" here, so an
// argument starting with "/" is a flag only when it names one of the flags
// the programs know; otherwise it is a path.
class CCommandLine
{
public:
    // What the command line asks the program to do.
    enum ShellCommand
    {
        FileNew,     // no file named: a new label
        FileOpen,    // open m_strFileName
        FilePrint,   // print m_strFileName on the default printer, then end
        FilePrintTo, // print m_strFileName on m_strPrinterName, then end
    };

    // Parses the arguments after the program's name.
    void Parse(const QStringList& arguments);
    // One parameter: param without its flag character when flag is set;
    // last is set for the final parameter.
    void ParseParam(const QString& param, bool flag, bool last);

    // The flags the programs know, compared without regard to case.
    static bool IsKnownFlag(const QString& name);
    // Whether an argument is a flag, and its name without the flag character.
    static bool SplitFlag(const QString& argument, QString* name);

    bool IsPrintCommand() const
    {
        return m_nShellCommand == FilePrint || m_nShellCommand == FilePrintTo;
    }

    ShellCommand m_nShellCommand = FileNew;
    bool m_bShowSplash = true;
    QString m_strFileName;
    QString m_strPrinterName;
    // Flags given with "-" that the programs do not know; they are ignored.
    QStringList m_unknownFlags;
    // Parameters beyond those a command takes; they are ignored.
    QStringList m_extraParams;
};

class CSignData;

// "/p file" and "/pt file printer": prints the label through PrintLabelFile
// (document/command_print.h) on the default or the named printer. Returns
// the process's exit status: 0 when the label was printed, 1 when it was not.
int PrintFromCommandLine(const CCommandLine& commandLine, CSignData& document);
