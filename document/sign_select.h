#pragma once

#include <QString>

class QWidget;

// The file dialog for label files (File/Open and Save As): "Tavelle Files
// (*.lab)" and "All Files (*.*)", default extension "lab", starting in
// theLastTemplatePath when fileName names no folder. Returns the chosen
// native path; empty on Cancel.
QString RunSignSelect(QWidget* parent, bool open, const QString& fileName);
