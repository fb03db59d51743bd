/*
 * Shows a file dialog with a live picture preview beside Qt's own controls and lets it close only
 * with a file that loaded. A selection change loads the file into m_preview, fits it to the
 * preview area and repaints; the preview's bitmap and CurrentFile together are the shared state
 * that tells whether the selection is usable. Accepting runs the same check once more, then stores
 * the path and its folder. The background variant differs in the preview object it creates and in
 * how it loads it.
 */
#include "model/image_select.h"

#include "model/background.h"
#include "model/globals.h"
#include "model/image.h"
#include "platform/message_ids.h"
#include "platform/messages.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>

namespace {

// The area beside the dialog's own controls in which the preview is drawn.
class PreviewWidget : public QWidget
{
public:
    // Holds a reference to the dialog's picture, so loading must change that object's content and
    // not replace the object.
    PreviewWidget(QWidget* parent, const CImage& preview, int width)
        : QWidget(parent), m_preview(preview)
    {
        setMinimumWidth(width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_preview.HasBitmap() || m_preview.CurrentFile.isEmpty())
            return;
        QPainter dc(this);
        auto& picture = const_cast<CImage&>(m_preview);
        picture.Draw(dc, platform::Rect::fromQRect(rect()));
    }

private:
    const CImage& m_preview;
};

} // namespace

CPictureFileDialog::CPictureFileDialog(QWidget* parent, int titleId,
                                       std::unique_ptr<CImage> preview, int areaWidth)
    : QFileDialog(parent), m_preview(std::move(preview))
{
    // The grid layout and the "fileNameEdit" field used further down belong to Qt's widget dialog;
    // a native dialog would have no place for the preview.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ReadOnly);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(platform::StringTable::text(titleId));
    setNameFilters(PictureFilters());
    setDirectory(DialogStartFolder(theLastImagePath));
    m_area = new PreviewWidget(this, *m_preview, areaWidth);
    // The column just past the last one, spanning all rows, puts the preview to the right of the
    // existing controls.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_area, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, &CPictureFileDialog::OnFileNameChange);
    connect(this, &QFileDialog::directoryEntered, this, [this] { OnFolderChange(); });
}

// Defined here because the header only forward-declares CImage, and unique_ptr needs the complete
// type to delete it.
CPictureFileDialog::~CPictureFileDialog() = default;

QStringList CPictureFileDialog::PictureFilters()
{
    // The patterns of each name, separated by spaces as Qt's filters take them.
    static const char* const kFilters[][2] = {
        {"All Graphics Files", "*.bmp;*.wmf;*.emf;*.ico;*.cur;*.avi;*.pcx;*.dcx;*.tif;*.tiff;*.wpg;"
                               "*.jpg;*.jif;*.jpeg;*.eps;*.pcd;*.fpx;*.psd;*.png;*.tga;*.ras;*.pct;"
                               "*.msp"},
        {"Adobe PhotoShop 3.0", "*.psd"},
        {"Encapsulated PostScript", "*.eps"},
        {"JPEG Interchange File", "*.jpg;*.jif;*.jpeg"},
        {"Kodak FlashPix", "*.fpx"},
        {"Kodak Photo CD", "*.pcd"},
        {"Macintosh Pict", "*.pct"},
        {"Microsoft Paint", "*.msp"},
        {"Portable Network Graphics", "*.png"},
        {"SUN Raster", "*.ras"},
        {"Tagged Image File Format", "*.tif;*.tiff"},
        {"Truevision TARGA", "*.tga"},
        {"Windows AVI", "*.avi"},
        {"Windows Bitmaps", "*.bmp"},
        {"Windows Cursors", "*.cur"},
        {"Windows Icons", "*.ico"},
        {"Windows Metafiles", "*.wmf;*.emf"},
        {"WordPerfect Graphics", "*.wpg"},
        {"ZSoft PCX Files", "*.pcx;*.dcx"},
    };
    QStringList filters;
    // Turns "*.pcx;*.dcx" into "ZSoft PCX Files (*.pcx *.dcx)".
    for (const auto& f : kFilters)
        filters << QStringLiteral("%1 (%2)").arg(
            QLatin1String(f[0]),
            QString::fromLatin1(f[1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return filters;
}

QRect CPictureFileDialog::PreviewRect() const
{
    // In the area's own coordinates, which are also those of the painter in paintEvent, so a
    // picture fitted to this rectangle needs no offset.
    return m_area->rect();
}

bool CPictureFileDialog::loadPreview(const QString& path)
{
    return m_preview->LoadFile(nullptr, path);
}

void CPictureFileDialog::OnFileNameChange(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || info.isDir())
        return;
    m_area->update();
    if (path.contains(QLatin1Char('*')))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = loadPreview(path);
    QApplication::restoreOverrideCursor();
    // After a failed load the name is cleared, which keeps paintEvent from drawing and makes
    // OnFileNameOK refuse the file.
    if (loaded)
        m_preview->FitToRect(nullptr, platform::Rect::fromQRect(PreviewRect()));
    else
        m_preview->CurrentFile.clear();
    m_area->update();
}

void CPictureFileDialog::OnFolderChange()
{
    if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->clear();
    if (m_preview->HasBitmap()) {
        m_preview->ReleaseResources();
        m_preview->CurrentFile.clear();
        m_area->update();
    }
}

bool CPictureFileDialog::OnFileNameOK(const QString& path)
{
    // A typed name may never have raised currentChanged, so the file is loaded now if the preview
    // does not already show it.
    if (!m_preview->HasBitmap() || m_preview->CurrentFile != path)
        OnFileNameChange(path);
    // Comparing the name matters as well: for a path that does not exist OnFileNameChange returns
    // early and leaves the previous picture in place.
    if (!m_preview->HasBitmap() || m_preview->CurrentFile != path) {
        platform::ShowMessage(msg::kInvalidSelection, platform::MB_ICONWARNING);
        return false;
    }
    theLastImagePath = QFileInfo(path).absolutePath() + QLatin1Char('/');
    m_path = path;
    return true;
}

void CPictureFileDialog::accept()
{
    const QString path = selectedFiles().value(0);
    // A folder is opened as the dialog itself does.
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        QFileDialog::accept();
        return;
    }
    if (OnFileNameOK(path))
        QFileDialog::accept();
}

CImageSelect::CImageSelect(QWidget* parent)
    : CPictureFileDialog(parent, msg::kSelectPicture, std::make_unique<CImage>(), 120)
{
}

// The preview has to be a CBackground, because loadPreview casts to it.
CBackgroundSelect::CBackgroundSelect(QWidget* parent)
    : CPictureFileDialog(parent, msg::kSelectBackground, std::make_unique<CBackground>(), 200)
{
}

bool CBackgroundSelect::loadPreview(const QString& path)
{
    return static_cast<CBackground&>(*m_preview).LoadFile(nullptr, path, false);
}

QString ChoosePictureFile(QWidget* parent)
{
    CImageSelect dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.GetPathName();
}
