#pragma once

#include "text/spell_ocx.h"

#include <QString>

#include <functional>
#include <memory>

// The spell-checking host: starts the control, opens the main and the user
// dictionary, hands it the spell preferences (theTextPreferences) and checks
// a text; an unknown word runs the "Spelling: Unknown Word" dialog, which the
// user interface installs.
class CSpellCheck
{
public:
    // Makes the control; nullptr when it cannot start.
    using ControlFactory = std::function<std::unique_ptr<CSpellOCX>()>;
    // Runs the unknown-word dialog for the host; IDOK or IDCANCEL.
    using UnknownWordDialog = std::function<int(CSpellCheck& host)>;

    // Without a factory the control is HunspellSpell. userDictionary: the
    // user's word list, by default the data file "Tavelle.dic".
    explicit CSpellCheck(ControlFactory factory = {}, QString userDictionary = {});
    ~CSpellCheck();
    CSpellCheck(const CSpellCheck&) = delete;
    CSpellCheck& operator=(const CSpellCheck&) = delete;

    // The dialog every host runs; the user interface installs it.
    static void SetUnknownWordDialog(UnknownWordDialog dialog);

    bool Create();
    bool OpenMainDictionary();
    bool OpenUserDictionary();
    void ApplyOptions();
    // 0 nothing changed, 1 (IDOK) out holds the corrected text, 2 (IDCANCEL)
    // an error or the user's cancel (out untouched).
    int CheckText(const QString& text, QString& out);
    void AddToDictionary();
    void ShowCheckError(int code);
    void ResetProperty();

    CSpellOCX* Control() const { return m_control.get(); }
    const QString& UserDictionaryPath() const { return m_userDictionary; }

    int m_bCreated = 0;

private:
    void putPreferences();

    ControlFactory m_factory;
    QString m_userDictionary;
    std::unique_ptr<CSpellOCX> m_control;
};
