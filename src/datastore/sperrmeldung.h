#pragma once
#include <QString>

// What the user is told when another copy holds the lock file and a write was refused: the
// one wording for it, wherever the program says it.
QString sperrmeldung();
// Shows it in a message box (OK, exclamation icon) with the given title.
void zeige_sperrmeldung(const QString& titel);
