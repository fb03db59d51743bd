#pragma once

#include "model/element.h"
#include "model/label_window.h"
#include "model/linked_files.h"
#include "model/progress_sink.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

// Sizing rules of a variable picture (CImage::SizeConstraint).
enum PictureSizing
{
    SizingNatural = 0, // "Natural size and shape (1:1)"
    SizingSample = 1,  // "Make same size and shape as sample"
    SizingContain = 2, // "Contain within sample outline - preserve shape"
    SizingScale = 3,   // "Make same size as sample - preserve shape"
};

// Error codes of the picture operations, in the classes ShowPictureError
// tells apart; any other code is a processing error shown with its number.
enum PictureError
{
    PictureOk = 1,
    PictureNotFound = 2,     // "Unable to find file %1"
    PictureUnsupported = 50, // "Unsupported picture format %1"
    PictureNoMemory = -1,    // "Insufficient memory"
    PictureDeviceError = -2, // the file could not be read
    PictureNoBitmap = -13,   // an operation on an empty bitmap
    PictureNotAFile = -30,   // "%1 is not a file." (a pipe, device or folder)
};

// The picture operations: reading files and the effects, each a pure function
// of a QImage. Pixel formulas, per colour channel v in 0..255, the result
// clamped to 0..255:
//   invert      255 - v
//   brightness  v + round(255 * b / 1000)                 b in -1000..1000
//   contrast    128 + round((v - 128) * (1000 + c) / 1000) c in -1000..1000
//   gamma       round(255 * (v / 255)^(100 / g))          g = gamma x 100, 1..500
// Grey scale is Qt's Grayscale8; the transparent colour gets alpha 0.
namespace picture_ops {

// Pictures larger than this (file bytes, or decoded, resampled or turned
// 32-bit pixels) are refused as "Insufficient memory".
inline constexpr qint64 kMaxBytes = qint64(256) * 1024 * 1024;
// So are pictures longer than this on a side: most formats cannot store more,
// and a picture a few pixels wide and millions high, though under the byte
// limit, costs Qt's decoders and conversions seconds of work row by row.
inline constexpr qint64 kMaxSide = 65535;

// Reads a picture file: only regular files; the result is Grayscale8 for a
// grey picture without alpha, else RGB32 or ARGB32. PictureOk or an error.
int Load(const QString& path, QImage& out);
int Rotate(QImage& image, int hundredths);
int Resize(QImage& image, int width, int height);
int Invert(QImage& image);
// True when the picture is grey already (nothing to convert).
bool IsGrey(const QImage& image);
int ToGrey(QImage& image);
int Brightness(QImage& image, int amount);
int Contrast(QImage& image, int amount);
int Gamma(QImage& image, int gamma);
int MakeTransparent(QImage& image, COLORREF colour);

// One channel value through each formula (the tables the effects apply).
int BrightnessValue(int v, int amount);
int ContrastValue(int v, int amount);
int GammaValue(int v, int gamma);

} // namespace picture_ops

// The picture element: one picture file shown in a rectangle of the label,
// printed one picture pixel to one printer dot unless resized. Effects
// (turning, resampling, invert, grey, brightness, contrast, gamma, a
// transparent colour) are settings applied to the bitmap at each load in a
// fixed order. A variable picture takes a file name as print data and is
// sized into the outline its sample occupied (FrameRect).
//
// A picture that exists but cannot be decoded here keeps its record as it
// was read: it shows a grey frame with the file name on screen, stays blank on
// paper (IsPrintable is false) and is saved unchanged.
class CImage : public CElement, public CLinkedFiles
{
public:
    CImage();
    // Copies the settings and the bitmap.
    CImage(const CImage& other);
    CImage& operator=(const CImage& other);
    ~CImage() override;

    QByteArray className() const override { return QByteArrayLiteral("CImage"); }
    void Serialize(platform::Archive& ar) override;

    void PlaceAt(LabelWindow* window, int x, int y) override;
    void CalcBounds(LabelWindow* window) override;
    void Draw(QPainter& dc, const platform::Rect& clip) override;
    void DrawBody(QPainter& dc, const platform::Rect& clip) override;
    bool KeepsAspectRatio() const override { return MaintainAspect != 0; }
    void ApplyTracking(LabelWindow* window) override;
    void Rotate(LabelWindow* window) override;
    void RotateAbout(LabelWindow* window, int x, int y) override;
    bool CanUseHandle(int handle) const override;
    int GetType() const override { return TypePicture; }
    QString GetTypeName() const override { return QStringLiteral("Picture"); }
    bool Resample() override { return Resample(theLabelWnd); }
    bool Invert() override { return Invert(theLabelWnd); }
    bool GreyScale() override { return GreyScale(theLabelWnd); }
    void SetData(const QString& data, int sourceKind, const QString& sourceName, int flag) override;
    void BeginDataEntry() override;
    void EndDataEntry() override;
    void ReleaseResources() override;
    void RestoreResources(LabelWindow* window) override;
    QString GetData() const override { return CurrentFile; }
    QString GetSampleData() const override { return SampleFile; }
    bool IsDataEmpty() const override { return CurrentFile.isEmpty(); }
    void WriteTemplate(TemplateWriter& out) const override;
    void SetBounds(LabelWindow* window, const platform::Rect& rect) override;
    void Refresh() override;
    bool IsPrintable() const override { return !Undecodable; }
    QStringList GetLinkedFiles() const override;

    bool Resample(LabelWindow* window);
    bool Invert(LabelWindow* window);
    bool GreyScale(LabelWindow* window);

    // Loads a file into the bitmap; on failure the message is shown, the
    // bitmap is empty and CurrentFile unchanged.
    bool LoadFile(LabelWindow* window, const QString& path);
    // The stored effects, in their order, on a freshly loaded bitmap.
    bool ApplyEffects(LabelWindow* window);
    // PictureRect := the largest rectangle of the picture's shape in target,
    // centred. Nothing without a bitmap.
    void FitToRect(LabelWindow* window, const platform::Rect& target);
    // Takes the newly chosen CurrentFile as the picture, effects reset.
    void ReplaceFile();
    platform::Rect GetNaturalRect() const;
    void ClampToLabel();
    platform::Rect SizeToFrame() const;
    bool RotateBitmap(LabelWindow* window, int hundredths);
    void RotateBy(LabelWindow* window, int hundredths);
    platform::Rect OffsetByQuadrant(const platform::Rect& rect) const;

    bool HasBitmap() const { return !Bitmap.isNull(); }
    // The rotation step of the preferences in hundredths of a degree, rounded
    // to the nearest hundredth.
    static int RotationStep();

    // The progress display of long picture steps: built with the caption's
    // string id; the user interface installs the dialog, none by default.
    // Returns the one it replaces.
    using ProgressMaker = std::function<std::unique_ptr<ProgressSink>(int captionId)>;
    static ProgressMaker SetProgressFactory(ProgressMaker maker);

    QString CurrentFile;
    QString SampleFile;
    QImage Bitmap;
    QPoint Origin;
    platform::Rect PictureRect;
    int Angle = 0;
    int Resampled = 0;
    int Inverted = 0;
    int GreyScaled = 0;
    int Transparent = 0;
    COLORREF TransparentColour = 0xFFFFFF;
    platform::Rect FrameRect;
    int SizeConstraint = SizingNatural;
    int HorzJustify = 0;
    int VertJustify = 0;
    int MaintainAspect = 1;
    int FastPrint = 0;
    int Brightness = 0;
    int Contrast = 0;
    int Gamma = 100;
    // The file exists but is not shown: this system cannot decode it, or it
    // is over the size limit (PlaceholderReason "too large"). The element
    // keeps its record as read and draws a placeholder naming the file.
    bool Undecodable = false;
    QString PlaceholderReason;

protected:
    // Runs op under the progress caption; a failure goes to ShowPictureError.
    bool runStep(int captionId, const std::function<int()>& op);
    // Loads without reporting; the error code.
    int loadBitmap(const QString& path);

private:
    QString storedPath(const QString& path) const;
    static QString loadedPath(const QString& stored);
    void loadRecordTail();
    // Keeps the element as read with the "too large" placeholder; tell shows
    // the message naming the file (an effect's step has shown its own).
    void keepAsTooLarge(bool tell = true);
};

// The message of a picture error, for a path (else the element's CurrentFile).
QString PictureErrorText(int code, const QString& path);
void ShowPictureError(const CImage* element, int code, const QString& path = QString());
