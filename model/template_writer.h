#pragma once

#include <QByteArray>
#include <QString>

// The text description of a label ("Export as Text"): an XML-like tag file
// meant for other programs and people, never read back. Lines are collected
// with "\n" and written with CR LF in the legacy code page, whole or not at all.
class TemplateWriter
{
public:
    // Appends text; each "\n" becomes CR LF.
    TemplateWriter& operator<<(const QString& text);
    TemplateWriter& operator<<(const char* text) { return *this << QString::fromUtf8(text); }
    // Appends a printf-style line built by the caller with the helpers below.
    void line(const QString& text) { *this << text; }

    // Tag helpers: "<indent><tag=\"value\"/>\n" with the value escaped (text),
    // as a decimal (number), or with fixed decimals in the C locale.
    void text(const char* indent, const char* tag, const QString& value);
    void number(const char* indent, const char* tag, qint64 value);
    void decimal(const char* indent, const char* tag, double value, int decimals);

    const QByteArray& bytes() const { return m_bytes; }
    // Writes the collected text to path; false when the file cannot be written
    // (an existing file then stays as it was).
    bool save(const QString& path) const;

private:
    QByteArray m_bytes;
};

// Free text for the file: a run of CR and LF characters becomes one "<br>";
// the double quote, ampersand, less-than and greater-than become entities.
QString EscapeXmlText(const QString& text);
// "#RRGGBB" of a colour held as 0x00BBGGRR, upper-case hexadecimal.
QString FormatColour(quint32 colour);
