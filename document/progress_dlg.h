#pragma once

#include "model/progress_sink.h"

#include <QPointer>
#include <QString>

#include <memory>

class QProgressBar;
class QProgressDialog;
class QWidget;

// The progress of a label file being loaded or saved (and of long picture
// steps): a bar with a percentage, stepped once per record. While it lives a
// modeless dialog shows it and the owner window takes no input; without a
// widget application it only counts. The serialisation pumps no events, so
// the bar is repainted directly as it moves.
class CProgressDialog : public ProgressSink
{
public:
    // Range 0..100, step 10; the caption is the text of a string id.
    explicit CProgressDialog(int captionId);
    ~CProgressDialog() override;
    CProgressDialog(const CProgressDialog&) = delete;
    CProgressDialog& operator=(const CProgressDialog&) = delete;

    // Shows the dialog over the top-level window of parent (the active window
    // when there is none) and disables that owner while the dialog lives.
    // False, with the owner left as it was, when no dialog can be shown.
    bool Create(QWidget* parent = nullptr);
    void SetRange(int lower, int upper);
    void SetStep(int step) { Step = step; }
    // Moves the bar; returns the previous position.
    int SetPos(int position);
    // Advances by the step; past the upper end the bar starts over from the
    // lower end, as the percentage does.
    void StepIt() override;

    int GetPos() const { return Position; }
    // "25%": (position - lower) * 100 / (upper - lower), shown as it is when
    // it is 100 and modulo 100 otherwise; "100%" for an empty range.
    QString PercentText() const { return m_percent; }
    bool OwnerIsDisabled() const { return OwnerDisabled; }
    QProgressDialog* dialog() const { return m_dialog.get(); }

    static QString FormatPercent(qint64 position, int lower, int upper);

    // Makes this dialog the document's progress display (stepped once per
    // record, over the document's main window).
    static void InstallForDocuments();

    int CaptionId;
    int Lower = 0;
    int Upper = 100;
    int Step = 10;

private:
    void show(qint64 percentPosition);

    int Position = 0;
    QPointer<QWidget> Owner;
    bool OwnerDisabled = false;
    // The owner's control with the keyboard before it was disabled (which
    // took the focus from it); it gets it back when the owner is enabled.
    QPointer<QWidget> m_ownerFocus;
    QString m_percent;
    std::unique_ptr<QProgressDialog> m_dialog;
    QProgressBar* m_bar = nullptr;
};
