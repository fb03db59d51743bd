/*
 * Lays out the lower pane of the browser and fills it from a label file. Load empties the
 * document, reads the file with plain messages held back, and records success in m_path; showLabel
 * takes the file's fields and the state of the Print button from that, and the signals go out
 * last. SetDocument and Create have to come before Load for there to be a document to read into
 * and a picture to fit. SetPlacement repeats the constructor's geometry for the real size, and
 * eventFilter answers tooltip events for the controls tagged with an id.
 */
#include "printstation/preview_pane.h"

#include "document/sign_data.h"
#include "model/element_list.h"
#include "model/globals.h"
#include "platform/messages.h"
#include "printing/sign_wnd.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QList>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace {

// The pane's size in its dialog units (417 x 111) and the Print button's
// (33 x 30), in pixels.
constexpr QSize kPaneSize(626, 180);
constexpr QSize kPrintSize(50, 49);
constexpr int kCaptionLeft = 5;
constexpr int kCaptionGap = 4;
constexpr int kRowTop = 5;
constexpr int kRowStep = 20;
constexpr int kRowHeight = 17;
constexpr int kTooltipMax = 79;

// While a label is read for the preview, the messages of the loading path
// that only inform are kept as the reason of a failure instead of shown in
// boxes; questions still go to the user.
class LoadMessages : public platform::MessageSink
{
public:
    // Objects of this class have to end in the reverse order of their making, since each puts back
    // the sink it found.
    LoadMessages() { m_previous = platform::setMessageSink(this); }
    ~LoadMessages() override { platform::setMessageSink(m_previous); }
    LoadMessages(const LoadMessages&) = delete;
    LoadMessages& operator=(const LoadMessages&) = delete;

    int show(const platform::Message& m) override
    {
        // The low four bits of the style name the set of buttons, so flags higher up do not hide a
        // plain OK box.
        if ((m.style & 0xF) == platform::MB_OK) {
            if (first.isEmpty())
                first = m.text;
            return platform::IDOK;
        }
        if (m_previous)
            return m_previous->show(m);
        // With no earlier sink the question needs a real box. This object steps aside first, so
        // that the message does not come back to show.
        platform::setMessageSink(nullptr);
        const int answer = platform::ShowMessageText(m.text, m.style, m.helpId);
        platform::setMessageSink(this);
        return answer;
    }

    QString first;

private:
    platform::MessageSink* m_previous = nullptr;
};

} // namespace

CPreviewPane::CPreviewPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PreviewWnd"));
    resize(kPaneSize);
    const std::pair<int, QString> captions[] = {
        {IdFolder, tr("Folder:")},
        {IdFile, tr("File:")},
        {IdTitle, tr("Title:")},
        {IdAuthor, tr("Author:")},
        {IdDescription, tr("Description:")},
    };
    // The captions are as wide as the widest of them and the rows as high
    // as their text, in whatever font the desktop gives them.
    QList<QLabel*> labels;
    for (const auto& caption : captions)
        labels << new QLabel(caption.second, this);
    int captionWidth = 0, rowHeight = kRowHeight;
    for (const QLabel* caption : std::as_const(labels)) {
        captionWidth = std::max(captionWidth, caption->sizeHint().width());
        rowHeight = std::max(rowHeight, caption->sizeHint().height());
    }
    // Rows keep their gap in a larger font: a height of 17 gives a step of 20, a height of 24 a
    // step of 27.
    const int rowStep = std::max(kRowStep, rowHeight + kRowStep - kRowHeight);
    const int fieldLeft = kCaptionLeft + captionWidth + kCaptionGap;
    int top = kRowTop;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const int id = captions[i].first;
        labels[i]->setGeometry(kCaptionLeft, top, captionWidth, rowHeight);
        if (id != IdDescription) {
            auto* field = new QLabel(this);
            field->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // Fields end five pixels left of the pane's middle: with captions 70 wide a field
            // starts at 79 and is 313 - 5 - 79 = 229 wide.
            field->setGeometry(fieldLeft, top, kPaneSize.width() / 2 - 5 - fieldLeft, rowHeight);
            (id == IdFolder  ? m_folder
             : id == IdFile  ? m_file
             : id == IdTitle ? m_title
                             : m_author) = field;
        }
        top += rowStep;
    }
    m_folder->setObjectName(QStringLiteral("Folder"));
    m_file->setObjectName(QStringLiteral("FileName"));
    m_title->setObjectName(QStringLiteral("Title"));
    m_author->setObjectName(QStringLiteral("Author"));
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("Description"));
    m_description->setReadOnly(true);
    // The loop has moved top one step past the last row, so the description starts at top -
    // rowStep, level with its caption: with steps of 20, at 105 - 20 = 85, and 90 high.
    m_description->setGeometry(fieldLeft, top - rowStep, kPaneSize.width() / 2 - 5 - fieldLeft,
                               kPaneSize.height() - 5 - (top - rowStep));

    // The Print button: raised (not flat), the print icon, greyed until a
    // label is loaded.
    m_print = new QToolButton(this);
    m_print->setObjectName(QStringLiteral("Print"));
    m_print->setAutoRaise(false);
    m_print->setIcon(QIcon(QStringLiteral(":/icons/print.svg")));
    m_print->setIconSize(QSize(32, 32));
    m_print->resize(kPrintSize);
    m_print->setEnabled(false);
    connect(m_print, &QToolButton::clicked, this, &CPreviewPane::printRequested);

    for (int id : {IdFolder, IdFile, IdTitle, IdAuthor, IdDescription, IdPrint})
        if (QWidget* w = Control(id)) {
            w->setProperty("controlId", id);
            w->installEventFilter(this);
        }
    // A greyed button gets no tooltip events of its own.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

CPreviewPane::~CPreviewPane() = default;

bool CPreviewPane::Create()
{
    if (m_label)
        return true;
    auto* label = new CSignWnd(this);
    label->setObjectName(QStringLiteral("LabelWnd"));
    if (!label->Create(this)) {
        delete label;
        return false;
    }
    m_label = label;
    theLabelWnd = m_label;
    // Only now does SetPlacement have a label window to place, so the layout is run again for the
    // current geometry.
    SetPlacement(geometry());
    return true;
}

bool CPreviewPane::Load(const QString& path)
{
    // A selection that changed while a label's data loads waits for nothing:
    // the label being loaded stays.
    if (m_document && m_document->IsLoading())
        return false;
    // Cleared before anything can fail: from here a non-empty m_path means that a label was read,
    // and showLabel and the result rest on that.
    m_path.clear();
    QString reason;
    if (m_document) {
        m_document->DeleteContents();
        m_document->SetPathName(QString(), false);
        if (!path.isEmpty()) {
            // A label looked at is not a recent file; only printing makes it one.
            auto recent = std::exchange(m_document->AddToRecentFiles, {});
            // Lives only for the read, so the earlier sink is back before any signal is sent; its
            // text is copied to reason before it goes.
            LoadMessages messages;
            const QString absolute = QFileInfo(path).absoluteFilePath();
            if (m_document->OnOpenDocument(absolute)) {
                m_path = path;
                reason = messages.first;
                // The folder is kept with a closing slash, /labels/a.lab giving /labels/; the test
                // spares the root folder a second one.
                theLastTemplatePath = QFileInfo(absolute).absolutePath();
                if (!theLastTemplatePath.endsWith(QLatin1Char('/')))
                    theLastTemplatePath += QLatin1Char('/');
            } else {
                // Whatever the failed read left goes.
                m_document->DeleteContents();
                reason = messages.first;
            }
            m_document->AddToRecentFiles = std::move(recent);
        }
    }
    // The fields and the picture are brought up to date before the signals, so a slot that reads
    // the pane sees the new state.
    showLabel();
    if (m_label)
        m_label->FitLabel();
    // labelChanged goes out first and the reason follows it. An empty path sends labelChanged
    // alone and returns false; without a document, a given path ends in loadFailed with the path
    // as its text.
    emit labelChanged();
    if (!path.isEmpty() && m_path.isEmpty())
        emit loadFailed(reason.isEmpty() ? QDir::toNativeSeparators(path) : reason);
    else if (!reason.isEmpty())
        emit loadNote(reason);
    return !m_path.isEmpty();
}

void CPreviewPane::SetFolder(const QString& folder)
{
    m_folder->setText(QDir::toNativeSeparators(folder));
}

QString CPreviewPane::FolderText() const
{
    return m_folder->text();
}

QWidget* CPreviewPane::Control(int id) const
{
    switch (id) {
    case IdFolder:
        return m_folder;
    case IdFile:
        return m_file;
    case IdTitle:
        return m_title;
    case IdAuthor:
        return m_author;
    case IdDescription:
        return m_description;
    case IdPrint:
        return m_print;
    default:
        return nullptr;
    }
}

QString CPreviewPane::FieldText(int id) const
{
    if (id == IdDescription)
        return m_description->toPlainText();
    // The cast gives null for the Print button and for an unknown id, and both read as empty text.
    auto* label = qobject_cast<QLabel*>(Control(id));
    return label ? label->text() : QString();
}

void CPreviewPane::SetPlacement(const QRect& rect)
{
    setGeometry(rect);
    const int w = rect.width();
    const int h = rect.height();
    // Right and bottom edges here are one past the last pixel.
    const QSize button = m_print->size();
    // For a pane of 626 by 180 the button lands at 571, 126, and the label gets x from 318 to 566
    // and y from 5 to 175.
    m_print->move(w - 5 - button.width(), h - 5 - button.height());
    for (QWidget* field : {static_cast<QWidget*>(m_folder), static_cast<QWidget*>(m_file),
                           static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_author),
                           static_cast<QWidget*>(m_description)}) {
        const QPoint topLeft = field->pos();
        // Only the description stretches downwards; the other fields keep the row height from the
        // constructor.
        const int bottom = field == m_description ? h - 5 : topLeft.y() + field->height();
        field->setGeometry(topLeft.x(), topLeft.y(), std::max(0, w / 2 - 5 - topLeft.x()),
                           std::max(0, bottom - topLeft.y()));
    }
    if (m_label) {
        const int left = w / 2 + 5;
        const int top = m_folder->y();
        const int right = m_print->x() - 5;
        const int bottom = m_description->y() + m_description->height();
        m_label->SetPlacement(
            QRect(left, top, std::max(0, right - left), std::max(0, bottom - top)));
    }
}

QString CPreviewPane::OnToolTipText(int id) const
{
    int stringId = id;
    if (id == IdPrint && theElementList.HasVariableData())
        stringId = IdDataEntryTip;
    const QString text = platform::StringTable::text(stringId);
    // A string of ab, line feed, cd gives cd.
    const int lf = text.indexOf(QLatin1Char('\n'));
    if (lf < 0)
        return QString();
    return text.mid(lf + 1).left(kTooltipMax);
}

bool CPreviewPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QVariant id = watched->property("controlId");
        if (id.isValid()) {
            const QString tip = OnToolTipText(id.toInt());
            auto* help = static_cast<QHelpEvent*>(event);
            // An empty text takes away a tip still showing from another control.
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, static_cast<QWidget*>(watched));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CPreviewPane::showLabel()
{
    // Both are needed: the texts come from the document, and m_path says that its contents are a
    // label read by Load.
    const bool loaded = !m_path.isEmpty() && m_document;
    m_file->setText(loaded ? QFileInfo(m_path).fileName() : QString());
    m_title->setText(loaded ? m_document->Title : QString());
    m_author->setText(loaded ? m_document->Author : QString());
    m_description->setPlainText(loaded ? m_document->Description : QString());
    m_print->setEnabled(loaded);
}
