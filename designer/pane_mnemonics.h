#pragma once

#include <QString>

class QWidget;

// The property pane's captions, each one Alt+letter from its field: every
// caption of a field (a label with a buddy, a check box, a radio button)
// that has no mnemonic is given one, a letter of its text that no other
// caption of its page underlines and that the menu bar does not take. Each
// page of a tabbed form is a page of its own; the rest of the form is one.
namespace pane_mnemonics {

// The letter a caption's mnemonic underlines, in lower case; null for none.
QChar MnemonicOf(const QString& text);

// The mnemonics of the form's captions; taken holds the letters (lower case)
// the window's menu bar answers.
void Give(QWidget* form, const QString& taken);

} // namespace pane_mnemonics
