#pragma once
#include <QString>

// Small helpers every subsystem uses: trace, empty values, blank runs, paths, files.
// Paths use "/" as separator; a folder string ends with "/". A null QString is "no value".

// The trace switch; nothing in normal operation turns it on.
extern bool meldungen_an;
// Shows text in a plain message box while the trace switch is on.
void meldetext(const QString& text);

// Empty text for no value, else the value.
QString leer(const QString& wert);
// Sets the caller's no value to empty text; returns " " for empty text, else the value.
QString leer1(QString& wert);
// Collapses runs of blanks in the caller's text into one blank and returns it.
QString doppelt(QString& text);

// The file part (after the last "/"); no value for empty text.
QString nurdatei(const QString& pfad);
// The folder part with a trailing "/".
QString nurpfad(QString pfad);
// The parent folder.
QString Pfad_hoch(QString pfad);
// Appends "/" to the caller's variable when it does not end with one; returns it.
QString pathcomplete(QString& pfad);
// Whether a regular file is there, or for a path ending with "/", a folder.
bool dateivorhanden(QString pfad);
// The path of the file name in ordner (ending with "/"), letter case ignored as on a Windows
// share: the name as given when that file is there, else a file whose name differs from it
// only in case (the first in byte order, should there be several), else the name as given,
// for a file yet to be created. Tables and the lock file are always found through this.
QString datei_im_ordner(const QString& ordner, const QString& name);
// Copies a file, replacing the destination; the copy is writable.
void CopyFile(const QString& quelle, const QString& ziel);
// Creates one folder level; trims the caller's variable and drops its trailing "/".
void MakeDIR(QString& ordner);
