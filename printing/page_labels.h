#pragma once

#include "model/log_font.h"
#include "platform/archive.h"
#include "platform/geometry.h"
#include "platform/logfont.h"
#include "text/text_base.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class QPainter;
class QWidget;
class TemplateWriter;

// Where the "$" codes of the page labels take their values from: the open
// label, the logged-on user and the clock.
class PageLabelContext
{
public:
    virtual ~PageLabelContext() = default;
    // Native full path of the open label's file; empty for a label never
    // saved. ($F, $W)
    virtual QString LabelPath() const = 0;
    // The logged-on user; empty when nobody is logged on. ($U)
    virtual QString UserName() const = 0;
    // The local date and time. ($D, $T)
    virtual QDateTime CurrentDateTime() const { return QDateTime::currentDateTime(); }
    // The current data of the label's element of that name, compared without
    // regard to case; nothing when the label has no such element. ($E<name>)
    // The default looks in theElementList.
    virtual std::optional<QString> ElementData(const QString& name) const;
};

// The running print job as the page labels see it right after a page was
// started. The print loop implements it over its printer page.
class PageLabelJob : public PageLabelContext
{
public:
    // A painter on the page just started: one unit is 0.1 mm, the origin the
    // printable area's top-left corner, y grows downward. The page labels
    // save and restore its state around their drawing.
    virtual QPainter& Painter() = 0;
    // The printable area in 0.1 mm: left and top are its offsets from the
    // paper's corner, right and bottom those plus its width and height.
    virtual platform::Rect PrintableRect() const = 0;
    // Ends the current page and starts the next one (the separate "As First
    // Page" sheet); false when the printer refused. Painter() is asked again
    // afterwards.
    virtual bool NewPage() = 0;
};

// One line of text of a page label: the left, centre or right run of a
// part, sharing the part's font, drawn in the colour the run holds with its
// cell's top-left corner at (X, Y), in 0.1 mm.
using PageLabelRun = CTextBase;

// The page header and footer: a line above and a line below the labels of
// every printed sheet, each with left, centre and right sections built from a
// format with "$" codes (page number, date, time, file name, user, element
// data). One instance, thePageLabels, serves the whole program; the label
// file carries it from version 250 on, and creating or opening a label keeps
// the settings of the label before.
class CPageLabels : public platform::Serializable
{
public:
    enum
    {
        Header = 0,
        Footer = 1
    };
    enum
    {
        Left = 0,
        Centre = 1,
        Right = 2
    };

    // One of the two lines.
    struct Part
    {
        int Print = 0;                         // the part is printed
        int FirstPageOnly = 0;                 // 1: printed only on a separate first sheet
        int Offset = 0;                        // 0.1 mm: header top below the printable area's top,
                                               // footer bottom above the printable area's bottom
        QString Format;                        // "left:centre:right" with "$" codes
        CLogFont Font{CLogFont::Unmeasured{}}; // cell height in 0.1 mm
        COLORREF TextColour = 0;
        // Left, centre and right text; they exist while the part is printed.
        std::array<std::unique_ptr<PageLabelRun>, 3> Runs;

        bool HasRuns() const { return Runs[0] && Runs[1] && Runs[2]; }
    };

    // Both parts off, in the default font (Arial at 9 points) in black.
    CPageLabels();
    ~CPageLabels() override;
    CPageLabels(const CPageLabels&) = delete;
    CPageLabels& operator=(const CPageLabels&) = delete;

    Part& GetPart(int part)
    {
        applyDefaults();
        return m_parts.at(size_t(part));
    }
    const Part& GetPart(int part) const
    {
        const_cast<CPageLabels*>(this)->applyDefaults();
        return m_parts.at(size_t(part));
    }

    // The program's defaults, applied at start-up once the preferences are
    // read: both parts take the text preferences' font at 9 points and its
    // text colour. Runs are recreated with the new colour. They take effect
    // when a part is first looked at: sizing the font loads the font
    // database, which a run that neither shows nor prints the page labels
    // does without.
    void SetDefaults(const LOGFONT& textFont, COLORREF textColour);

    // Both parts' settings from another instance (a label read into objects of
    // its own); the printed parts get new runs.
    void TakeSettings(const CPageLabels& from);

    // Runs the "Header and Footer" dialog on this object; true when it closed
    // with OK. inchUnits: offsets shown in inches (display units 1).
    bool EditHeaderFooter(QWidget* parent, bool inchUnits = false);

    // Draws the parts due on the page just started and advances PageNumber.
    // On page 1 with a printed part marked "As First Page", that sheet holds
    // only the page labels: the page is ended, the next one started and the
    // labels drawn again for page 2. False when the job could not start that
    // next page.
    bool DrawPageLabels(PageLabelJob& job);

    // Frees the part's runs and creates three new ones in the part's font and
    // the colour; false after "Insufficient memory" when one cannot be made.
    bool CreateLines(int part, COLORREF colour);
    void FreeLines(int part);

    // The expanded text of one section (Left, Centre, Right) of a part.
    QString GetSectionText(int part, int section, const PageLabelContext& context) const;
    // The expansion of the "$" code at index in text; index moves past it.
    QString ExpandCode(const QString& text, qsizetype& index,
                       const PageLabelContext& context) const;
    // The raw text of one section of a format: colons separate the sections
    // except between "<" and ">"; a section whose opening colon is missing is
    // empty.
    static QString SplitSection(const QString& format, int section);

    QByteArray className() const override { return QByteArrayLiteral("CPageLabels"); }
    // Per part, header first: print, first page only, offset (int32), format
    // (string), font record, text colour (int32). Loading replaces both parts
    // only when the whole record was read, then makes the runs of the printed
    // parts.
    void Serialize(platform::Archive& ar) override;
    // The "<page-labels>" block of the template export.
    void WriteTemplate(TemplateWriter& out) const;

    // The page counter of the running print job: set to 1 before a job, one
    // up for every sheet the page labels are drawn on.
    int PageNumber = 1;

private:
    struct Defaults
    {
        LOGFONT font;
        COLORREF colour = 0;
    };

    bool IsDue(int part) const;
    void DrawParts(PageLabelJob& job, bool headerDue, bool footerDue);
    void applyDefaults()
    {
        if (m_pendingDefaults)
            applyPendingDefaults();
    }
    void applyPendingDefaults();
    // Both parts' settings from from (header first); the printed parts get new runs.
    void takeParts(const std::array<const Part*, 2>& from);

    std::array<Part, 2> m_parts;
    // What SetDefaults was given and no part has taken yet.
    std::optional<Defaults> m_pendingDefaults;
};

extern CPageLabels thePageLabels;
