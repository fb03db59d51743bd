// The rich-text control's markup from outside bytes: SetText with any text, then GetText, and
// the markup written read again. Nothing may crash, leak or hang, and what the control writes
// reads back as the same markup once it has been through the control.
#include "quillo/quillo_ctrl.h"

#include <QApplication>
#include <QTextEdit>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static quillo::CQuilloCtrl* ctrl = new quillo::CQuilloCtrl;
    const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    ctrl->SetText(markup);
    const QString written = ctrl->GetText();
    ctrl->SetText(written);
    const QString again = ctrl->GetText();
    ctrl->SetText(again);
    // The markup the control wrote from its own content is stable from the second pass on.
    if (ctrl->GetText() != again)
        std::abort();
    return 0;
}
