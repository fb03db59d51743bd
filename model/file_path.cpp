/*
 * Takes a stored path string apart and looks up the file it names, accepting both separator styles
 * within one string. The text methods rest on lastSeparator and extensionDot and never touch the
 * disk, while the existence, time and size methods go through firstMatch, which turns the path
 * into one real file. The lookup is repeated on each call, so two calls can disagree if the folder
 * changes between them. The system folder is the one piece of state, shared by the whole process.
 */
#include "file_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

QString& systemFolder()
{
    static QString folder;
    return folder;
}

} // namespace

qsizetype CFilePath::lastSeparator() const
{
    for (qsizetype i = m_path.size() - 1; i >= 0; --i)
        if (isSeparator(m_path.at(i)))
            return i;
    return -1;
}

qsizetype CFilePath::extensionDot() const
{
    // A dot in a folder name does not count: "C:\a.b\c" has its last dot at 4 and its last
    // separator at 6, so the result is -1.
    const qsizetype dot = m_path.lastIndexOf(QLatin1Char('.'));
    return dot > lastSeparator() ? dot : -1;
}

QString CFilePath::GetDirectory(bool withSeparator) const
{
    const qsizetype sep = lastSeparator();
    if (sep < 0)
        return {};
    return m_path.left(withSeparator ? sep + 1 : sep);
}

QString CFilePath::GetExtension() const
{
    const qsizetype dot = extensionDot();
    return dot < 0 ? QString() : m_path.mid(dot);
}

QString CFilePath::GetExtensionFilter(const QString& defaultText) const
{
    const qsizetype dot = extensionDot();
    return dot < 0 ? defaultText : QLatin1Char('*') + m_path.mid(dot);
}

QString CFilePath::ChangeExtension(const QString& ext) const
{
    const qsizetype dot = extensionDot();
    return (dot < 0 ? m_path : m_path.left(dot)) + ext;
}

QString CFilePath::GetFileName(bool withExtension) const
{
    QString name = m_path.mid(lastSeparator() + 1);
    if (!withExtension) {
        // Cuts at the first dot where extensionDot takes the last, so "a.tar.gz" gives "a" here
        // while GetExtension gives ".gz".
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    return name;
}

int CFilePath::Split(QStringList& parts) const
{
    parts.clear();
    qsizetype start = 0;
    const bool unc = m_path.size() >= 2 && isSeparator(m_path.at(0)) && isSeparator(m_path.at(1));
    if (unc) {
        start = 2;
    } else if (!m_path.isEmpty() && m_path.at(0) == QLatin1Char('/')) {
        start = 1; // a native absolute path has no drive
    } else {
        // The path is taken to start with a drive and a separator, three characters together:
        // "C:\labels\a.lab" gives "C:", "labels" and "a.lab", count 3.
        parts << m_path.left(2);
        start = 3;
    }
    qsizetype from = start;
    for (qsizetype i = start; i < m_path.size(); ++i) {
        if (isSeparator(m_path.at(i))) {
            parts << m_path.mid(from, i - from);
            from = i + 1;
        }
    }
    if (from < m_path.size())
        parts << m_path.mid(from);
    return int(parts.size());
}

QString CFilePath::SystemFolder()
{
    // An empty setting falls through to the defaults. applicationDirPath needs an application
    // object, hence the test below.
    if (!systemFolder().isEmpty())
        return systemFolder();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                        : QDir::currentPath();
}

void CFilePath::SetSystemFolder(const QString& folder)
{
    systemFolder() = folder;
}

QString CFilePath::firstMatch() const
{
    if (m_path.isEmpty())
        return {};
    // Outside Windows Qt treats a backslash as part of a name, so it must become a slash before
    // QFileInfo splits the path.
    const QString native = QString(m_path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(native);
    const QString name = info.fileName();
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?')))
        return info.isFile() ? native : QString();
    const QDir dir = info.dir();
    // Sorting by name keeps the choice of the first match stable for the same folder contents.
    const QStringList matches = dir.entryList({name}, QDir::Files | QDir::Hidden, QDir::Name);
    return matches.isEmpty() ? QString() : dir.filePath(matches.first());
}

bool CFilePath::Exists(bool inSystemFolder) const
{
    if (inSystemFolder)
        return CFilePath(SystemFolder() + QLatin1Char('/') + m_path).Exists(false);
    return !firstMatch().isEmpty();
}

QDateTime CFilePath::GetModifiedTime() const
{
    const QString match = firstMatch();
    return match.isEmpty() ? QDateTime() : QFileInfo(match).lastModified();
}

QString CFilePath::GetDateText() const
{
    const QDateTime t = GetModifiedTime();
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd/MM/yy HH:mm")) : QString();
}

qint32 CFilePath::GetFileSize() const
{
    const QString match = firstMatch();
    // Bit 31 becomes the sign: a file of 3221225472 bytes gives -1073741824.
    return match.isEmpty() ? 0 : qint32(quint32(QFileInfo(match).size() & 0xFFFFFFFF));
}

QString CFilePath::GetSizeText() const
{
    const QString match = firstMatch();
    if (match.isEmpty())
        return {};
    const qint64 len = QFileInfo(match).size();
    // Adding 1023 rounds up: 1 and 1024 bytes give 1KB, 1025 bytes give 2KB.
    return QStringLiteral("%1KB").arg((len + 1023) / 1024);
}

QString CFilePath::GetShortDisplayPath(int maxLength) const
{
    const qsizetype excess = m_path.size() - maxLength;
    qsizetype first = -1;
    for (qsizetype i = 0; i < m_path.size(); ++i) {
        if (isSeparator(m_path.at(i))) {
            first = i;
            break;
        }
    }
    if (excess <= 0 || first < 0)
        return m_path;
    for (qsizetype c = first + 1; c < m_path.size(); ++c) {
        // Replacing the text between the two separators by ".." saves c - first - 3 characters.
        // For "C:\one\two\three.txt" (20) and maxLength 17 the excess is 3: the separator at 6
        // saves 1, the one at 10 saves 5, giving "C:\..\three.txt".
        if (isSeparator(m_path.at(c)) && c - first - 3 > excess)
            return m_path.left(first + 1) + QStringLiteral("..") + m_path.mid(c);
    }
    // No cut saves enough, so just the start and the file name stay, and the result may still
    // exceed maxLength.
    const qsizetype last = lastSeparator();
    if (last > first)
        return m_path.left(first + 1) + QStringLiteral("..") + m_path.mid(last);
    return m_path;
}
