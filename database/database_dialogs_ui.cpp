/*
 * Shows the database layer's errors, warnings and questions as Qt dialogs.
 * InstallDatabaseDialogs() creates a WidgetDialogs object, keeps it for the rest of the run or
 * until the next installation, and registers it with database_services. Each of its overrides
 * first checks that a widget application exists, falling back to the windowless answer if not,
 * then runs the beforeShow callback, and then runs a modal dialog over the active window. The
 * dialogs' results are translated to the platform's IDOK and IDCANCEL style of answer that the
 * callers test.
 */
#include "database_dialogs_ui.h"

#include "database_dialogs.h"
#include "store_dialogs.h"

#include "platform/messages.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLabel* textLabel(const QString& text, QWidget* parent, const char* name)
{
    // Plain text is forced because a label otherwise guesses the format: a driver message or path
    // containing something like <b> would be rendered as markup instead of shown. The object name
    // lets the label be found with findChild().
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLabel* iconLabel(QStyle::StandardPixmap which, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    const int size = parent->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(parent->style()->standardIcon(which).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    return icon;
}

// Puts an icon left of a column of widgets.
QVBoxLayout* iconLayout(QDialog* dialog, QStyle::StandardPixmap which)
{
    // Constructing the outer layout with the dialog makes it the dialog's own layout. The
    // constructors rely on that: they fill the returned column and then add the buttons through
    // layout(), which puts them below the icon and text.
    auto* outer = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(iconLabel(which, dialog), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    row->addLayout(column, 1);
    outer->addLayout(row);
    return column;
}

bool hasWidgets()
{
    // Widgets need a QApplication. With a plain QCoreApplication, or with no application object at
    // all, the cast gives nullptr and the callers take the windowless path.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

class WidgetDialogs : public DatabaseDialogs
{
public:
    explicit WidgetDialogs(std::function<void()> beforeShow) : m_before(std::move(beforeShow)) {}

    int ShowComError(const QString& description) override
    {
        if (!hasWidgets())
            return DatabaseDialogs::ShowComError(description);
        // Run only once a dialog is certain to appear, so the callback has no effect on the
        // windowless path.
        before();
        CMDACErrorDlg dlg(description, QApplication::activeWindow());
        return dlg.exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
    }
    int ShowTextWarning(const QString& spreadsheet, const QString& fields, int askFlag) override
    {
        if (!hasWidgets())
            return DatabaseDialogs::ShowTextWarning(spreadsheet, fields, askFlag);
        before();
        CMDACTextWarnDlg dlg(spreadsheet, fields, askFlag, QApplication::activeWindow());
        return dlg.Run();
    }
    int ShowProviderWarning(const QString& detail) override
    {
        if (!hasWidgets())
            return DatabaseDialogs::ShowProviderWarning(detail);
        before();
        ACEWarning dlg(detail, QApplication::activeWindow());
        // The result is ignored, since the warning offers nothing to choose: closing it in any way
        // counts as IDOK.
        dlg.exec();
        return platform::IDOK;
    }
    bool AskPassword(const QString& server, const QString& user, QString* password) override
    {
        if (!hasWidgets())
            return false;
        before();
        bool ok = false;
        // The ok flag, not the text, tells a cancelled question from an empty password: confirming
        // an empty field returns true with an empty string, while Cancel returns false and leaves
        // the output alone.
        const QString text = QInputDialog::getText(
            QApplication::activeWindow(), QObject::tr("Database Password"),
            QObject::tr("The database server %1 asks for the password of %2:")
                .arg(server, user.isEmpty() ? QObject::tr("your user name") : user),
            QLineEdit::Password, QString(), &ok);
        if (!ok)
            return false;
        *password = text;
        return true;
    }
    int AskReplaceStoreRecord(bool newAllowed) override
    {
        if (!hasWidgets())
            return DatabaseDialogs::AskReplaceStoreRecord(newAllowed);
        before();
        COverwriteDlg dlg(newAllowed, QApplication::activeWindow());
        return dlg.Run();
    }

private:
    void before()
    {
        if (m_before)
            m_before();
    }
    std::function<void()> m_before;
};

std::unique_ptr<WidgetDialogs> theWidgetDialogs;

} // namespace

CMDACErrorDlg::CMDACErrorDlg(const QString& description, QWidget* parent) : QDialog(parent)
{
    using namespace database_texts;
    setWindowTitle(ErrorTitle());
    QVBoxLayout* column = iconLayout(this, QStyle::SP_MessageBoxCritical);
    column->addWidget(textLabel(ErrorIntro(), this, "intro"));
    m_description = textLabel(QuotedDescription(description), this, "description");
    // Lets the user select and copy the driver's message, for example to pass it on.
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_description);
    column->addWidget(textLabel(ErrorAdvice(), this, "advice"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout()->addWidget(buttons);
}

QString CMDACErrorDlg::DescriptionText() const
{
    return m_description->text();
}

CMDACTextWarnDlg::CMDACTextWarnDlg(const QString& spreadsheet, const QString& fields, int askFlag,
                                   QWidget* parent)
    : QDialog(parent)
{
    using namespace database_texts;
    setWindowTitle(ErrorTitle());
    QVBoxLayout* column = iconLayout(this, QStyle::SP_MessageBoxWarning);
    column->addWidget(textLabel(TextWarningIntro(), this, "intro"));
    auto* grid = new QGridLayout;
    auto* sheet = new QLineEdit(spreadsheet, this);
    sheet->setReadOnly(true);
    sheet->setObjectName(QStringLiteral("spreadsheet"));
    auto* affected = new QPlainTextEdit(fields, this);
    affected->setReadOnly(true);
    affected->setObjectName(QStringLiteral("fields"));
    grid->addWidget(new QLabel(tr("Spreadsheet:"), this), 0, 0);
    grid->addWidget(sheet, 0, 1);
    grid->addWidget(new QLabel(tr("Affected fields/\n elements:"), this), 1, 0, Qt::AlignTop);
    grid->addWidget(affected, 1, 1);
    column->addLayout(grid);
    column->addWidget(textLabel(TextWarningAdvice(), this, "advice"));
    QLabel* press = textLabel(TextWarningContinue(), this, "press");
    column->addWidget(press);

    auto* buttons = new QDialogButtonBox(this);
    // The roles only place the buttons in the platform's usual order. The box's accepted and
    // rejected signals are not connected; each button ends the dialog itself through done() with a
    // platform code.
    m_continue = buttons->addButton(tr("Continue"), QDialogButtonBox::AcceptRole);
    m_abort = buttons->addButton(tr("Abort"), QDialogButtonBox::RejectRole);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    connect(m_continue, &QPushButton::clicked, this, [this] { done(platform::IDOK); });
    connect(m_abort, &QPushButton::clicked, this, [this] { done(platform::IDCANCEL); });
    connect(m_ok, &QPushButton::clicked, this, [this] { done(platform::IDOK); });
    layout()->addWidget(buttons);
    // All three buttons are created and the unwanted ones hidden, so the accessors return valid
    // pointers in both modes. Run() later reads the mode back from which button is hidden.
    if (askFlag) {
        m_ok->hide();
        m_continue->setDefault(true);
    } else {
        m_continue->hide();
        m_abort->hide();
        press->hide();
        m_ok->setDefault(true);
    }
}

int CMDACTextWarnDlg::Run()
{
    // isHidden() reports an explicit hide(), so it still tells the two modes apart after exec()
    // has closed the dialog. isVisible() would not do, being false for every button of a closed
    // dialog.
    const int r = exec();
    // Escape and the window's close button end it as Abort (or OK when only
    // OK is offered).
    if (r == QDialog::Rejected)
        return m_ok->isHidden() ? platform::IDCANCEL : platform::IDOK;
    return r;
}

ACEWarning::ACEWarning(const QString& detail, QWidget* parent) : QDialog(parent)
{
    using namespace database_texts;
    setWindowTitle(ProviderWarningTitle());
    QVBoxLayout* column = iconLayout(this, QStyle::SP_MessageBoxWarning);
    column->addWidget(textLabel(ProviderWarningIntro(), this, "intro"));
    column->addWidget(textLabel(detail, this, "detail"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so the box emits rejected and never accepted for it;
    // without this connection the button would do nothing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout()->addWidget(buttons);
}

void InstallDatabaseDialogs(std::function<void()> beforeShow)
{
    // The unique_ptr owns the object and setDialogs() only borrows it, so the registration must
    // follow at once: on a repeated call the assignment has just destroyed the object registered
    // before.
    theWidgetDialogs = std::make_unique<WidgetDialogs>(std::move(beforeShow));
    database_services::setDialogs(theWidgetDialogs.get());
}
