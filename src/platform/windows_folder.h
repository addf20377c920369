#pragma once
#include <QString>

// The Windows side of the practice programs that run under Wine: the Wine prefix, its Windows
// folder, its drive letters, and short path names.
namespace platform {

// The one place that decides the Wine prefix. With the setting "Windowsverzeichnis"
// (application "Trelvano", section "Settings"): the nearest folder above it that holds
// "dosdevices", else the folder two above it (<prefix>/drive_c/windows). Without it:
// $WINEPREFIX, else ~/.wine. No trailing "/".
QString winePrefix();

// The setting "Windowsverzeichnis" when it is set, else the prefix's drive_c/windows; no
// trailing "/".
QString windowsFolder();

// How a Windows program in the prefix names this path: the letter of the drive whose
// dosdevices link holds it (the deepest one, "Z:" for "/" in a default prefix), then the rest
// with backslashes. Without such a drive "Z:" and the whole path, as a default prefix has it.
QString windowsPath(const QString& unixPath);

// Whether the text is a Windows path with a drive letter: "C:\..." or "c:/...".
bool isDrivePath(const QString& path);

// The file a drive path names, through the prefix's dosdevices link of its letter (either
// case); folder names that differ only in letter case are found as Wine finds them. Empty
// when the letter has no link or ".." leaves the drive.
QString unixPath(const QString& drivePath);

// The file a drive path names as Wine itself finds it ("winepath -u" in the prefix): also
// through 8.3 short names such as GetShortPathNameA gives them ("NEUE~ZCI" for "Neuer
// Ordner"), which only Wine can map back. Empty without a set-up prefix or a winepath, or when
// Wine does not answer in time.
QString unixPathThroughWine(const QString& drivePath);

// There are no 8.3 names here: the path itself when it exists, else the empty text.
QString shortPathName(const QString& path);

}  // namespace platform

// The VDDS module's names for the two.
inline QString hole_windowsverzeichnis() { return platform::windowsFolder(); }
inline QString kurzer_pfadname(const QString& pfad) { return platform::shortPathName(pfad); }
