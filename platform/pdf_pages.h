#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace platform {

// Splits a PDF of the kind our PDF writer makes (a classic cross-reference table, a flat page
// tree) into one PDF per page, in page order. Each part holds the page and the objects it
// refers to, renumbered, under a catalog of its own. Empty, with `error` set, when anything in
// the file cannot be read: nothing is guessed.
std::vector<QByteArray> splitPdfPages(const QByteArray& pdf, QString* error = nullptr);

} // namespace platform
