/*
 * Decides whether the characters of a SQL format can be told apart and used, and recognises plain
 * decimal numbers. CheckSqlFormat tests in a fixed order, first each delimiter alone, then name
 * against string delimiters, then the wildcard, and stops at the first failure, so the caller gets
 * one reason. The character helpers make the decisions, and shown() words the offending character
 * for the message. No result is kept between calls.
 */
#include "sql_format.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

bool printable(char c)
{
    // Excludes space, control characters, DEL and bytes above it, whether char is signed or not.
    return c > ' ' && c < 0x7f;
}

bool endsOrComments(char c)
{
    return c == ';' || c == '-' || c == '/' || c == '*';
}

bool wordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The character as a refusal names it: "The wildcard character may not be %1."
QString shown(char c)
{
    if (c == '\0') // an emptied box
        return QCoreApplication::translate("SqlFormat", "empty");
    if (c == ' ')
        return QCoreApplication::translate("SqlFormat", "a space");
    // The uchar cast keeps the number positive: byte 0xE9 is shown as 233 even where char is
    // signed.
    return printable(c)
               ? QStringLiteral("'%1'").arg(QLatin1Char(c))
               : QCoreApplication::translate("SqlFormat", "the character %1").arg(int(uchar(c)));
}

} // namespace

bool CheckSqlFormat(const tagSQLFORMAT& format, QString* error)
{
    const auto refuse = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const struct
    {
        char c;
        const char* what;
    } delimiters[] = {
        {format.nameOpen, "opening name delimiter"},
        {format.nameClose, "closing name delimiter"},
        {format.stringOpen, "opening string delimiter"},
        {format.stringClose, "closing string delimiter"},
        {format.dateOpen, "opening date delimiter"},
        {format.dateClose, "closing date delimiter"},
    };
    for (const auto& d : delimiters) {
        if (!printable(d.c) || wordChar(d.c) || endsOrComments(d.c))
            return refuse(QCoreApplication::translate("SqlFormat", "The %1 may not be %2.")
                              .arg(QLatin1String(d.what), shown(d.c)));
    }
    for (char name : {format.nameOpen, format.nameClose})
        if (name == format.stringOpen || name == format.stringClose)
            return refuse(QCoreApplication::translate(
                              "SqlFormat", "The name delimiters and the string delimiters must "
                                           "differ (both use %1).")
                              .arg(shown(name)));
    // The wildcard has looser rules than a delimiter: '*', '-' or a letter passes here.
    if (!printable(format.wildcard) || format.wildcard == ';')
        return refuse(
            QCoreApplication::translate("SqlFormat", "The wildcard character may not be %1.")
                .arg(shown(format.wildcard)));
    if (format.wildcard == format.stringClose)
        return refuse(QCoreApplication::translate(
                          "SqlFormat", "The wildcard character may not be the closing string "
                                       "delimiter %1.")
                          .arg(shown(format.wildcard)));
    return true;
}

// Accepts "-0.25" and "12"; refuses "+1", ".5", "1." and "1e3".
bool IsPlainSqlNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return number.match(text).hasMatch();
}
