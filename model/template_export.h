#pragma once

#include <QString>

class TemplateWriter;

// The framing of the template export: the opening tag with the version and
// the label's descriptive texts, and the closing tag. The printer, paper,
// element, variable, database and page-label blocks go between them.
void WriteTemplateStart(TemplateWriter& out, const QString& title, const QString& author,
                        const QString& description);
void WriteTemplateEnd(TemplateWriter& out);
