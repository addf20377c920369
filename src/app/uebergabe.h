#pragma once
#include <QString>

// A patient handed over while a copy of the program already runs for this user: the later
// start passes the patient file to the running copy and ends; the running copy takes the
// patient over into its open window.

// A later start whose command line names a patient file, while another copy runs: hands the
// file over and returns true (this start ends at once, without a word). When the running copy
// does not take the file, acknowledges it as not taken over and tells the user which patient
// was not taken over; true as well. False when this start names no patient file, or is the
// first copy (started with a patient file or without): that one runs from now on and takes
// later starts' files once its start-up is done, so that a press of the practice program's
// button never meets a copy that is still starting.
bool gib_uebergabe_an_laufende_kopie();

// The running copy (after its previous-instance test): from now on takes over the patient
// files of later starts, the ones that came during its start-up first.
void nimm_uebergaben_an();
// Tests: stops listening and forgets waiting files.
void setze_uebergaben_zurueck();

// The running copy takes over the patient of this file as the start-up does: the field being
// edited is written back, the patient found by PATID or created, selected and shown, the
// window brought to the front, the file acknowledged. While a modal dialog is open the file
// waits until it is closed.
void uebernimm_im_fenster(const QString& datei);
