#pragma once

#include <QByteArray>
#include <QString>

// The optional branding file "OEM.qdx" of the factory folder: the home-page
// menu text and address, the first paper stock, a flag kept for the print
// station and the About box text. One "[Key]=value" a line, keys compared
// with their letter case, no trimming; "[HelpAboutText]=" takes the rest of
// the file, its lines joined by CR LF.
struct COemInfo
{
    QString m_strWebMenuText;
    QString m_strWebURL;
    QString m_strDefaultPaper;
    int m_bShowExplorer = 1;
    QString m_strAboutText;

    // Reads the file; false (members untouched) when it is missing or
    // cannot be read.
    bool Read(const QString& path);
    // Takes the values of the file's bytes (UTF-8, else the legacy code page).
    void Parse(const QByteArray& bytes);

    // An optional sign and the leading decimal digits; 0 when there are none.
    static int LeadingInteger(const QString& text);
    // Only http and https addresses are opened from the branding file; any
    // other value leaves the built-in home page.
    static bool IsAcceptedWebUrl(const QString& url);
};
