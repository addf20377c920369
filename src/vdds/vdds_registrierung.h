#pragma once
#include <QString>

// Registration of the program in "VDDS_MMI.INI" in the Windows folder, where practice
// management programs look for the multimedia programs they can start. The file belongs to
// every program of the practice: only this program's own lines are ever added or removed.

// The menu entry "&VDDS_Schnittstelle": unregisters when its check mark is set, else registers,
// keeping the marker file "VDDS_status.ini" beside the program, the check mark and the message
// in step. Without a registration file nothing is registered: the marker goes, the check mark
// is cleared and the message says that the file was not found. A runtime error leaves the
// check mark and the marker file as they were and is passed on to the caller.
void vdds_schnittstelle_umschalten();

// Adds "Morv_Trelvano" to section "BVS" under the first free NAME<k> and writes the section
// "Morv_Trelvano"; nothing when a value of "BVS" is "Morv_Trelvano" in any letter case. False
// when there is no registration file. Throws a runtime error when the file cannot be written
// (what was added is taken back as far as possible).
bool trage_in_vdds_ein();

// Removes every key of "BVS" whose value is "Morv_Trelvano" in any letter case, and the section
// "Morv_Trelvano"; nothing when "BVS" has no such key. False when there is no registration
// file. Throws a runtime error when the file cannot be written.
bool trage_aus_vdds_aus();
