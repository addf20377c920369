#pragma once
#include <QString>

// The small functions of the error module. While the error routine runs they never report
// through it (a failure there is written to standard error instead).

// One value of a private-profile file; at most 499 characters; def when the file, the
// section or the key is missing.
QString ReadIniFile(const QString& datei, const QString& sektion, const QString& schluessel,
                    const QString& vorgabe);
// "major.minor.revision", e.g. "2.1.0".
QString GetVersion();
// The path with a trailing "/" (added when missing; "" gives "/"). The argument is unchanged.
QString CorrectPath(const QString& pfad);
