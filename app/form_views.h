#pragma once

#include <QSize>

#include <functional>
#include <map>

class CElement;
class QWidget;

// The views a main frame puts into its panes, made by the parts of the
// program that build them and registered by form id. A form that is not
// registered is not built.
class FormViews
{
public:
    // The size of a form whose view is not built, for the pane sizes.
    static constexpr QSize kMissingSize{240, 360};

    // Makes the view of a form for an element (null for the forms that show
    // no element); may return null when the view cannot be made.
    using Factory = std::function<QWidget*(QWidget* parent, CElement* element)>;

    void Register(int formId, Factory factory);
    void Unregister(int formId);
    bool Has(int formId) const;
    // The view of a form; null when the form is not built or its factory
    // failed (a factory that throws failed).
    QWidget* Make(int formId, QWidget* parent, CElement* element = nullptr) const;
    // The size a form asks for: its view made invisibly and measured, or
    // kMissingSize when it is not built.
    QSize Size(int formId) const;

private:
    std::map<int, Factory> m_factories;
};
