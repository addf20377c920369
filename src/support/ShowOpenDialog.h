#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// The file-open dialog (the program's own, not the desktop's), without an owner window.
//
// filter: pairs of caption and pattern, each ended by a NUL character; several patterns in
// one pair are separated by ";". Empty arguments get defaults, written back into the caller's
// variables: folder "/", filter "All Files (*.*)" NUL "*.*" NUL, title the program's title.
// Flag 1 (read-only) keeps the dialog from renaming or deleting files.
// Returns the full path of the chosen file, of any length; empty text when the user cancels
// or the dialog fails (not told apart, nothing is reported).
// The filter the user chose last is preselected at the next call (by position).
QString ShowOpenDialog(QString& filter, int32_t& flags, QString& anfangsordner, QString& titel);

// The text up to its first NUL character; the whole text when it has none.
QString StripNulls(const QString& text);

// The Qt name filters for a filter text: "caption (pattern pattern)", one per pair, with
// "*.*" turned into "*" so files without an extension are listed too. An empty caption
// or pattern ends the list.
QStringList namensfilter(const QString& filter);

// The position (1-based) of the filter chosen at the last successful call; 0 before any.
int ShowOpenDialog_filterindex();
void ShowOpenDialog_zuruecksetzen();  // tests: back to the state at program start
