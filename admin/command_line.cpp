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
        // Clamped before counting from 0, so that no number wraps round to
        // the other page; text that is no number counts as 0.
        bool ok = false;
        const qint64 n = param.mid(1).toLongLong(&ok);
        m_nPage = ok ? int(qBound(qint64(1), n, qint64(2))) - 1 : 0;
    }
}
