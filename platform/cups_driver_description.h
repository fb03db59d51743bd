#pragma once

// What the CUPS backend reads of a printer's driver description: its papers, default paper,
// resolutions, custom-size limits and unprintable margins, read the way Qt's print support reads
// them, or, when the description cannot be read, taken from Qt's print support.

#include "platform/print_backend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPageSize>
#include <QPrinterInfo>
#include <QSize>
#include <QString>

#include <cups/cups.h>

#include <optional>
#include <vector>

namespace platform {

// The unprintable margins the printer's driver description gives its papers, in points, the way
// Qt's print support reads them: by the description's name of each paper, and one set for any
// other size.
struct DriverMargins
{
    QHash<QString, QMarginsF> bySize;
    QMarginsF custom;
};

// A paper of the printer's driver description as Qt's print support makes it of a PageSize
// choice: the description's name of the size as its key, the choice's text as its name, and the
// standard size the key or the size names (else the size itself, in points).
struct DriverPaper
{
    QString key;
    QString name;
    QPageSize page; // the size; its own key and name are Qt's, not the description's
    int code = 0;
};

// What the printer's driver tells of its papers and resolutions, read the way Qt's print support
// reads a driver description. A queue without one (a raw queue) has no papers, no resolutions and
// no limits to a custom size; its margins are none.
struct DriverDescription
{
    std::vector<DriverPaper> papers;
    QString defaultKey; // the default paper's key; empty when none is marked
    QList<int> resolutions;
    // The least and the largest custom size, in points; invalid without a description.
    QSize customMinimum;
    QSize customMaximum;
    DriverMargins margins;
};

// What the backend knows of one printer: from its driver description, or, when that could not be
// read, from Qt's print support (`qt`, whose QPrinter then gives the margins).
struct PrinterFacts
{
    QString queue; // the scheduler's name of the queue
    bool customSizes = false;
    // A queue without a driver description (a raw queue) passes the document through as it is:
    // it takes any page size, the stock's own.
    bool raw = false;
    DriverDescription driver;
    std::optional<QPrinterInfo> qt;
};

// How fetching a driver description went.
enum class Fetched
{
    Read,
    None, // the queue has no description
    Failed,
};

// The driver description of queue `queue`, fetched on http (not on a connection of its own, as
// the library's call does) and read once for everything the backend asks of it, with the
// defaults the lpoptions files set for `printer` marked.
Fetched fetchDriverDescription(http_t* http, const QByteArray& queue, const QString& printer,
                               DriverDescription* driver);

// What Qt's print support tells of `info`, for a printer whose description could not be read.
DriverDescription describedByQt(const QPrinterInfo& info);

// The description's papers as paper forms, in its order.
std::vector<PaperForm> formsOf(const DriverDescription& driver);
// The description's default among `forms`: the marked one, else the first, else A4.
std::optional<PaperForm> defaultFormOf(const DriverDescription& driver,
                                       const std::vector<PaperForm>& forms);

// The unprintable margins of a paper in portrait, from the printer's driver: from its
// description (none on a queue without one), else as a QPrinter on the printer reports them.
QMargins printableMargins(const PrinterFacts& facts, const PaperForm& paper);

} // namespace platform
