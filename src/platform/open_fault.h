#pragma once
#include <dirent.h>
#include <sys/types.h>

#include <QByteArray>
#include <functional>

// Opens files and folders through one place where tests can make an open fail as the file
// system refuses it. A test run as root sees no refusal from modes: it could not otherwise
// reach the code for a read-only file or an unreadable folder.
namespace platform {

// fail gets the path and the open flags (O_RDONLY | O_DIRECTORY for a folder listing) and
// returns the errno to fail with, or 0 to open as usual. An empty function restores that.
void setOpenFault(std::function<int(const QByteArray& path, int flags)> fail);

// ::open and ::opendir, failing with the errno the fault hook gives.
int openFile(const char* path, int flags, mode_t mode = 0);
DIR* openDir(const char* path);

}  // namespace platform
