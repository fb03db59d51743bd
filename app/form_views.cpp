/*
 * Maps form ids to factories and builds a new view on each request. Make turns a factory's
 * exception into null. Size calls the same factory with a null element, so it must accept one.
 */
#include "app/form_views.h"

#include <QWidget>

#include <exception>
#include <memory>

void FormViews::Register(int formId, Factory factory)
{
    m_factories[formId] = std::move(factory);
}

void FormViews::Unregister(int formId)
{
    m_factories.erase(formId);
}

bool FormViews::Has(int formId) const
{
    return m_factories.count(formId) != 0;
}

QWidget* FormViews::Make(int formId, QWidget* parent, CElement* element) const
{
    const auto it = m_factories.find(formId);
    if (it == m_factories.end())
        return nullptr;
    try {
        return it->second(parent, element);
    } catch (const std::exception&) {
        return nullptr;
    }
}

QSize FormViews::Size(int formId) const
{
    const auto it = m_factories.find(formId);
    if (it == m_factories.end())
        return kMissingSize;
    // Measured on a view made invisibly and thrown away.
    QWidget holder;
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    // Declared after holder, the view is deleted first and leaves its parent's child list, so
    // holder does not delete it a second time.
    std::unique_ptr<QWidget> view(it->second(&holder, nullptr));
    if (!view)
        return kMissingSize;
    return view->sizeHint().expandedTo(view->minimumSizeHint());
}
