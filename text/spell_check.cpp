/*
 * Drives a spelling control through its dispatch ids: starts it, loads dictionaries and
 * preferences, submits a text and reduces the outcome to unchanged, corrected or cancelled. Create
 * must come first, since the other methods that work on the control do nothing until m_bCreated is
 * set. For an unknown word CheckText calls a dialog shared by all hosts, which works on this same
 * control until the check ends; the corrected text is fetched afterwards.
 */
#include "text/spell_check.h"

#include "model/spell_preferences.h"
#include "platform/data_locations.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "text/hunspell_spell.h"

#include <QFileInfo>

namespace {

CSpellCheck::UnknownWordDialog& unknownWordDialog()
{
    // Built on first use, so a dialog can be installed whatever the order in which static objects
    // are initialised.
    static CSpellCheck::UnknownWordDialog dialog;
    return dialog;
}

void showDictionaryError(const QString& file)
{
    platform::ShowMessageText(
        platform::FormatString(platform::StringTable::text(msg::kUnableToOpenDictionary), {file}),
        platform::MB_OK | platform::MB_ICONWARNING);
}

} // namespace

CSpellCheck::CSpellCheck(ControlFactory factory, QString userDictionary)
    : m_factory(std::move(factory)), m_userDictionary(std::move(userDictionary))
{
    if (!m_factory)
        m_factory = [] { return std::make_unique<HunspellSpell>(); };
    if (m_userDictionary.isEmpty())
        m_userDictionary = platform::DataLocations::userFile(QStringLiteral("Tavelle.dic"));
}

CSpellCheck::~CSpellCheck() = default;

void CSpellCheck::SetUnknownWordDialog(UnknownWordDialog dialog)
{
    unknownWordDialog() = std::move(dialog);
}

bool CSpellCheck::Create()
{
    if (m_bCreated)
        return true;
    m_control = m_factory();
    if (!m_control) {
        platform::ShowMessage(msg::kUnableToActivate, platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    // Set before the dictionaries are opened, because both open methods return false while it is
    // 0.
    m_bCreated = 1;
    // The results are ignored on purpose of the flow here: a dictionary that fails to open shows
    // its message, and Create still succeeds.
    OpenMainDictionary();
    OpenUserDictionary();
    m_control->SetProperty(CSpellOCX::kReset87, qint16(0));
    putPreferences();
    m_control->SetProperty(CSpellOCX::kStarted, true);
    return true;
}

// Does not check for a control; callers must have created it.
void CSpellCheck::putPreferences()
{
    const SpellCheckPreferences& p = theSpellPreferences;
    m_control->SetProperty(CSpellOCX::kOptions, p.SpellOptions);
    m_control->SetProperty(CSpellOCX::kSearchLimit, p.SearchLimit);
    m_control->SetProperty(CSpellOCX::kDisplayLimit, p.DisplayLimit);
    m_control->SetIndexedProperty(CSpellOCX::kPerformance, qint16(0), p.Performance);
}

bool CSpellCheck::OpenMainDictionary()
{
    if (!m_bCreated)
        return false;
    // Closes from the highest number down and asks for the count again each time: with two open,
    // number 2 goes first, then number 1.
    for (qint16 n = m_control->GetShort(CSpellOCX::kDictionaryCount); n > 0;
         n = m_control->GetShort(CSpellOCX::kDictionaryCount)) {
        // A control that cannot close one would be asked for ever.
        if (!m_control->SetIndexedProperty(CSpellOCX::kCloseDictionary, n, qint16(0)))
            break;
    }
    const QString file = theSpellPreferences.Dictionary;
    if (!m_control->SetIndexedProperty(CSpellOCX::kOpenMainDictionary, qint32(1), file)) {
        showDictionaryError(file);
        return false;
    }
    return true;
}

bool CSpellCheck::OpenUserDictionary()
{
    if (!m_bCreated)
        return false;
    // A user who has added no words yet may have no file, which is not an error.
    if (!QFileInfo::exists(m_userDictionary))
        return true;
    if (!m_control->SetIndexedProperty(CSpellOCX::kOpenUserDictionary, qint32(1),
                                       m_userDictionary)) {
        showDictionaryError(m_userDictionary);
        return false;
    }
    return true;
}

void CSpellCheck::ApplyOptions()
{
    if (!m_bCreated)
        return;
    // Keeps the order used in Create: main dictionary, reset, then preferences.
    OpenMainDictionary();
    m_control->SetProperty(CSpellOCX::kReset87, qint16(0));
    putPreferences();
}

int CSpellCheck::CheckText(const QString& text, QString& out)
{
    if (!m_bCreated)
        return 0;
    // Writing the text starts the check, so dictionaries and preferences must be in place by now.
    m_control->SetProperty(CSpellOCX::kText, text);
    const qint16 code = m_control->GetShort(CSpellOCX::kResult);
    if (code == 0) {
        // A finished check without changes leaves out untouched, and the caller can keep its text.
        if (m_control->GetLong(CSpellOCX::kChangeCount) <= 0)
            return 0;
        out = m_control->GetString(CSpellOCX::kCorrectedText);
        return platform::IDOK;
    }
    if (code > 0) {
        ShowCheckError(code);
        return platform::IDCANCEL;
    }
    const UnknownWordDialog& dialog = unknownWordDialog();
    // With no dialog installed, an unknown word counts as a cancel.
    if (!dialog || dialog(*this) != platform::IDOK)
        return platform::IDCANCEL;
    out = m_control->GetString(CSpellOCX::kCorrectedText);
    return platform::IDOK;
}

void CSpellCheck::AddToDictionary()
{
    if (!m_bCreated)
        return;
    // The file is named only when no user dictionary is open; if the control refuses it, no word
    // is added.
    if (m_control->GetShort(CSpellOCX::kUserDictionaryOpen) == 0 &&
        !m_control->SetProperty(CSpellOCX::kUserDictionaryFile, m_userDictionary))
        return;
    m_control->SetIndexedProperty(CSpellOCX::kAddWord, qint16(-1), qint16(5));
}

void CSpellCheck::ShowCheckError(int code)
{
    // Zero means done and a negative code an unknown word, so neither is shown as an error.
    if (code <= 0)
        return;
    platform::ShowMessageText(
        QStringLiteral("%1 %2").arg(platform::StringTable::text(msg::kCheckingError)).arg(code),
        platform::MB_OK | platform::MB_ICONWARNING);
}

void CSpellCheck::ResetProperty()
{
    if (m_bCreated)
        m_control->SetProperty(CSpellOCX::kReset82, qint16(0));
}
