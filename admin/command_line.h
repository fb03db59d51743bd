#pragma once

#include <QString>
#include <QStringList>

// The administration program's command line: "/a<word>" names the product
// (the application name is "<word> Administrator"), "/p<n>" opens page n - 1
// first. Flags start with "/" or "-"; their letter ignores case.
class CCommandLine
{
public:
    QString m_strProduct = QStringLiteral("QdXXXX");
    int m_nPage = 0; // 0 users, 1 print history

    // Goes through the arguments (without the program's name).
    void Parse(const QStringList& arguments);
    // One parameter without its "/" or "-" when flag is set.
    void ParseParam(const QString& param, bool flag, bool last);
};
