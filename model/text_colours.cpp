/*
 * Builds the colour controls of a text form and shows or hides the background colour's row.
 * AddTextColourGroup lays out the group and keeps that row's three widgets; ShowBackgroundRow
 * works on them, so it must come after.
 */
#include "model/text_colours.h"

#include "model/form_parts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

void CTextColours::AddTextColourGroup(QWidget* page, QBoxLayout* form, COLORREF* textColour,
                                      std::function<void()> onText, COLORREF* backgroundColour,
                                      std::function<void()> onBackground)
{
    auto* colours = new QGroupBox(QObject::tr("Colours"), page);
    auto* grid = new QGridLayout(colours);
    form_parts::AddColourRow(grid, 0, QObject::tr("Text Colour"), m_textSwatch, page, textColour,
                             QStringLiteral("textColour"), std::move(onText));
    m_colouredBackground = form_parts::NewCheck(colours, QStringLiteral("colouredBackground"),
                                                QObject::tr("Coloured Background"));
    // One row high and three columns wide: the check box has the line between the colour rows to
    // itself.
    grid->addWidget(m_colouredBackground, 1, 0, 1, 3);
    const form_parts::ColourRow background = form_parts::AddColourRow(
        grid, 2, QObject::tr("Background Colour"), m_backgroundSwatch, page, backgroundColour,
        QStringLiteral("backgroundColour"), std::move(onBackground));
    m_backgroundLabel = background.caption;
    m_backgroundSwatchWnd = background.swatch;
    m_backgroundSelect = background.select;
    form->addWidget(colours);
}

void CTextColours::ShowBackgroundRow(bool shown)
{
    // The casts give the list one element type, as the label and the button have pointer types of
    // their own.
    for (QWidget* w : {static_cast<QWidget*>(m_backgroundLabel), m_backgroundSwatchWnd,
                       static_cast<QWidget*>(m_backgroundSelect)})
        w->setVisible(shown);
}
