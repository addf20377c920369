#pragma once
#include <QString>

// The Windows folder of the practice programs that run under Wine, and short path names.
namespace platform {

// The Wine prefix the practice programs run in: $WINEPREFIX, else ~/.wine; no trailing "/".
QString winePrefix();

// The setting "Windowsverzeichnis" (application "Trelvano", section "Settings") when it is
// set, else $WINEPREFIX/drive_c/windows, else ~/.wine/drive_c/windows; no trailing "/".
QString windowsFolder();

// There are no 8.3 names here: the path itself when it exists, else the empty text.
QString shortPathName(const QString& path);

}  // namespace platform

// The VDDS module's names for the two.
inline QString hole_windowsverzeichnis() { return platform::windowsFolder(); }
inline QString kurzer_pfadname(const QString& pfad) { return platform::shortPathName(pfad); }
