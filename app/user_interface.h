#pragma once

// Installs the dialogs the engines reach through their interfaces: the
// message box behind the message sink, the "Missing File" dialog, the
// printer object's set-up, print-to-file and abort dialogs, and the
// document's progress dialog; and makes the file dialogs' columns as wide
// as their titles and dates. Every label program calls it once at start-up;
// a headless run that never calls it opens no window.
void InstallUserInterface();
