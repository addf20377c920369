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

// What a registration did, beyond finding the registration file.
struct VddsEintrag {
  enum Art {
    Neu,            // entry added
    Vorhanden,      // registered already, for this executable
    Umgeschrieben,  // registered for another copy: PATDATIMPORT now names this one
    Unmoeglich,     // the practice program could not start this executable: nothing written
  };
  Art art = Neu;
  QString importpfad;  // PATDATIMPORT of this executable, as the file holds it
  QString bisher;      // the PATDATIMPORT of an existing entry
  QString grund;       // Unmoeglich: why, in German
};

// Adds "Morv_Trelvano" to section "BVS" under the first free NAME<k> and writes the section
// "Morv_Trelvano". When a value of "BVS" is "Morv_Trelvano" in any letter case, only a
// PATDATIMPORT that leads elsewhere is replaced (a missing one stays missing). Nothing is written when the executable's
// Windows path, mapped back through the Wine prefix's drive links, would not lead to it.
// False when there is no registration file. Throws a runtime error when the file cannot be
// written (what was added is taken back as far as possible).
bool trage_in_vdds_ein(VddsEintrag* ergebnis = nullptr);

// Removes every key of "BVS" whose value is "Morv_Trelvano" in any letter case, and the section
// "Morv_Trelvano"; nothing when "BVS" has no such key. False when there is no registration
// file. Throws a runtime error when the file cannot be written.
bool trage_aus_vdds_aus();
