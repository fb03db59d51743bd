#pragma once

#include "model/data_rule_controls.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class CElement;
class DataNodeVariable;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The data, source and constraints groups of the element property forms:
// where an element gets its sample, its data source (type and name, prompt,
// data-entry flags) and its data rules. Each change is written into the
// element at once and the data graph and the data store follow it; a source
// that cannot be taken puts the Type list back with nothing changed. The
// host form builds the panel with its options, sets the element and calls
// Fill from its initial update.
// The five constraint boxes of a form: length limit, allowed characters,
// prefix, suffix and pad character.
struct ConstraintEdits
{
    QLineEdit* at;
    QLineEdit* allow;
    QLineEdit* prefix;
    QLineEdit* suffix;
    QLineEdit* padWith;
};
// Writes what edit holds into the element's constraint it stands for. True
// when the element's data rules changed (a length limit that is not a number
// changes nothing, and a new limit alone needs no redraw).
bool ApplyConstraintEdit(CElement& e, const ConstraintEdits& edits, const QLineEdit* edit);

class CDataSourcePanel : public QWidget, public CDataRuleControls
{
    Q_OBJECT

public:
    struct Options
    {
        // The data-source codes offered, in list order.
        std::vector<int> Types;
        // The Data box with its ">" button, and the Constraints group.
        bool DataGroup = false;
        bool ConstraintsGroup = false;
        // The most characters of a prompt; 0 for no limit.
        int PromptLimit = 0;
        // A new option list gets its column in the data store.
        bool StoreColumnForNewOptionList = false;
        // The Name list keeps its entries in alphabetical order, letter case
        // aside.
        bool SortedNames = false;
        // Shows a date/time source's current value in the host's text; the
        // Data box shows it when this is empty.
        std::function<void(const QString&)> ShowCurrentTime;
    };

    // The codes of the box and picture forms: Fixed, Keyboard, Database,
    // Option List, Incrementing Number, Date/Time Stamp, Macro Script,
    // Another Element.
    static std::vector<int> ShapeTypes();
    // Those of the text, symbol, arc text and matrix forms: Combination
    // besides, before Macro Script.
    static std::vector<int> TextTypes();

    explicit CDataSourcePanel(const Options& options, QWidget* parent = nullptr);
    ~CDataSourcePanel() override;

    void SetElement(CElement* element) { m_element = element; }
    CElement* Element() const { return m_element; }

    // Fills every control from the element and sets the panel up for its
    // source; the name as filled is the previous name of the next rename.
    void Fill();
    // Enables, shows and labels the controls for a source code.
    void SetUp(int code);
    // The data-source code last applied.
    int SourceType() const { return m_sourceType; }

    // The host's name edit: an acceptable name is given to the element, the
    // data graph and the data-store column follow the rename; false (the
    // element unchanged) for an empty or refused name.
    bool RenameElement(const QString& name);
    const QString& PreviousName() const { return m_previousName; }

    // The controls, for the host's layout and the tests.
    QGroupBox* DataGroup() const { return m_dataGroup; }
    QGroupBox* SourceGroup() const { return m_sourceGroup; }
    QGroupBox* ConstraintsGroup() const { return m_constraintsGroup; }
    QPlainTextEdit* DataEdit() const { return m_data; }
    QPushButton* DataButton() const { return m_dataButton; }
    QComboBox* TypeCombo() const { return m_type; }
    QLabel* NameLabel() const { return m_nameLabel; }
    QComboBox* NameCombo() const { return m_name; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* NewButton() const { return m_new; }
    QCheckBox* ReadOnlyCheck() const { return m_readOnly; }
    QLabel* PromptLabel() const { return m_promptLabel; }
    QLineEdit* PromptEdit() const { return m_prompt; }
    QCheckBox* StartOfBatchCheck() const { return m_startOfBatch; }
    QCheckBox* MustEnterCheck() const { return m_mustEnter; }
    QCheckBox* UseSampleCheck() const { return m_useSample; }

signals:
    // The element's data source or its data rules changed.
    void sourceChanged();

private:
    void onTypeChosen(int index);
    void onNameChosen(int index);
    void onEdit();
    void onNew();
    void onDataEdited();
    void onDataButton();
    void onPromptEdited(const QString& text);
    void onEntryBoxClicked();
    void onFilterChosen(int index);
    void onCoercionChosen(int index);
    void onLengthChosen(int index);
    void onTruncateChosen(int index);
    void onPadChosen(int index);
    void onConstraintText(QLineEdit* edit);

    void build();
    // The Name list with names, selecting the entry named select (else the
    // one beginning with it, else the first).
    void fillNames(const QStringList& names, const QString& select);
    // The names the Name list offers for a code.
    QStringList namesFor(int code) const;
    void selectType(int code);
    // The steps of choosing a source type (onTypeChosen). The names the
    // Name list offers for code and the one to select, after the wizard the
    // type needs (connection, new variable: *created); false, the user told
    // where there is something to tell, when the type cannot be chosen.
    bool offerNames(int code, QStringList& names, QString& select, DataNodeVariable** created);
    // True when the source (code, name) does not take data from the element;
    // otherwise the variable made for the choice goes and the Name list shows
    // the old source again.
    bool sourceAllowed(int code, const QString& name, DataNodeVariable* made, int oldCode,
                       const QString& oldName);
    // The element's entry flags and their boxes for a new source type.
    void applyTypeFlags(int code);
    // A variable of kind for the element, through its wizard; added to the
    // graph and the Name list. nullptr when it could not be made or the
    // wizard was cancelled (nothing is left behind).
    DataNodeVariable* createVariable(int kind);
    // A macro-script variable for the script exists and is in the graph.
    bool ensureMacroScript(const QString& script);
    // The prompt and the element's prompt for a source (code, name); the
    // source name and the graph are set by the caller.
    void applyNameEffects(int code, const QString& name);
    // Deletes the macro-script variable the element named before when
    // nothing takes data from it any more.
    void dropUnusedScript(int oldCode, const QString& oldName);
    void showCurrentTime(const DataNodeVariable* variable);
    void setPromptText(const QString& text);
    void setCheck(QCheckBox* box, bool on);
    void setUpConstraints(int code);
    void storeEntryFlags();

    Options m_options;
    CElement* m_element = nullptr;
    int m_sourceType = 0;
    QString m_previousName;
    // Set while the panel writes its own controls: their notifications are
    // not the user's.
    int m_filling = 0;

    QGroupBox* m_dataGroup = nullptr;
    QPlainTextEdit* m_data = nullptr;
    QPushButton* m_dataButton = nullptr;
    QGroupBox* m_sourceGroup = nullptr;
    QComboBox* m_type = nullptr;
    QLabel* m_nameLabel = nullptr;
    QComboBox* m_name = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_new = nullptr;
    QCheckBox* m_readOnly = nullptr;
    QLabel* m_promptLabel = nullptr;
    QLineEdit* m_prompt = nullptr;
    QCheckBox* m_startOfBatch = nullptr;
    QCheckBox* m_mustEnter = nullptr;
    QCheckBox* m_useSample = nullptr;
    QGroupBox* m_constraintsGroup = nullptr;
};
