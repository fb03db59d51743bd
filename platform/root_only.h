#pragma once

#include <QString>

namespace platform {

// Both checks walk the path as the system does, following every symbolic link on it (a link's
// target, relative or absolute, and the links within that), and judge every folder a name was
// looked up in: the folders of the path as written up to the first link, then those of each
// target and all above them. A folder is root's alone when root owns it and neither its group
// nor others may write it: whoever may write a folder may replace what it holds, links
// included. The folders above root are taken as root's own and not judged (tests build a tree
// of their own below root, a folder of theirs; the programs give "/", where every one counts).

// Why a user other than root could change the file at path: the first of the file and the
// folders its walk looked in, nearest first, that root does not own or that its group or others
// may write, as "<path> can be changed by users other than root"; or one that cannot be looked
// at, with the system's reason. Empty when root alone can change it. The rule a remote-login
// server applies to its own configuration files.
QString ChangeableByOthers(const QString& path, const QString& root = QStringLiteral("/"));

// Why the absence of the file at path cannot be trusted: "it is missing, and <folder> can be
// changed by users other than root", naming the first of the folders its walk looked in,
// nearest first, that root does not own or that its group or others may write (whoever can
// change it could have taken the file away); "it is missing, and <link> is a symbolic link to
// <target>, which is missing" when a link on the path leads nowhere (its target was taken
// away); or a folder that cannot be looked at. Empty when root alone could have removed the
// file, and when the file is there.
QString UntrustedAbsence(const QString& path, const QString& root = QStringLiteral("/"));

} // namespace platform
