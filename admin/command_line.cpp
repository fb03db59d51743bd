#include "command_line.h"

void CCommandLine::Parse(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        const bool flag = arg.startsWith(QLatin1Char('/')) || arg.startsWith(QLatin1Char('-'));
        ParseParam(flag ? arg.mid(1) : arg, flag, i + 1 == arguments.size());
    }
}

void CCommandLine::ParseParam(const QString& param, bool flag, bool last)
{
    Q_UNUSED(last);
    if (!flag || param.size() < 2)
        return;
    const QChar letter = param.at(0).toLower();
    if (letter == QLatin1Char('a')) {
        m_strProduct = param.mid(1);
    } else if (letter == QLatin1Char('p')) {
        bool ok = false;
        const int n = param.mid(1).toInt(&ok);
        m_nPage = qBound(0, (ok ? n : 0) - 1, 1);
    }
}
