#pragma once
#include <QString>

// The private-profile (INI file) functions with the Windows semantics that files shared with
// practice programs rely on. Files are Windows-1252, or UTF-8 or UTF-16 behind their
// byte-order mark (read out as the ANSI call gives them, written back in their own encoding).
// Half a UTF-16 character at the end of a file counts as completed by a zero byte, as Wine
// reads it; a write leaves it whole. A null QString stands for a NULL pointer argument.
//
// A line ends at CR, LF, CR LF, CR CR LF or LF CR; new lines take the file's own line end. A
// line whose first non-blank character is "[" starts a section; its name runs to the last "]"
// of the line. ";" lines are comments, lines without "=" and lines "=value" are no keys, lines
// before the first section belong to no section. Section and key names match without regard
// to case, the first match wins. Names and values are trimmed of blanks, TAB to CR and the DOS
// end-of-file mark (0x1A), and end at a NUL. A file name without a folder means the Windows
// folder.
namespace platform {

// Copies the value of key in section into out, with one pair of enclosing '...' or "..."
// removed; a missing file, section or key gives def (trailing blanks removed). With a null
// key: the section's key names, with a null section: the section names, each followed by
// '\0', in file order; empty when the file or section is missing. The result is cut to a
// buffer of size characters: a value to size - 1 characters, a list to size - 2 when it does not
// fit. Returns the number of characters in out.
int getPrivateProfileString(const QString& section, const QString& key, const QString& def,
                            QString& out, int size, const QString& file);

// Writes key=value into section, creating the file, the section and the key as needed; CR and
// LF are removed from the value, so a value can never add a line. A null value deletes the
// key, a null key deletes the section. Only the affected lines change: everything else stays
// byte for byte, and the file is edited in place (same inode, owner and mode). A new key goes
// after the last non-blank line of its section, a new section at the end of the file.
// Returns false when the file cannot be written (no such folder, no permission, disk full, a
// Unicode file that would not come back byte for byte), or for a name that could not be read
// back (a line break in a name; "=" in a key, or a key
// beginning with "[" or ";").
bool writePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file);

// The same edit on a profile file's text already decoded (for a file in a form these functions
// do not read, which its writer reads back in that form): key=value set in section. Section
// and key are trimmed; CR and LF are removed from the value.
QString setPrivateProfileText(const QString& text, const QString& section, const QString& key,
                              const QString& value);
// Whether that text has the section (in any letter case).
bool privateProfileTextHasSection(const QString& text, const QString& section);

}  // namespace platform
