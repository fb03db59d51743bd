#pragma once

// The CUPS backend's queues and destinations: the list of queues with their instances and the
// default, settled the way the library settles them, the options the lpoptions files give a
// destination, and the default resolution, copies and paper sources of a queue.

#include "platform/print_backend.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cups/cups.h>

#include <utility>
#include <vector>

namespace platform {

// Qt names a printer's instances "queue/instance".
std::pair<QByteArray, QByteArray> splitName(const QString& printer);

// The queues the client knows, as the library's list of destinations has them (the list Qt's
// print support shows): the scheduler's queues with the instances the lpoptions files add, in
// the library's order, each with where its output goes (its device, or for a remote queue the
// queue's address), and which is the default.
struct QueueList
{
    std::vector<PrinterInfo> queues;
    QString defaultQueue;

    // The queue listed under `name`; null when there is none. The library's list finds a
    // queue by its exact name only (LPDEST=QUEUE does not name "queue").
    const PrinterInfo* find(const QString& name) const
    {
        for (const PrinterInfo& q : queues)
            if (q.name == name)
                return &q;
        return nullptr;
    }
    QString port(const QString& name) const
    {
        const PrinterInfo* q = find(name);
        return q ? q->port : QString();
    }
    // The scheduler's queue that `printer` ("queue" or "queue/instance", any instance) names,
    // as the scheduler finds it: not minding case. Null when there is none.
    const PrinterInfo* queueOf(const QString& printer) const
    {
        const qsizetype slash = printer.indexOf(QLatin1Char('/'));
        const QString queue = slash < 0 ? printer : printer.left(slash);
        for (const PrinterInfo& q : queues)
            if (!q.name.contains(QLatin1Char('/')) &&
                q.name.compare(queue, Qt::CaseInsensitive) == 0)
                return &q;
        return nullptr;
    }

    // Each queue's printer-type (CUPS_PRINTER_* flags).
    QHash<QString, int> types;
};

// Asked on http with one small request for the queues; the library's list also reads the whole
// description of the default queue, a field at a time, and Qt's asks each queue again.
QueueList listQueues(http_t* http, const QString& serverDefault);

// The options the lpoptions files give `printer` where the library looks one destination up:
// those of the lines naming its queue (in any case) and the same instance, the system's file
// first. Freed with cupsFreeOptions.
int destinationOptions(const QString& printer, cups_option_t** options);

// What the scheduler tells of a destination: its defaults and choices.
struct DestAttributes
{
    int dpi = 0; // the default resolution, horizontally
    int maxCopies = 1;
    QStringList sources;
    QStringList sourceNames;
    QString defaultSource;
};

// The default resolution, copies and paper sources of `printer`, asked on http (the run's
// connection), not on the library's default connection, which a run would open for this alone.
DestAttributes queryDest(http_t* http, const QString& printer);

// The paper sources as bins: each with the common bin number of its source where it has one
// not taken yet, else 256 and its place in the list.
std::vector<PaperBin> makeBins(const DestAttributes& a);

} // namespace platform
