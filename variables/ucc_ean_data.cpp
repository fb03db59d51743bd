#include "variables/ucc_ean_data.h"

#include "variables/checksums.h"
#include "variables/gs1_ai.h"
#include "variables/script_store.h"

#include "model/data_node.h"
#include "model/element.h"

#include <algorithm>

namespace {

// The least bytes a stored part takes: four int32 and five empty strings.
constexpr qint64 kMinPartBytes = 4 * 4 + 5;
constexpr int kMaxDecimalPlaces = 6;

UccEanDialogs theDefaultDialogs;
UccEanDialogs* theDialogs = &theDefaultDialogs;

const QString kPlus = QStringLiteral(" + ");

// Where the check digit goes inside the data of the AIs that carry it after
// a fixed head; -1 for the rest, where it ends the data.
int checkDigitHead(int ai)
{
    switch (ai) {
    case 253:
        return 12;
    case 8003:
        return 13;
    default:
        return -1;
    }
}

QString checkDigit(const QString& text)
{
    return QString::fromLatin1(CalcGS1CheckDigit(text.toLatin1()));
}

// '%' starts an escape in the data of the GS1 symbols: a literal one is
// written twice.
QString escapePercent(QString text)
{
    return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// A script string literal of text, '%' doubled for the symbols.
QString literal(const QString& text)
{
    return ScriptStringLiteral(escapePercent(text));
}

} // namespace

namespace gs1_data_services {

UccEanDialogs& dialogs()
{
    return *theDialogs;
}

void setDialogs(UccEanDialogs* dialogs)
{
    theDialogs = dialogs ? dialogs : &theDefaultDialogs;
}

} // namespace gs1_data_services

// ---- parts --------------------------------------------------------------

CUccSubStringArray::CUccSubStringArray(const CUccSubStringArray& other)
{
    *this = other;
}

CUccSubStringArray& CUccSubStringArray::operator=(const CUccSubStringArray& other)
{
    if (this == &other)
        return *this;
    std::vector<std::unique_ptr<tagUCCSUBSTRING>> copy;
    copy.reserve(other.m_items.size());
    for (const auto& part : other.m_items)
        copy.push_back(std::make_unique<tagUCCSUBSTRING>(*part));
    m_items = std::move(copy);
    return *this;
}

int CUccSubStringArray::IndexOf(const tagUCCSUBSTRING* part) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == part)
            return int(i);
    return -1;
}

void CUccSubStringArray::Add(std::unique_ptr<tagUCCSUBSTRING> part)
{
    if (part)
        m_items.push_back(std::move(part));
}

void CUccSubStringArray::RemoveAt(int index)
{
    if (index >= 0 && index < GetSize())
        m_items.erase(m_items.begin() + index);
}

void CUccSubStringArray::Swap(int a, int b)
{
    if (a >= 0 && b >= 0 && a < GetSize() && b < GetSize())
        std::swap(m_items[size_t(a)], m_items[size_t(b)]);
}

QString AIText(const tagUCCSUBSTRING& part)
{
    const tagAIDEF* row = FindAIDef(part.AI);
    if (row && row->DecimalPoint)
        return QString::asprintf("%02d%d", int(part.AI), int(part.DecimalPlaces));
    return QString::asprintf("%02d", int(part.AI));
}

QString PartData(const tagUCCSUBSTRING& part, const QString& value)
{
    const QString text = part.Prefix + value + part.Suffix;
    if (!part.AddCheckDigit)
        return text;
    const int head = checkDigitHead(part.AI);
    if (head < 0 || text.size() <= head)
        return text + checkDigit(text);
    return text.left(head) + checkDigit(text.left(head)) + text.mid(head);
}

bool PartFitsFormat(const tagUCCSUBSTRING& part)
{
    const tagAIDEF* row = FindAIDef(part.AI);
    if (!row || !row->FixedLength)
        return true;
    return PartData(part, part.FixedData).size() == row->DataLength;
}

// ---- the variable -------------------------------------------------------

CUccEanData::~CUccEanData()
{
    if (!m_scriptName.isEmpty())
        theScriptStore.RemoveKey(m_scriptName);
}

void CUccEanData::Serialize(platform::Archive& ar)
{
    CMacroScript::Serialize(ar);
    if (ar.IsStoring()) {
        ar << qint32(m_parts.GetSize());
        for (int i = 0; i < m_parts.GetSize(); ++i) {
            const tagUCCSUBSTRING& p = *m_parts.GetAt(i);
            ar << p.AI << p.SourceKind;
            ar.WriteString(p.ElementName);
            ar.WriteString(p.Prompt);
            ar.WriteString(p.FixedData);
            ar.WriteString(p.Prefix);
            ar.WriteString(p.Suffix);
            ar << p.DecimalPlaces << p.AddCheckDigit;
        }
        return;
    }
    qint32 count = 0;
    ar >> count;
    if (count < 0 || count > ar.bytesLeft() / kMinPartBytes)
        throw platform::ArchiveError(platform::ArchiveError::BadData,
                                     "GS1 part count beyond the data");
    CUccSubStringArray parts;
    for (qint32 i = 0; i < count; ++i) {
        auto p = std::make_unique<tagUCCSUBSTRING>();
        ar >> p->AI >> p->SourceKind;
        p->ElementName = ar.ReadString();
        p->Prompt = ar.ReadString();
        p->FixedData = ar.ReadString();
        p->Prefix = ar.ReadString();
        p->Suffix = ar.ReadString();
        ar >> p->DecimalPlaces >> p->AddCheckDigit;
        p->DecimalPlaces = std::clamp<qint32>(p->DecimalPlaces, 0, kMaxDecimalPlaces);
        p->CurrentValue = p->FixedData;
        parts.Add(std::move(p));
    }
    m_parts = std::move(parts);
}

void CUccEanData::SetSourceValue(const QString& text, int code, const QString& sourceName, int flag)
{
    for (int i = 0; i < m_parts.GetSize(); ++i) {
        tagUCCSUBSTRING& p = *m_parts.GetAt(i);
        // A part switched back to fixed data keeps the element's name; the
        // element's values are no longer its own.
        if (p.SourceKind == tagUCCSUBSTRING::kElement &&
            SameNameIgnoringCase(p.ElementName, sourceName))
            p.CurrentValue = text;
    }
    CMacroScript::SetSourceValue(text, code, sourceName, flag);
}

void CUccEanData::EndPrinting()
{
    for (int i = 0; i < m_parts.GetSize(); ++i) {
        tagUCCSUBSTRING& p = *m_parts.GetAt(i);
        p.CurrentValue = p.FixedData;
    }
}

int CUccEanData::ForcedSource(const QString& inputName) const
{
    // An element part reads that element, whatever variable has its name.
    for (int i = 0; i < m_parts.GetSize(); ++i) {
        const tagUCCSUBSTRING& p = *m_parts.GetAt(i);
        if (p.SourceKind == tagUCCSUBSTRING::kElement &&
            SameNameIgnoringCase(p.ElementName, inputName))
            return kElementSource;
    }
    return kUnbound;
}

bool CUccEanData::NewSource(QWidget* parent, int onlyAI, const CElementList& elements)
{
    CUccSubStringArray parts;
    if (!gs1_data_services::dialogs().RunDataDialog(parent, parts, onlyAI, elements))
        return false;
    m_parts = parts;
    QString name;
    for (int n = 1;; ++n) {
        name = QStringLiteral("GS1_%1").arg(n);
        if (!theScriptStore.Contains(name))
            break;
    }
    m_scriptName = name;
    StoreScript();
    return true;
}

bool CUccEanData::EditSource(QWidget* parent, int onlyAI, const CElementList& elements,
                             CDataNodeMap& nodes)
{
    CUccSubStringArray parts(m_parts);
    if (!gs1_data_services::dialogs().RunDataDialog(parent, parts, onlyAI, elements))
        return false;
    m_parts = parts;
    StoreScript();
    nodes.UpdateVariable(this, m_scriptName);
    return true;
}

void CUccEanData::StoreScript()
{
    const QString text = BuildScript();
    theScriptStore.SetAt(m_scriptName, text);
    // A script that does not compile (an element name that is no script
    // name) leaves the variable without a runnable script; the print run
    // warns of it.
    Compile(text);
    QList<int> codes;
    QStringList names;
    GetSources(codes, names);
}

QString CUccEanData::GetBarcodeData() const
{
    QString out;
    for (int i = 0; i < m_parts.GetSize(); ++i) {
        const tagUCCSUBSTRING& p = *m_parts.GetAt(i);
        if (i > 0 && NeedsSeparatorAfter(FindAIDef(m_parts.GetAt(i - 1)->AI)))
            out += QStringLiteral("%1");
        out += AIText(p) + escapePercent(PartData(p, p.FixedData));
    }
    return out;
}

QString CUccEanData::GetReadableText() const
{
    QString out;
    for (int i = 0; i < m_parts.GetSize(); ++i) {
        const tagUCCSUBSTRING& p = *m_parts.GetAt(i);
        out += QLatin1Char('(') + AIText(p) + QLatin1Char(')') + PartData(p, p.CurrentValue);
    }
    return out;
}

QList<GS1Part> CUccEanData::GetParts() const
{
    QList<GS1Part> parts;
    parts.reserve(m_parts.GetSize());
    for (int i = 0; i < m_parts.GetSize(); ++i) {
        const tagUCCSUBSTRING& p = *m_parts.GetAt(i);
        parts.append(
            {AIText(p), PartData(p, p.CurrentValue), NeedsSeparatorAfter(FindAIDef(p.AI))});
    }
    return parts;
}

QString CUccEanData::BuildScript() const
{
    // Statements before the return: the data of an element part whose check
    // digit sits inside it, held in a variable so that the script can cut
    // it (LEFT$ and MID$ take a name, not an expression).
    QString before;
    QString s = QStringLiteral("return ");
    for (int i = 0; i < m_parts.GetSize(); ++i) {
        const tagUCCSUBSTRING& p = *m_parts.GetAt(i);
        if (i > 0) {
            if (NeedsSeparatorAfter(FindAIDef(m_parts.GetAt(i - 1)->AI)))
                s += kPlus + ScriptStringLiteral(QStringLiteral("%1"));
            s += kPlus;
        }
        s += literal(AIText(p)) + kPlus;
        const int head = p.AddCheckDigit ? checkDigitHead(p.AI) : -1;
        if (p.SourceKind != tagUCCSUBSTRING::kElement) {
            // Prefix and suffix of a fixed part are empty unless a file says
            // otherwise; they count as in the data string.
            const QString data = p.Prefix + p.FixedData + p.Suffix;
            if (head >= 0 && data.size() > head) {
                // The digit inside the data: over the head, before the rest.
                const QString first = literal(data.left(head));
                s += first + QStringLiteral(" + CSUM$(1,%1)").arg(first) + kPlus +
                     literal(data.mid(head));
                continue;
            }
            s += literal(data);
            if (p.AddCheckDigit)
                s += QStringLiteral(" + CSUM$(1,%1)").arg(literal(data));
            continue;
        }
        QString e;
        if (!p.Prefix.isEmpty())
            e = literal(p.Prefix) + kPlus;
        e += p.ElementName + QLatin1Char('$');
        if (!p.Suffix.isEmpty())
            e += kPlus + literal(p.Suffix);
        if (head >= 0) {
            const QString held = TemporaryName(i) + QLatin1Char('$');
            before += held + QStringLiteral(" = ") + e + QStringLiteral("\r\n");
            const QString first = QStringLiteral("LEFT$(%1,%2)").arg(held, QString::number(head));
            s += first + QStringLiteral(" + CSUM$(1,%1)").arg(first) + kPlus +
                 QStringLiteral("MID$(%1,%2)").arg(held, QString::number(head + 1));
            continue;
        }
        s += e;
        if (p.AddCheckDigit)
            s += QStringLiteral(" + CSUM$(1,%1)").arg(e);
    }
    // No parts (only a file can hold none): an empty text, not a return
    // without its value.
    if (m_parts.IsEmpty())
        s += ScriptStringLiteral(QString());
    return before + s;
}

QString CUccEanData::TemporaryName(int index) const
{
    // No element part may read a name the script assigns.
    for (int n = index + 1;; n += m_parts.GetSize()) {
        const QString name = QStringLiteral("GS1PART%1").arg(n);
        bool taken = false;
        for (int i = 0; i < m_parts.GetSize() && !taken; ++i)
            taken = SameNameIgnoringCase(m_parts.GetAt(i)->ElementName, name);
        if (!taken)
            return name;
    }
}

bool NewGS1Source(QWidget* parent, CElement& barcode, int onlyAI, const VariableContext& label)
{
    CVariable* made = label.variables.CreateVariable(CVariable::kindUccEanData, barcode.Name);
    auto* variable = dynamic_cast<CUccEanData*>(made);
    if (!variable || !variable->NewSource(parent, onlyAI, label.elements)) {
        if (made)
            label.variables.Delete(made);
        return false;
    }
    label.nodes.AddVariable(variable, true);
    barcode.SetDataSource(SourceGS1Data, variable->GetName());
    return true;
}
