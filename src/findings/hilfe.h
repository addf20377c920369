#pragma once
#include <QString>

// Help texts and tutorial videos of the main window's " Anleitung " tab.
//
// Fourteen help items, 0 to 12 for the examination of the screening items and 13 for the
// program itself. The text of item n stands in "hilfe_texte.rtf" beside the program, after
// the marker "TEXT<n>"; its video is "temp<n>.avi" beside the program.

// Where the help was opened from: "DIREKT" (a hot spot), "SSTAB" (a tab), the side tab bar's
// marker, or empty (help menu, or after the help was left). Only "SSTAB" changes the paging.
extern QString hilfethema;
// The help item shown (0 to 13).
extern int aktueller_hilfepunkt;
// True during the palpation tour, which pages through items 7 to 11.
extern bool palpationsrundgang;
// What the side tab bar's help button stores in hilfethema; lade_hilfe turns it into "SSTAB".
extern const QString hilfethema_seitenleiste;
// Tests: the three values above back to their start values.
void setze_hilfe_zurueck();

// Shows help item nr in the help pane of fhauptform: selects the " Anleitung " tab, loads the
// item's text and video, selects its topic, sets the heading and the paging button. Holds
// wird_gefuellt while it runs and clears it at the end. Does not show or hide the pane.
void lade_hilfe(int nr);

// Replaces the help text box's content by the text of the item whose number is the first two
// characters of key, cut out of "hilfe_texte.rtf". A file that cannot be loaded or a marker
// that is not there leaves the box empty.
void lade_text(const QString& key);
