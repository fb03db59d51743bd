#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

// Message-box styles and answers with the values the programs' tables use.
enum MessageStyle : unsigned
{
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
};
enum MessageAnswer : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

struct Message
{
    int id = 0; // string-table id, 0 for a ready-made text
    QString text;
    unsigned style = MB_OK;
    int helpId = 0;
};

// Where messages go: a message box in the programs (platform/message_box.h,
// installed by the user interface), a recorder in tests.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual int show(const Message& message) = 0;
    // A note on how a long task is getting on, which asks nothing of anyone (what a print
    // waits for): written out by a sink without windows, dropped by one with them, whose
    // windows say it themselves.
    virtual void note(const QString& text) { (void)text; }
};

// The string table of the running program: ids to texts, read from a table
// file in which "\n", "\t", "\"" and "\\" stand for their characters.
class StringTable
{
public:
    // Loads a table (one "id<TAB>text" a line; "#" starts a comment line).
    // Tables loaded later add to and override earlier ones.
    static bool load(const QString& path);
    // Loads the table when a text is first asked for, in its turn among the
    // tables loaded: a run that shows no numbered text does not read it.
    static void loadWhenUsed(const QString& path);
    // The text of id; empty when the table has none.
    static QString text(int id);
    // Parses table text; exposed for the tests of the table files.
    static bool parse(const QByteArray& data, QHash<int, QString>* out, QString* error = nullptr);
};

// Shows the string-table text of id. Hides the splash screen first.
int ShowMessage(int id, unsigned style = MB_OK, int helpId = -1);
// The same for a text the caller formatted.
int ShowMessageText(const QString& text, unsigned style = MB_OK, int helpId = 0);

// Hands a note to the sink in force (MessageSink::note).
void ShowNote(const QString& text);

// Replaces the message sink; nullptr restores the default. Returns the old one.
MessageSink* setMessageSink(MessageSink* sink);
// The default sink, used while no other is set: the message box once the
// user interface installs it; none answers IDOK at once (a headless run).
MessageSink* setDefaultMessageSink(MessageSink* sink);
// Called before every message is shown (the splash screen hides itself).
void setBeforeMessageHook(std::function<void()> hook);
// Replaces "%1".."%9" in text by the arguments, as the programs' formatter does.
QString FormatString(QString text, const QStringList& args);

} // namespace platform
