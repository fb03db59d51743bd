#pragma once

class QKeyEvent;
class QObject;

namespace platform {

// Whether a key press is Alt with a letter (or another printable character)
// that reached a control which would take it as a value: a combo box's or a
// list's keyboard search, a text or number edit. Such a press is a user
// looking for a mnemonic the window does not have; a mnemonic it has is a
// shortcut and never reaches a control.
bool IsStrayAltLetter(const QObject* receiver, const QKeyEvent& key);

// Makes every window of the program leave its controls' values alone on such
// a press (a filter on the application, made once).
void InstallAltLetterGuard();

} // namespace platform
