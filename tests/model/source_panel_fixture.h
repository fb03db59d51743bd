#pragma once

// The data-source panel's world in these tests: the real variable list and
// data graph with a variable class whose wizard and property sheet answer as
// told, the label's database link with connecting code that records what it
// is asked, and a message recorder.

#include "test_elements.h"

#include "../support/message_capture.h"

#include "database/database_link.h"
#include "model/data_node.h"
#include "model/data_source_panel.h"
#include "model/element_list.h"
#include "variables/form_variables.h"
#include "variables/script_store.h"
#include "variables/variable.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>
#include <vector>

// A variable whose wizard and property sheet end as the test says.
class CPanelVariable : public CVariable
{
public:
    static inline bool wizardAnswer = true;
    static inline int wizards = 0;
    static inline QString wizardPrompt;
    int kind = kindOptionList;
    QString value;

    QByteArray className() const override { return QByteArrayLiteral("CPanelVariable"); }
    int GetKind() const override { return kind; }
    QString GetValue() const override { return value; }
    bool RunWizard(QWidget*, const VariableContext&) override
    {
        ++wizards;
        Prompt = wizardPrompt;
        return wizardAnswer;
    }
    bool EditProperties(QWidget*, const VariableContext&) override { return wizardAnswer; }
};

template <int K> class CPanelVariableOf : public CPanelVariable
{
public:
    CPanelVariableOf() { kind = K; }
};

// The connecting code of the label's link: whether it can connect, what the
// connection wizard answers, the field names, and the store-column calls.
class FakeLinkServices : public DatabaseLinkServices
{
public:
    bool canConnect = true;
    bool wizardAnswer = false;
    int wizards = 0;
    QStringList fields;
    // (element name, previous name) of each store-column call.
    std::vector<std::pair<QString, QString>> storeColumns;

    bool CanConnect() const override { return canConnect; }
    bool RunConnectionWizard(CDatabaseLink&, QWidget*) override
    {
        ++wizards;
        return wizardAnswer;
    }
    QStringList FieldNames(CDatabaseLink&) const override { return fields; }
    void UpdateStoreColumn(CDatabaseLink&, const CElement& e, const QString& previous) override
    {
        storeColumns.push_back({e.Name, previous});
    }
};

// Chooses the entry with that text as the user does.
inline void choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

inline void choose(QComboBox* combo, int stringId)
{
    choose(combo, platform::StringTable::text(stringId));
}

// Replaces an edit's text at once, as pasting does (textEdited follows).
inline void paste(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    if (text.isEmpty())
        edit->del();
    else
        edit->insert(text);
}

class SourcePanelTest : public ElementTest
{
protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        InstallVariableGraph({theDataNodeMap, theElementList, variables});
        InstallFormVariables({theDataNodeMap, theElementList, variables});
        InstallDatabaseServices();
        database_services::setLink(&link);
        theDatabaseLink.LinkType = LINK_NONE;
        CPanelVariable::wizardAnswer = true;
        CPanelVariable::wizards = 0;
        CPanelVariable::wizardPrompt.clear();
    }
    void TearDown() override
    {
        theDataNodeMap.RemoveAll();
        variables.DeleteAll();
        theDatabaseLink.LinkType = LINK_NONE;
        database_services::setLink(nullptr);
        services::setDatabase(nullptr);
        RemoveVariableGraph();
        ElementTest::TearDown();
    }

    // An element in the label and, for a source other than Fixed, the graph.
    template <class T = CTestShape>
    T* addElement(const QString& name, int source = SourceFixed,
                  const QString& sourceName = QString())
    {
        auto owned = std::make_unique<T>();
        T* e = owned.get();
        e->Name = name;
        e->DataSource = source;
        e->SourceName = sourceName;
        theElementList.Append(std::move(owned));
        if (source != SourceFixed)
            theDataNodeMap.UpdateElement(e, name);
        return e;
    }

    CPanelVariable* addVariable(int kind, const QString& name, const QString& prompt = QString())
    {
        auto v = std::make_unique<CPanelVariable>();
        v->kind = kind;
        v->Name = name;
        v->Prompt = prompt;
        CPanelVariable* p = v.get();
        EXPECT_TRUE(variables.Add(std::move(v)));
        theDataNodeMap.AddVariable(p, true);
        return p;
    }

    MessageCapture messages;
    FakeLinkServices link;
    std::vector<std::unique_ptr<ScopedVariableClass>> classes = [] {
        std::vector<std::unique_ptr<ScopedVariableClass>> c;
        c.push_back(scopedVariableClass<CPanelVariableOf<11>>("CPanelOptionList", 11));
        c.push_back(scopedVariableClass<CPanelVariableOf<12>>("CPanelIncNumber", 12));
        c.push_back(scopedVariableClass<CPanelVariableOf<13>>("CPanelDateTime", 13));
        return c;
    }();
    CVariableList variables;
};
