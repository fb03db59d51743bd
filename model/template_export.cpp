#include "model/template_export.h"

#include "model/template_writer.h"

void WriteTemplateStart(TemplateWriter& out, const QString& title, const QString& author,
                        const QString& description)
{
    out << "<template>\n\n";
    // The version of the tag language, whatever version the label came from.
    out.decimal("  ", "version", 6.09, 2);
    out.text("  ", "title", title);
    out.text("  ", "author", author);
    out.text("  ", "description", description);
    out << "\n";
}

void WriteTemplateEnd(TemplateWriter& out)
{
    out << "</template>\n";
}
