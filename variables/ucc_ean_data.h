#pragma once

#include "model/gs1_source.h"
#include "variables/macro_script.h"

#include <QString>

#include <memory>
#include <vector>

class CElement;
class QWidget;

// One application-identifier part of a GS1 data variable.
struct tagUCCSUBSTRING
{
    // Source kinds (the elements' data-source codes).
    static constexpr int kFixed = 0;
    static constexpr int kElement = 10;

    qint32 AI = 0;
    qint32 SourceKind = kFixed;
    QString ElementName;      // the source element of an element part
    QString Prompt;           // the source element's prompt, copied when chosen
    QString FixedData;        // fixed data; an element part's design-time sample
    QString CurrentValue;     // FixedData except during a print run; not stored
    QString Prefix;           // before an element part's data
    QString Suffix;           // after it
    qint32 DecimalPlaces = 0; // 0-6, after the AI of a decimal-point AI
    qint32 AddCheckDigit = 0;
};

// The parts of a GS1 data variable in order; it owns them, and copies are
// deep.
class CUccSubStringArray
{
public:
    CUccSubStringArray() = default;
    CUccSubStringArray(const CUccSubStringArray& other);
    CUccSubStringArray& operator=(const CUccSubStringArray& other);
    CUccSubStringArray(CUccSubStringArray&&) = default;
    CUccSubStringArray& operator=(CUccSubStringArray&&) = default;
    ~CUccSubStringArray() = default;

    int GetSize() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    tagUCCSUBSTRING* GetAt(int index) const { return m_items.at(size_t(index)).get(); }
    int IndexOf(const tagUCCSUBSTRING* part) const;
    void Add(std::unique_ptr<tagUCCSUBSTRING> part);
    void RemoveAt(int index);
    void RemoveAll() { m_items.clear(); }
    void Swap(int a, int b);

private:
    std::vector<std::unique_ptr<tagUCCSUBSTRING>> m_items;
};

// The AI as written before its data: "%02d", or "%02d%d" with the decimal
// places for a decimal-point AI.
QString AIText(const tagUCCSUBSTRING& part);
// The part's data from value: prefix, value and suffix, with the GS1 check
// digit when the part asks for one. The digit ends the data, but for a
// document type (253) and a returnable asset (8003) it follows the first 12
// (13) characters, as those identifiers carry it.
QString PartData(const tagUCCSUBSTRING& part, const QString& value);
// Whether the part's fixed data has its AI's length (always for AIs of
// variable length or not in the table).
bool PartFitsFormat(const tagUCCSUBSTRING& part);

class CUccEanData;

// The GS1 data dialog, installed by the UI library; without it the dialog
// answers Cancel (a headless run never opens a window).
class UccEanDialogs
{
public:
    virtual ~UccEanDialogs() = default;
    // Runs the data dialog on parts (limited to the one AI onlyAI, or -1);
    // true on OK with parts holding the dialog's list.
    virtual bool RunDataDialog(QWidget*, CUccSubStringArray& /*parts*/, int /*onlyAI*/,
                               const CElementList& /*elements*/)
    {
        return false;
    }
};

namespace gs1_data_services {
UccEanDialogs& dialogs();
// nullptr restores the default.
void setDialogs(UccEanDialogs* dialogs);
} // namespace gs1_data_services

// The GS1 data variable (kind 16): a macro script it generates from its
// application-identifier parts and keeps in theScriptStore as "GS1_n". Its
// name as a data source is that script name. Beside the script it writes
// the barcode data string ("%1" for FNC1) and the human-readable text.
class CUccEanData : public CMacroScript, public GS1DataSource
{
public:
    CUccEanData() = default;
    CUccEanData(const CUccEanData&) = delete;
    CUccEanData& operator=(const CUccEanData&) = delete;
    // Removes the script name from the store.
    ~CUccEanData() override;

    QByteArray className() const override { return QByteArrayLiteral("CUccEanData"); }
    void Serialize(platform::Archive& ar) override;
    int GetKind() const override { return kindUccEanData; }
    QString GetKindName() const override { return KindName(kindUccEanData); }
    // Parts fed by the source take the value; the script input too.
    void SetSourceValue(const QString& text, int code, const QString& sourceName,
                        int flag) override;
    // Every part's current value back to its fixed data.
    void EndPrinting() override;

    // The data dialog on an empty list; on OK the parts, the script and its
    // new name "GS1_n" (the first the store does not hold).
    bool NewSource(QWidget* parent, int onlyAI, const CElementList& elements) override;
    // The data dialog on a copy of the parts; on OK the parts and the script
    // under the same name, and the variable's node in the data graph.
    bool EditSource(QWidget* parent, int onlyAI, const CElementList& elements,
                    CDataNodeMap& nodes) override;

    QString GetBarcodeData() const override;
    QString GetReadableText() const override;
    QList<GS1Part> GetParts() const override;
    QString BuildScript() const;

    const CUccSubStringArray& Parts() const { return m_parts; }

protected:
    int ForcedSource(const QString& inputName) const override;

private:
    // Stores and compiles the script of the parts under m_scriptName.
    void StoreScript();
    // A script variable name for the data of part index that no part reads.
    QString TemporaryName(int index) const;

    CUccSubStringArray m_parts;
};

// A GS1 data variable for a new GS1 barcode of the label: created in its variable list under the
// barcode's name, its data dialog run (onlyAI or -1), added to its data graph and set as the
// barcode's data source (code 8, the script name). False, with no variable left, on Cancel or
// when it cannot be made.
bool NewGS1Source(QWidget* parent, CElement& barcode, int onlyAI, const VariableContext& label);
