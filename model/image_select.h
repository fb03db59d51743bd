#pragma once

#include <QFileDialog>
#include <QString>

#include <memory>

class CImage;
class QWidget;

// The open-file dialogs that let the user pick a picture while seeing it:
// the preview follows the selected file, OK is taken only for a file that
// loads as a picture, and the folder of the accepted file is remembered in
// theLastImagePath for the next time. CImageSelect ("Select Picture") serves
// picture elements, CBackgroundSelect ("Select Background") the background
// picture of a paper stock, whose preview turns with the current stock.
class CPictureFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    ~CPictureFileDialog() override;

    // The chosen file after OK.
    QString GetPathName() const { return m_path; }
    // The preview and the area it is drawn in (dialog-independent pixels).
    const CImage& Preview() const { return *m_preview; }
    QRect PreviewRect() const;
    QWidget* PreviewArea() const { return m_area; }

    // The filter list: 19 entries, "All Graphics Files" first.
    static QStringList PictureFilters();

    // The notifications of the dialog, callable by tests.
    void OnFileNameChange(const QString& path);
    void OnFolderChange();
    // True when the dialog may close with path.
    bool OnFileNameOK(const QString& path);

    void accept() override;

protected:
    CPictureFileDialog(QWidget* parent, int titleId, std::unique_ptr<CImage> preview,
                       int areaWidth);
    virtual bool loadPreview(const QString& path);

    std::unique_ptr<CImage> m_preview;

private:
    QWidget* m_area = nullptr;
    QString m_path;
};

class CImageSelect : public CPictureFileDialog
{
    Q_OBJECT

public:
    explicit CImageSelect(QWidget* parent = nullptr);
};

class CBackgroundSelect : public CPictureFileDialog
{
    Q_OBJECT

public:
    explicit CBackgroundSelect(QWidget* parent = nullptr);

protected:
    bool loadPreview(const QString& path) override;
};

// Runs CImageSelect over parent: the chosen file, empty on Cancel.
QString ChoosePictureFile(QWidget* parent);
