#pragma once
#include <QString>

// What the user is told when another copy holds the lock file and a write was refused: the
// one wording for it, wherever the program says it.
QString sperrmeldung();
// Shows it in a message box (OK, exclamation icon) with the given title; when the lock file of
// the data folder cannot be opened at all (read-only drive, no right, a folder of that name),
// the message for that (sperrdatei_meldung) instead.
void zeige_sperrmeldung(const QString& titel);
// That message when the lock file of the data folder in use cannot be opened now; empty when
// it can (free or held by a copy) or no data folder is set.
QString sperrgrund();

// Why a file cannot be opened or deleted, for the errno fehler, in a few German words.
QString sperrdatei_grund(int fehler);
// What the user is told when the lock file cannot be opened at all (read-only drive, no
// right, a folder of that name): the file and the reason for the errno fehler.
QString sperrdatei_meldung(const QString& datei, int fehler);
// Shows it in a message box (OK, exclamation icon) with the given title.
void zeige_sperrdatei_meldung(const QString& datei, int fehler, const QString& titel);
