/*
 * Builds the controls for an element's data rules and keeps their contents and state in step, for
 * a form that inherits them. AddDataRuleRows has to run first, since the other methods use the
 * control pointers without testing them. FillDataRules copies an element into the controls, and
 * ShowDataRules then decides from the chosen list entries what is open and visible. List positions
 * serve as the rule values themselves, so the order of the entries must match the constants.
 */
#include "model/data_rule_controls.h"

#include "model/element.h"
#include "model/form_parts.h"
#include "platform/codepage.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QObject>

void CDataRuleControls::AddDataRuleRows(QGridLayout* grid, int& row, bool numberFilter)
{
    // The controls become children of the widget that holds the grid, which deletes them; the
    // members only point to them.
    QWidget* parent = grid->parentWidget();
    // Works on the caller's row through the reference. A label is handed back only where
    // ShowDataRules later hides or renames it.
    auto addRow = [&](const QString& caption, QWidget* field, QLabel** label = nullptr) {
        auto* l = new QLabel(caption, parent);
        l->setBuddy(field);
        grid->addWidget(l, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
        if (label)
            *label = l;
    };
    using form_parts::NewCombo;
    using form_parts::NewLineEdit;
    QStringList filters = {QObject::tr("None"), QObject::tr("Alpha"), QObject::tr("Numeric"),
                           QObject::tr("Alphanumeric"), QObject::tr("Custom")};
    // Added last, so the positions of the other filters are the same with and without it.
    if (numberFilter)
        filters << QObject::tr("Number");
    m_filter = NewCombo(parent, QStringLiteral("filter"), filters);
    addRow(QObject::tr("Filtering"), m_filter);
    m_allow = NewLineEdit(parent, QStringLiteral("allow"));
    addRow(QObject::tr("Allow"), m_allow, &m_allowLabel);
    m_coercion =
        NewCombo(parent, QStringLiteral("coercion"),
                 {QObject::tr("None"), QObject::tr("Upper Case"), QObject::tr("Lower Case"),
                  QObject::tr("Title Case"), QObject::tr("Sentence Case")});
    addRow(QObject::tr("Coercion"), m_coercion);
    m_prefix = NewLineEdit(parent, QStringLiteral("prefix"));
    addRow(QObject::tr("Prefix"), m_prefix);
    m_suffix = NewLineEdit(parent, QStringLiteral("suffix"));
    addRow(QObject::tr("Suffix"), m_suffix);
    m_length = NewCombo(parent, QStringLiteral("length"),
                        {QObject::tr("Unrestricted"), QObject::tr("Fixed"), QObject::tr("Maximum"),
                         QObject::tr("Minimum")});
    addRow(QObject::tr("Length"), m_length);
    m_at = NewLineEdit(parent, QStringLiteral("at"));
    // The range rules out negative limits and stays within an int. The line edit owns the
    // validator.
    m_at->setValidator(new QIntValidator(0, 1 << 30, m_at));
    addRow(platform::StringTable::text(msg::kAtLabel), m_at, &m_atLabel);
    m_atLabel->setObjectName(QStringLiteral("atLabel"));
    const QStringList sides = {QObject::tr("No"), QObject::tr("Left"), QObject::tr("Right")};
    m_truncate = NewCombo(parent, QStringLiteral("truncate"), sides);
    addRow(QObject::tr("Truncate"), m_truncate);
    m_pad = NewCombo(parent, QStringLiteral("pad"), sides);
    addRow(QObject::tr("Pad"), m_pad);
    m_using = NewLineEdit(parent, QStringLiteral("using"));
    // The element holds the pad character as a single byte, so one character is all the box can
    // pass on.
    m_using->setMaxLength(1);
    addRow(QObject::tr("Using"), m_using, &m_usingLabel);
}

void CDataRuleControls::FillDataRules(const CElement& e)
{
    using form_parts::SetIndex;
    SetIndex(m_filter, e.Filter);
    m_allow->setText(e.FilterList);
    SetIndex(m_coercion, e.Coercion);
    m_prefix->setText(e.Prefix);
    m_suffix->setText(e.Suffix);
    SetIndex(m_length, e.LengthRule);
    // With a fixed length of 8 the box shows 8; with no length rule and raw data of five letters
    // it shows 5.
    const int limit =
        e.LengthRule != LengthUnrestricted ? e.LengthLimit : int(e.GetRawData().size());
    m_at->setText(QString::number(limit));
    SetIndex(m_truncate, e.Truncation);
    SetIndex(m_pad, e.Padding);
    // A zero PadChar means that none is set and leaves the box empty.
    m_using->setText(e.PadChar ? platform::CodePage::decode(QByteArray(1, e.PadChar)).left(1)
                               : QString());
}

void CDataRuleControls::ShowDataRules(bool fixed, bool lengthRules)
{
    // Done before the lists are read below, so that fixed data also hides the Allow, limit and
    // Using boxes.
    if (fixed) {
        m_filter->setCurrentIndex(FilterNone);
        m_coercion->setCurrentIndex(CaseNone);
        m_prefix->clear();
        m_suffix->clear();
        m_length->setCurrentIndex(LengthUnrestricted);
        m_truncate->setCurrentIndex(TruncateNone);
        m_pad->setCurrentIndex(PadNone);
    }
    for (QWidget* w : {static_cast<QWidget*>(m_filter), static_cast<QWidget*>(m_coercion),
                       static_cast<QWidget*>(m_prefix), static_cast<QWidget*>(m_suffix),
                       static_cast<QWidget*>(m_truncate), static_cast<QWidget*>(m_pad)})
        w->setEnabled(!fixed);
    const bool custom = m_filter->currentIndex() == FilterCustom;
    m_allowLabel->setVisible(custom);
    m_allow->setVisible(custom);

    m_length->setEnabled(lengthRules);
    const int rule = m_length->currentIndex();
    const bool showAt = lengthRules && rule != LengthUnrestricted;
    m_atLabel->setVisible(showAt);
    m_at->setVisible(showAt);
    // Without lengthRules, Truncate and Pad keep the state the loop above gave them. With them, a
    // fixed length opens both, a maximum only Truncate and a minimum only Pad.
    if (lengthRules) {
        if (rule == LengthUnrestricted) {
            m_truncate->setEnabled(false);
            m_pad->setEnabled(false);
        } else {
            m_atLabel->setText(
                platform::StringTable::text(rule == LengthFixed ? msg::kAtLabel : msg::kIsLabel));
            m_truncate->setEnabled(rule != LengthMinimum);
            m_pad->setEnabled(rule != LengthMaximum);
        }
    }
    const bool padding = m_pad->currentIndex() != PadNone;
    m_usingLabel->setVisible(padding);
    m_using->setVisible(padding);
}

// Changing from a fixed length to a maximum resets the padding and keeps the truncation; going to
// unrestricted resets both. The rule is passed in, so the result does not depend on what the
// length list shows.
void CDataRuleControls::DropUnusedSides(CElement& e, int rule)
{
    if (rule == LengthUnrestricted || rule == LengthMinimum) {
        e.Truncation = TruncateNone;
        m_truncate->setCurrentIndex(TruncateNone);
    }
    if (rule == LengthUnrestricted || rule == LengthMaximum) {
        e.Padding = PadNone;
        m_pad->setCurrentIndex(PadNone);
    }
}
