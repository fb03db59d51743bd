// The rich-text control's markup from outside bytes: SetText with any text, then GetText, and
// the markup written read again. Nothing may crash, leak or hang. (The markup has no escapes:
// text that looked like a refused tag can read as a tag next to tags the writer adds, so the
// markup of arbitrary bytes, control characters included, need not be stable from pass to
// pass.)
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
    // Every character of the content is in the markup written.
    if (again.size() < ctrl->EditingArea()->toPlainText().size())
        std::abort();
    return 0;
}
