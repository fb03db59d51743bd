/*
 * Shows the current stock and the printer in read-only fields and passes the two Change... buttons
 * on as command numbers. The constructor builds the rows, leaving the stock captions blank;
 * OnInitialUpdate fills them from the string table once and then calls OnSettingsChanged, which
 * rereads thePaper and thePrinter. The form notices no change by itself, so whoever alters stock,
 * printer or units has to call OnSettingsChanged. Commands go to the installed sender or, without
 * one, to the top-level window.
 */
#include "printing/settings_view.h"

#include "model/unit_edit.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "printing/paper.h"
#include "printing/printer.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

CSettingsView::CSettingsView(QWidget* parent, CElement*) : CElementView(kFormId, parent)
{
    setObjectName(QStringLiteral("CSettingsView"));
    auto* stockBox = new QGroupBox(this);
    auto* stockGrid = new QGridLayout(stockBox);
    // A new QGridLayout already counts one row, so the first caption goes into row 1 and later
    // ones follow. Pass null for captionOut or unitOut when the caption is final or the row has no
    // unit.
    const auto row = [this](QGridLayout* grid, int id, const QString& caption, QLabel** captionOut,
                            QLabel** unitOut) {
        const int r = grid->rowCount();
        auto* label = new QLabel(caption, this);
        auto* field = new QLineEdit(this);
        field->setReadOnly(true);
        field->setObjectName(QStringLiteral("field%1").arg(id));
        grid->addWidget(label, r, 0);
        grid->addWidget(field, r, 1);
        if (captionOut)
            *captionOut = label;
        if (unitOut) {
            *unitOut = new QLabel(tr("mm"), this);
            grid->addWidget(*unitOut, r, 2);
        }
        return field;
    };
    m_stock = row(stockGrid, 1528, QString(), &m_stockCaption, nullptr);
    m_width = row(stockGrid, 1144, QString(), &m_widthCaption, &m_widthUnit);
    m_height = row(stockGrid, 1145, QString(), &m_heightCaption, &m_heightUnit);
    m_perPage = row(stockGrid, 1138, tr("Labels per Page"), nullptr, nullptr);
    m_changeStock = new QPushButton(tr("Change..."), this);
    m_changeStock->setObjectName(QStringLiteral("changeStock"));
    stockGrid->addWidget(m_changeStock, stockGrid->rowCount(), 1);
    FormLayout()->addWidget(stockBox);

    auto* printerBox = new QGroupBox(this);
    auto* printerGrid = new QGridLayout(printerBox);
    m_printer = row(printerGrid, 1529, tr("Printer"), nullptr, nullptr);
    m_port = row(printerGrid, 1160, tr("Port"), nullptr, nullptr);
    m_bin = row(printerGrid, 1499, tr("Paper Source"), nullptr, nullptr);
    m_changePrinter = new QPushButton(tr("Change..."), this);
    m_changePrinter->setObjectName(QStringLiteral("changePrinter"));
    printerGrid->addWidget(m_changePrinter, printerGrid->rowCount(), 1);
    FormLayout()->addWidget(printerBox);
    FormLayout()->addStretch(1);

    connect(m_changeStock, &QPushButton::clicked, this, &CSettingsView::OnChangeStock);
    connect(m_changePrinter, &QPushButton::clicked, this, &CSettingsView::OnChangePrinter);
}

QLineEdit* CSettingsView::Field(int id) const
{
    // These ids repeat the ones given to row in the constructor and have to change with them; an
    // id not listed gives null.
    switch (id) {
    case 1528:
        return m_stock;
    case 1144:
        return m_width;
    case 1145:
        return m_height;
    case 1138:
        return m_perPage;
    case 1529:
        return m_printer;
    case 1160:
        return m_port;
    case 1499:
        return m_bin;
    default:
        return nullptr;
    }
}

void CSettingsView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    if (m_firstUpdate) {
        m_firstUpdate = false;
        m_stockCaption->setText(platform::StringTable::text(msg::kStockCaption));
        m_widthCaption->setText(platform::StringTable::text(msg::kWidthCaption));
        m_heightCaption->setText(platform::StringTable::text(msg::kHeightCaption));
    }
    OnSettingsChanged();
}

void CSettingsView::OnSettingsChanged()
{
    // Read anew on each call, because the display unit may have changed since the last one.
    const int units = display_units::IsInches() ? 1 : 0;
    m_widthUnit->setText(display_units::UnitText());
    m_heightUnit->setText(display_units::UnitText());
    const tagPAPERINFO* stock = thePaper.CurrentStock();
    m_stock->setText(stock ? stock->Name : QString());
    m_width->setText(thePaper.FormatLabelWidth(units));
    m_height->setText(thePaper.FormatLabelHeight(units));
    m_perPage->setText(thePaper.FormatLabelsPerPage());
    // Asked before DevMode is read. Its result is not tested, so the lines below handle a null
    // DevMode themselves.
    thePrinter.EnsureDC();
    const CDevMode* devMode = thePrinter.DevMode();
    QString device = devMode ? devMode->dmDeviceName : QString();
    if (device.isEmpty())
        device = thePrinter.DeviceName();
    m_printer->setText(device);
    m_port->setText(thePrinter.PortName());
    // Without a DevMode the bin is left blank rather than asked for.
    m_bin->setText(thePrinter.DevMode() ? thePrinter.GetBinName() : QString());
}

void CSettingsView::sendCommand(int id)
{
    if (m_sender) {
        m_sender(id);
        return;
    }
    QWidget* frame = window();
    // A form that is its own top-level window has nobody to send to and drops the command. The
    // direct connection runs OnCommand before this returns, and OnChangePrinter relies on that
    // when it rereads the fields.
    if (frame && frame != this)
        QMetaObject::invokeMethod(frame, "OnCommand", Qt::DirectConnection, Q_ARG(int, id));
}

void CSettingsView::OnChangeStock()
{
    sendCommand(kPaperSelect);
}

void CSettingsView::OnChangePrinter()
{
    sendCommand(kPrintSetup);
    OnSettingsChanged();
}
