/*
 * Edits one barcode style in a form. The caller sets m_pStyle before DoModal and keeps it alive
 * during the run; an empty name in it marks a new style, whose name is then asked for.
 * OnInitDialog copies the style into the fields, and accept parses them into a copy, checks it and
 * assigns it back once everything passes, so Cancel or a refused entry leaves the caller's style
 * unchanged. Lengths appear in mil but are stored in inches, and a ratio of 250 appears as 2.50.
 */
#include "barcode/barcode_style_dlg.h"

#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/window_title.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString twoDecimals(double value)
{
    // Uses the user's decimal mark, which ReadNumber tries first. Values are rounded on their way
    // through the form: 13.333 mil is shown, and read back, as 13.33.
    return QLocale().toString(value, 'f', 2);
}

// A field with a unit after it.
QWidget* withUnit(QLineEdit* edit, QLabel* unit, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    layout->addWidget(unit);
    layout->addStretch();
    return row;
}

} // namespace

CBarcodeStyleDlg::CBarcodeStyleDlg(QWidget* parent, const CBarcodeStyleList& list)
    : QDialog(parent), m_list(list)
{
    setWindowTitle(tr("Custom Barcode Style"));
    setObjectName(QStringLiteral("CBarcodeStyleDlg"));

    m_name = new QLineEdit(this);
    m_description = new QLineEdit(this);
    m_xDimension = new QLineEdit(this);
    m_ratio = new QLineEdit(this);
    m_printGain = new QLineEdit(this);
    m_ratioSuffix = new QLabel(QStringLiteral(": 1"), this);
    m_name->setObjectName(QStringLiteral("Name"));
    m_description->setObjectName(QStringLiteral("Description"));
    m_xDimension->setObjectName(QStringLiteral("XDimension"));
    m_ratio->setObjectName(QStringLiteral("Ratio"));
    m_printGain->setObjectName(QStringLiteral("PrintGain"));
    for (QLineEdit* number : {m_xDimension, m_ratio, m_printGain})
        number->setMaximumWidth(90);

    auto* form = new QFormLayout;
    form->addRow(tr("&Name:"), m_name);
    form->addRow(tr("&Description:"), m_description);
    form->addRow(tr("&X Dimension:"), withUnit(m_xDimension, new QLabel(tr("mil"), this), this));
    form->addRow(tr("&Ratio:"), withUnit(m_ratio, m_ratioSuffix, this));
    form->addRow(tr("Print &Gain:"), withUnit(m_printGain, new QLabel(tr("mil"), this), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Bound to this class's accept, so that OK passes through the checks before the dialog can
    // close.
    connect(buttons, &QDialogButtonBox::accepted, this, &CBarcodeStyleDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    platform::FitTitle(this);
}

CBarcodeStyleDlg::~CBarcodeStyleDlg() = default;

void CBarcodeStyleDlg::OnInitDialog()
{
    if (!m_pStyle)
        return;
    const tagBARCODESTYLE& s = *m_pStyle;
    m_name->setText(s.name);
    m_description->setText(s.description);
    m_xDimension->setText(twoDecimals(double(s.xDimension) * 1000.0));
    m_printGain->setText(twoDecimals(double(s.printGain) * 1000.0));
    const bool twoWidth = s.family == FamilyTwoWidth;
    // Other families show an empty, disabled field, and accept then leaves their stored ratio
    // alone.
    m_ratio->setText(twoWidth ? twoDecimals(s.ratio / 100.0) : QString());
    m_ratio->setEnabled(twoWidth);
    m_ratioSuffix->setEnabled(twoWidth);
    // Only a new style is named here.
    m_name->setEnabled(s.name.isEmpty());
    (s.name.isEmpty() ? m_name : m_description)->setFocus();
}

int CBarcodeStyleDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

double CBarcodeStyleDlg::ReadNumber(const QString& typed)
{
    // Tries the whole text in the user's locale, then with a decimal point, then its leading
    // number alone. Text without a number gives 0: Check refuses that as an x-dimension or a
    // family 1 ratio, but an empty gain field validly means no gain.
    const QString text = typed.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    if (ok)
        return value;
    // The leading number of the text ("12.5 mil"), with either decimal mark.
    static const QRegularExpression leading(
        QStringLiteral(R"(^[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?)"));
    // "12.5 mil" yields "12.5"; without a match the capture is empty and both conversions below
    // fail.
    QString number = leading.match(text).captured(0);
    value = QLocale().toDouble(number, &ok);
    if (!ok)
        value = QLocale::c().toDouble(number.replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    return ok ? value : 0.0;
}

void CBarcodeStyleDlg::accept()
{
    // With no style to fill, OK does nothing and the dialog stays open.
    if (!m_pStyle)
        return;
    // Starting from a copy keeps what the form does not set, such as the family.
    tagBARCODESTYLE entered = *m_pStyle;
    // An existing style keeps its name and skips this test, which would find the style itself if
    // it is in the list.
    if (m_pStyle->name.isEmpty()) {
        const QString name = m_name->text();
        // Find can return the family's first style for an unknown name, so the names are compared.
        // The same name in another family is no conflict.
        const tagBARCODESTYLE* known = m_list.Find(name, m_pStyle->family);
        if (name.isEmpty() || (known && known->name == name)) {
            platform::ShowMessage(msg::kInvalidStyleName, platform::MB_ICONWARNING);
            m_name->setFocus();
            return;
        }
        entered.name = name;
    }
    entered.description = m_description->text();
    entered.xDimension = float(ReadNumber(m_xDimension->text()) / 1000.0);
    entered.printGain = float(ReadNumber(m_printGain->text()) / 1000.0);
    if (entered.family == FamilyTwoWidth) {
        // Rounded, so that 2.55 is 255 and not the 254 a truncation gives.
        const double ratio = ReadNumber(m_ratio->text()) * 100.0;
        // The range is tested before lround, whose result is unspecified for values that do not
        // fit. The substitute -1 lies below MinRatio, so Check reports it as a ratio fault.
        entered.ratio =
            std::isfinite(ratio) && std::fabs(ratio) < 1e9 ? int(std::lround(ratio)) : -1;
    }
    // Makes SaveCustomStyles include the style once it is in the list.
    entered.custom = 1;

    // Handles one fault at a time: the message appears, the field gets the focus, and the return
    // keeps the dialog open with the entries intact.
    switch (CBarcodeStyleList::Check(entered)) {
    case CBarcodeStyleList::Fault::XDimension:
        platform::ShowMessage(msg::kInvalidXDimension, platform::MB_ICONWARNING);
        m_xDimension->setFocus();
        return;
    case CBarcodeStyleList::Fault::PrintGain:
        platform::ShowMessage(msg::kInvalidPrintGain, platform::MB_ICONWARNING);
        m_printGain->setFocus();
        return;
    case CBarcodeStyleList::Fault::Ratio:
        platform::ShowMessage(msg::kInvalidRatio, platform::MB_ICONWARNING);
        m_ratio->setFocus();
        return;
    case CBarcodeStyleList::Fault::None:
        break;
    }
    *m_pStyle = entered;
    // Closes the dialog after the style is assigned, so the caller finds the new values as soon as
    // DoModal returns.
    QDialog::accept();
}
