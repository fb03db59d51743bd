#pragma once

#include <QString>

namespace platform {

// Why a user other than root could change the file at path: the first of the file and the
// folders above it up to "/" (along the path as written and, when links lead elsewhere, along
// the path they lead to) that root does not own or that its group or others may write, as
// "<path> can be changed by users other than root"; or that cannot be looked at, with the
// system's reason. Empty when root alone can change it. The rule a remote-login server applies
// to its own configuration files.
QString ChangeableByOthers(const QString& path);

// Why the absence of the file at path cannot be trusted: "it is missing, and <folder> can be
// changed by users other than root", naming the first of the folders above it, nearest first,
// that exists and that root does not own or that its group or others may write (whoever can
// change it could have taken the file away); or one that cannot be looked at. Empty when root
// alone could have removed the file. Folders that do not exist are passed over.
QString UntrustedAbsence(const QString& path);

} // namespace platform
