#pragma once

// Where the labels of a print go: the index in the print dialog's and the data-entry pane's
// destination lists, the destination of a print run's request and of a print log row.
enum PrintDestination : int
{
    DestinationToPrinter = 0,
    DestinationToFile = 1,
    DestinationToQueue = 2,
};
