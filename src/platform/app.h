#pragma once
#include <QString>

// The program's identity and folder as the desktop runtime reports them.
namespace platform {

// Folder of the executable, without a trailing "/" (tests may point it elsewhere).
QString programFolder();
void setProgramFolder(const QString& folder);  // empty: back to the executable's folder

QString appTitle();    // "Trelvano"
QString exeName();     // file name of the program without extension
int versionMajor();
int versionMinor();
int versionRevision();

}  // namespace platform
