#pragma once

// Installs the readers of the file sources (text, dBASE, Paradox, workbooks,
// Access) that this build has.
void InstallFileReaders();
