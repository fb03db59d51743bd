#pragma once

#include <cmath>

#include "model/repaint_index.h"
#include "platform/archive.h"
#include "platform/colorref.h"
#include "platform/geometry.h"

#include <QPoint>
#include <QString>

#include <array>
#include <optional>

class LabelWindow;
class QPainter;
class QPaintDevice;
class CElementList;
class CLogFont;
class TemplateWriter;

// Element type codes (CElement::GetType).
enum ElementType
{
    TypeNone = -1,
    TypeLine = 0,
    TypeBox = 1,
    TypeEllipse = 2,
    TypeText = 3,
    TypePrice = 4,
    TypePicture = 5,
    TypeBarcode = 6,
    TypeOleObject = 7,
    TypeSymbol = 8,
    TypeTable = 9,
    TypeArcText = 10,
};

// Bits of CElement::State.
enum ElementState
{
    StateSelected = 1 << 0,  // selected
    StatePrimary = 1 << 1,   // the element the property pane shows
    StateTracking = 1 << 2,  // a move or resize is in progress
    StateApplied = 1 << 3,   // the element's geometry already follows TrackRect
    StateDataEntry = 1 << 4, // the print view shows the label
    StateHighlight = 1 << 5, // outlined in data-entry mode
};

// Selection handles, clockwise from the top-left corner.
enum ResizeHandle
{
    HandleNone = -1,
    HandleTopLeft = 0,
    HandleTop = 1,
    HandleTopRight = 2,
    HandleRight = 3,
    HandleBottomRight = 4,
    HandleBottom = 5,
    HandleBottomLeft = 6,
    HandleLeft = 7,
};

// Where an element's print data comes from (CElement::DataSource). Codes 3
// to 9 name a variable of kind code + 8.
enum DataSourceKind
{
    SourceFixed = 0,
    SourceKeyboard = 1,
    SourceDatabase = 2,
    SourceOptionList = 3,
    SourceIncrementingNumber = 4,
    SourceDateTime = 5,
    SourcePriceCalculation = 6,
    SourceMacroScript = 7,
    SourceGS1Data = 8,
    SourceCombination = 9,
    SourceElement = 10,
    SourceSerialNumber = 11,
};

// The flag of CElement::SetData: what the data is given for.
enum DataPurpose
{
    DataTyped = 0,    // typed into an entry row
    DataForPrint = 1, // a record, a variable's value: data to print
    // The value check before a run: the element keeps the value, and only what can refuse one
    // works on it (a barcode encodes it when asked); nothing is measured or drawn until
    // FinishHeldData.
    DataForCheck = 2,
};

enum FilterType
{
    FilterNone = 0,
    FilterAlpha = 1,
    FilterNumeric = 2,
    FilterAlphanumeric = 3,
    FilterCustom = 4,
    FilterNumber = 5
};
enum CaseCoercion
{
    CaseNone = 0,
    CaseUpper = 1,
    CaseLower = 2,
    CaseTitle = 3,
    CaseSentence = 4
};
enum LengthConstraint
{
    LengthUnrestricted = 0,
    LengthFixed = 1,
    LengthMaximum = 2,
    LengthMinimum = 3
};
// CElement::Truncation and CElement::Padding.
enum
{
    TruncateNone = 0,
    TruncateLeft = 1,
    TruncateRight = 2
};
enum
{
    PadNone = 0,
    PadLeft = 1,
    PadRight = 2
};

// Print options of an element: NativePrint and NotPrinted.
enum PrintOption
{
    PrintStandard = 0,
    PrintNative = 1,
    PrintNever = 2
};

// Name of a data source as the source combos show it; empty for 8 and 11.
QString DataSourceName(int code);

// Rounding of computed coordinates: half away from zero, so that a shape
// turned to the left or upwards keeps its size and quarter turns come back.
inline int RoundCoord(double v)
{
    return int(std::lround(v));
}

// True when drawing goes to paper: a printer, or a device a print path marked.
bool IsPrinterDC(const QPainter& dc);
// Marks a device as a printer for its lifetime (a PDF writer, a print image).
class PrinterDeviceScope
{
public:
    explicit PrinterDeviceScope(QPaintDevice* device);
    ~PrinterDeviceScope();
    PrinterDeviceScope(const PrinterDeviceScope&) = delete;
    PrinterDeviceScope& operator=(const PrinterDeviceScope&) = delete;

private:
    QPaintDevice* m_device;
};

// The run-time identity of an element: every element made, a copy included,
// takes a value never used before; an assignment leaves the target's. So the
// copy operations of an element can copy every other member as a whole.
class ElementId
{
public:
    ElementId();
    ElementId(const ElementId&) : ElementId() {}
    ElementId& operator=(const ElementId&) { return *this; }
    quint64 value() const { return m_value; }

private:
    quint64 m_value;
};

// The base of every object placed on a label: its name, geometry, selection
// handles and state, its data source and data rules, its print options, and
// the virtual operations the design view, the print loop, the data graph,
// undo and the file code ask of an element. Coordinates are integers in
// tenths of a millimetre, y growing downwards.
class CElement : public platform::Serializable
{
public:
    CElement();
    // Copies every member, geometry, state, child flag and owner included;
    // the copy gets an id of its own. Both are the compiler's: a member added
    // is copied without a word more.
    CElement(const CElement& other);
    // Copies every member but the id.
    CElement& operator=(const CElement& other);
    ~CElement() override;

    // Identity of the element for as long as the program runs: assigned at
    // construction and on every copy, never reused, never stored.
    quint64 Id() const { return m_id.value(); }

    // --- Run-time class and file record ---
    QByteArray className() const override { return QByteArrayLiteral("CElement"); }
    QByteArray GetRuntimeClass() const { return className(); }
    // The common record; element classes call it first, then their fields.
    void Serialize(platform::Archive& ar) override;

    // --- Virtual operations, in the order of the element table ---
    virtual void SetDataSource(int kind, const QString& sourceName);
    virtual void PlaceAt(LabelWindow* window, int x, int y);
    virtual void TrackCreate(LabelWindow* window, int x, int y, bool constrain);
    virtual void EndCreate(LabelWindow* window, int flag);
    // 0 not selected, 1 selected, 2 selected and primary.
    virtual void SetSelection(LabelWindow* window, int selection);
    // Sets Bounds to the element's own extent.
    virtual void CalcBounds(LabelWindow* window);
    // clip: the logical rectangle to repaint. The one drawing path of every
    // element for the view, the printer, PDF and the previews: the clip
    // test, the drag outline and the native escape happen here once, then
    // the class draws its body.
    virtual void Draw(QPainter& dc, const platform::Rect& clip);
    // The class's own drawing, after the prologue of Draw.
    virtual void DrawBody(QPainter& dc, const platform::Rect& clip);
    // Sends the element as a native printer escape when the printer has a
    // native driver; false to draw it instead (the default).
    virtual bool DrawNative(QPainter& dc);
    virtual void BeginMove(LabelWindow* window);
    virtual void TrackMove(LabelWindow* window, int dx, int dy);
    virtual void EndMove(LabelWindow* window);
    virtual void BeginResize(LabelWindow* window, int handle);
    virtual void TrackResize(LabelWindow* window, int dx, int dy, bool constrain);
    virtual void EndResize(LabelWindow* window);
    virtual bool KeepsAspectRatio() const;
    virtual void ConstrainAspectRatio();
    // Makes the element's own geometry follow TrackRect.
    virtual void ApplyTracking(LabelWindow* window);
    virtual void UpdateTracking(LabelWindow* window);
    virtual void Rotate(LabelWindow* window);
    virtual void RotateAbout(LabelWindow* window, int x, int y);
    virtual bool CanUseHandle(int handle) const;
    virtual int GetContextMenuId() const;
    virtual int GetType() const;
    virtual QString GetTypeName() const;
    virtual bool Resample();
    virtual bool Invert();
    virtual bool GreyScale();
    // Print data from the data graph or the data-entry pane.
    virtual void SetData(const QString& data, int sourceKind, const QString& sourceName, int flag);
    // After data given for the check only (DataForCheck): the element made as that data given
    // for print would have made it (measured, built). Nothing when it holds no such data. The
    // base gives the value HoldForCheck kept to SetData.
    virtual void FinishHeldData();
    // True for an element the value check asks whether it can print its value (a barcode's
    // encoder can refuse one); the others cannot refuse what they are given.
    virtual bool CanRefuseValue() const { return false; }
    // The value check's data for an element that cannot refuse it and feeds nothing: only kept,
    // for FinishHeldData.
    void HoldForCheck(const QString& data, int sourceKind, const QString& sourceName);
    // Forgets what HoldForCheck kept.
    void DropHeldValue() { m_heldValue.reset(); }
    virtual void BeginDataEntry();
    virtual bool ValidateData();
    virtual void OnLabelPrinted();
    virtual void EndDataEntry();
    virtual QString GetInitialData(bool ignoreStore) const;
    virtual void OnPrinterChanged(LabelWindow* window);
    virtual int GetProgressSteps() const;
    virtual bool GetFont(CLogFont& font) const;
    virtual void SetFont(LabelWindow* window, const CLogFont& font);
    virtual int GetThickness() const;
    virtual void SetThickness(LabelWindow* window, int thickness);
    virtual void ReleaseResources();
    virtual void RestoreResources(LabelWindow* window);
    virtual void RefreshLayout();
    virtual QString GetData() const;
    virtual QString GetSampleData() const;
    virtual QString GetRawData() const;
    virtual void SetSampleData(LabelWindow* window, const QString& data);
    virtual bool IsDataEmpty() const;
    virtual bool GetForceSpellCheck() const;
    virtual bool DoPrimaryVerb(LabelWindow* window);
    virtual bool DoOpenVerb(LabelWindow* window);
    virtual bool GetColour(COLORREF& colour) const;
    virtual bool GetBackgroundColour(COLORREF& colour) const;
    virtual bool GetBorderColour(COLORREF& colour) const;
    virtual bool GetBulletColour(COLORREF& colour) const;
    virtual bool GetCrossOutColour(COLORREF& colour) const;
    virtual void MatchColours(LabelWindow* window, const CElement& source);
    virtual void SetBounds(LabelWindow* window, const platform::Rect& rect);
    virtual void OnChildChanged(LabelWindow* window);
    virtual void OnDatabaseUnlinked();
    virtual void Refresh();
    // The element's block of the template export. The base writes the 21
    // common lines; each element class writes its opening tag, calls the
    // base, writes its own lines and its closing tag.
    virtual void WriteTemplate(TemplateWriter& out) const;
    // False for an element this system cannot put on paper (it stays blank
    // there); the print paths ask or refuse before printing such a label.
    virtual bool IsPrintable() const;

    // --- Geometry and drawing ---
    // Recomputes bounds, outline and handles; after every change of geometry
    // or state.
    void UpdateBounds(LabelWindow* window);
    // Repaints Bounds in the window (nothing without a window).
    void Invalidate(LabelWindow* window, bool erase) const;
    // The handle under a logical point of a selected element; -1 otherwise.
    int HitTestHandle(int x, int y) const;
    bool IntersectsClip(const QPainter& dc, const platform::Rect& clip) const;
    // True on screen while a drag shows only the element's outline.
    bool IsDragOutline(const QPainter& dc) const;
    // Design-time decorations drawn after the element.
    void DrawTracker(QPainter& dc) const;
    void DrawVariableOutline(QPainter& dc) const;
    void SetHighlight(bool on);
    // Names the element "<type name><n>" with the first n that no other
    // element of the list carries; the prompt takes the same text.
    void MakeUniqueName(const CElementList& list);
    void MakeUniqueName();
    // Scales the element to a stock whose label is newWidth x newHeight.
    void ScaleToStock(LabelWindow* window, int newWidth, int newHeight);
    // Scales the element's geometry by f about the label's origin; by default
    // its bounds through tracking.
    virtual void ScaleBy(LabelWindow* window, double f);

    // --- Data rules ---
    void ApplyDataRules(QString& data) const;
    void ApplyCaseCoercion(QString& data) const;
    // The start-of-batch rule of SetData: true when the data offered now is
    // to be ignored (start data only, past the first label of a job, not an
    // incrementing number).
    bool IgnoresBatchData() const;

    // --- Members ---
    QString Name;
    int NotPrinted = 0;
    // Assigned whole (never edge by edge), so that the list's repaint index
    // learns of every move.
    ElementBounds Bounds;
    int Orientation = 0;
    std::array<platform::Rect, 8> Handles{};
    int State = 0;
    platform::Rect OutlineRect;
    platform::Rect StartRect;
    platform::Rect TrackRect;
    QPoint DragOrigin;
    QPoint ResizeAnchor;
    int ActiveHandle = HandleNone;
    int DataSource = SourceFixed;
    QString SourceName;
    QString Prompt;
    int DatabaseReadOnly = 1;
    int StartDataOnly = 0;
    int MustEnterData = 0;
    int UseSampleData = 1;
    int DataEntryIndex = 0;
    int Filter = FilterNone;
    QString FilterList;
    int Coercion = CaseNone;
    QString Prefix;
    QString Suffix;
    int LengthRule = LengthUnrestricted;
    int LengthLimit = -1;
    int Truncation = TruncateNone;
    int Padding = PadNone;
    // The padding character as the file holds it: one code-page byte, 0 none.
    char PadChar = 0;
    int NativePrint = 0;
    int IsChild = 0;
    // The table whose cell holds this element; set for children only.
    CElement* Owner = nullptr;

protected:
    // Invalidates with erasing, updates bounds, invalidates again.
    void RedrawIn(LabelWindow* window);
    // Without a window only the change; with one: invalidate, change, update
    // bounds, invalidate with erasing.
    template <class Change> void ChangeWithRedraw(LabelWindow* window, Change change)
    {
        if (!window) {
            change();
            return;
        }
        Invalidate(window, false);
        change();
        UpdateBounds(window);
        Invalidate(window, true);
    }
    // The start of data entry for a keyboard or database source: the element
    // takes its initial data and passes it on through the data graph.
    void EnterInitialData();
    // A cell element fits itself to its table cell again after a refresh.
    void RefitInCell(LabelWindow* window);
    // A cell element tells its table that its data changed.
    void TellOwner(LabelWindow* window);

private:
    ElementId m_id;
    // What HoldForCheck kept.
    struct HeldValue
    {
        QString Data;
        int Kind = 0;
        QString Name;
    };
    std::optional<HeldValue> m_heldValue;
};
