#pragma once
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/events.h"
#include "platform/richtextbox.h"
#include "platform/video.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QTimer;

// ---------------------------------------------------------------------------------------
// Guard flags: the program's own changes of controls are not user input while they are set.

// Set while the program fills or writes back the main window's controls.
extern bool wird_gefuellt;
// Set while the program fills the patient box or sets its text.
extern bool patientenbox_wird_gefuellt;
// Set while a follow-up examination sets the patient box text.
extern bool patientenbox_text_gesetzt;
// Set while the patient box's own handlers change its text.
extern bool autoergaenzung_aktiv;
// Tests: all four back to false.
void setze_schalter_zurueck();

// ---------------------------------------------------------------------------------------
// Fixed lists and texts of the main window.

// Birth years from " 1904" and examination years from " 2004" to the clock's year (leading blank).
QStringList geburtsjahre();
QStringList untersuchungsjahre();
// "01" to "12" and "01" to "31".
QStringList monate();
QStringList tage();
// The eight topics of the help combo, in list order.
QStringList hilfethemen();
// The maker's web page, shown and opened by the link label.
extern const QString herstellerseite;

// Window geometry is given in twips; 15 twips make one pixel.
constexpr int twips(int t) { return t / 15; }

// The status line: panel 1 text, panel 2 current date, panel 3 current time (numbered
// from 1). Panel 2 also carries a text of its own, the notes flag, shown before the date.
class StatusLinie : public QWidget {
  Q_OBJECT
 public:
  explicit StatusLinie(QWidget* parent = nullptr);
  QString panelText(int panel) const;
  void setPanelText(int panel, const QString& text);
  // Shows the clock's current date and time again.
  void aktualisiere();

 protected:
  void resizeEvent(QResizeEvent*) override { aktualisiere(); }

 private:
  std::array<QString, 3> texte_;
  std::array<QLabel*, 3> panels_{};
  QTimer* uhr_;
};

// ---------------------------------------------------------------------------------------
// The main window. Controls carry the names the program's routines use; groups of like
// controls are std::arrays indexed as the routines index them.
//
// The handlers are member functions declared here and defined in src/mainwindow, which
// also connects them (verbinde_ereignisse); this library only builds the controls.
class frmHaupt : public QMainWindow {
  Q_OBJECT
 public:
  explicit frmHaupt(QWidget* parent = nullptr);
  ~frmHaupt() override;

  // --- Menu bar
  QMenu* mnuFile;
  QAction* mnudrucken;
  QAction* mnu_Daten_loeschen;
  QAction* mnuspeichern;
  QAction* mnuFileBar0;
  QAction* mnuFileExit;
  QMenu* Extras;
  QAction* mnuvorelin;
  QAction* mnuplenmar_starten;
  QAction* mnudorlemin;
  QAction* mnu_net_inst;
  QAction* vdds_schnittstelle;
  QAction* mnupraxisdaten;
  QMenu* mnuHelp;
  QAction* mnuupdate;
  QAction* mnuHelpContents;
  QAction* mnuHelpBar0;
  QAction* mnuHelpAbout;

  // --- Tab control with its four tabs (0 " Patientendaten", 1 "Kurzbefund", 2 "Notizen",
  // 3 " Anleitung ")
  QTabWidget* mstmenu;

  // --- Tab 0: patient data
  QLabel* lblpatienten;
  QComboBox* cbopatienten;
  QPushButton* cmd_OK;
  QPushButton* cmd_folgeruntersuchung;
  QPushButton* cmd_neuer_patient;
  QPushButton* cmdpraxisdaten;
  QLineEdit* txt_patnr;
  QLineEdit* txt_titel;
  QLineEdit* txt_vorname;
  QLineEdit* txt_nachname;
  QLineEdit* txt_strasse;
  QLineEdit* txt_plz;
  QLineEdit* txt_ort;
  QLabel* lblPatientennummer;
  QLabel* lblTitel;
  QLabel* lblVorname;
  QLabel* lblNachname;
  QLabel* lblStrasse;
  QLabel* lblPLZ;
  QLabel* lblOrt;
  std::array<QRadioButton*, 2> opt_herrfrau{};  // 0 "Frau", 1 "Herr"
  QComboBox* cbo_geb_tag;
  QComboBox* cbo_geb_monat;
  QComboBox* cbo_geb_jahr;
  QComboBox* cbo_unt_tag;
  QComboBox* cbo_unt_monat;
  QComboBox* cbo_unt_jahr;
  QLabel* lblGeburtsdatum;
  QLabel* lblUntersuchungsdatum;
  QListWidget* lstzeitpunkt;
  QLabel* lblzeitpunkt;
  QLabel* Picture0;  // scratch surfaces of the findings-sheet printout
  QLabel* picture1;
  QLineEdit* txtdoppelt;
  QFrame* lintrenner;
  // Decorations 0, 1, 2 and 4 (there is no 3).
  std::array<QLabel*, 5> imgpic{};

  // --- Tab 1: screening findings
  QLabel* img_kurzbefund;
  std::array<QLabel*, 6> imgHotSpot{};
  std::array<QCheckBox*, 6> chkmnu{};
  QPushButton* cmd_auswertung;
  QLabel* lbl_auswertung;
  // Verdict pictures: 0 very likely, 1 likely, 2 unlikely.
  std::array<QLabel*, 3> tpic{};
  QLabel* lblhinweis;
  QPushButton* cmd_hilfe;
  std::array<QPushButton*, 2> cmdprint{};

  // --- Tab 2: notes
  QLabel* lblueberschrift_notizen;
  platform::RichTextBox* txtnotizen;
  QLabel* lblnotizbemerkung;

  // --- Tab 3: help pane
  QLabel* lblhilfeueberschrift;
  QComboBox* cbohilfewahl;
  platform::RichTextBox* rtfhilfetext;
  platform::VideoPlayer* mediaplayer1;
  QPushButton* cmdweiter;
  QPushButton* cmdabbrechen;
  QLabel* lblhyp;
  QLabel* hyp1;
  QCheckBox* chksprache;
  QLabel* lblweiss;

  // --- Outside the tabs
  QWidget* pic_vm1;
  QFrame* fra_vm1;
  QWidget* pic_vm2;
  QLabel* img_vm1;
  QLabel* img_vm2;
  QLabel* img_vm3;
  QLabel* img_vm4;
  QLabel* lbl_vm1;
  QLabel* lbl_vm2;
  QLabel* lbl_vm3;
  QLabel* lbl_vm4;
  StatusLinie* sta_linie;
  QPushButton* cmdfocus;
  QPushButton* cmd1;
  QPushButton* cmd2;
  std::vector<QPixmap> imlToolbarIcons;  // no role

  // The single-line border of a side tab bar image (hover), or none.
  static void setze_rahmen(QLabel* bild, bool rahmen);
  static bool hat_rahmen(const QLabel* bild);

  // LostFocus / GotFocus of the controls of this window.
  platform::FocusTracker* fokus;

  // --- Event handlers (defined and connected in src/mainwindow). Each group belongs to
  // one area of the window; new handlers go into their group here, their bodies into
  // that area's .cpp file, their connection into verbinde_ereignisse().

  // Connects every handler below to its control's event; called once after construction.
  void verbinde_ereignisse();

  // Screening tab: check boxes and evaluation.
  void chkmnu_Click(int index);
  void cmd_auswertung_Click();

  // Patient selection and the patient box.
  void verbinde_patientenauswahl();
  void cbopatienten_GotFocus();
  void cbopatienten_Change();
  // KeyCode: 8 Backspace, 13 Enter, 46 Delete; Shift: 1 Shift, 2 Ctrl, 4 Alt.
  void cbopatienten_KeyDown(int16_t KeyCode, int16_t Shift);
  void cbopatienten_Click();
  void cbopatienten_LostFocus();
  void cmd_OK_Click();
  void cmdfocus_Click();
  void cmd_folgeruntersuchung_Click();
  // The entry last picked from the list, or the current set's entry the program or the user
  // left in the box (row and record-set number): while the box shows its text, the selection
  // takes that set, so entries with equal texts stay reachable.
  int gewaehlte_zeile = -1;
  int32_t gewaehlte_nummer = 0;
  // The marked row is that set's and the box shows its entry as `text`.
  bool gewaehlt(const QString& text) const;

  // Patient fields and notes. `handler` is the handler's name in the error label.
  void verbinde_patientenfelder();
  // Leaving one of the five other text boxes or the six date boxes: write-back.
  void feld_lostfocus(const char* handler);
  // First name and surname: write-back, notes heading, patient box refilled.
  void txt_name_lostfocus(const char* handler);
  void txtnotizen_lostfocus();
  void Opt_herrfrau_Click(int index);
  // A date picked from the list: the whole box text is selected.
  void cbo_datum_Click(QComboBox* box, const char* handler);
  // The examination-date boxes take digits and control characters only; anything else is
  // discarded with the message meldung.
  void cbo_unt_KeyPress(int& KeyAscii, const char* handler, const char* meldung);
  // Runs the LostFocus handler of the patient field or notes box that has the focus (the
  // control being edited). Every path that changes the tab or the record set while that
  // control keeps the focus, or under wird_gefuellt, runs it first. False when a typed date
  // was refused meanwhile: the command that called it stops after the refusal.
  bool schreibe_aktives_feld_zurueck();
  // The same, and notes that an earlier write-back could not store are tried once more (the
  // focused control's own write-back tries them already): before "Speichern" and the end say
  // whether the data are stored. False when a typed date was refused.
  bool speichere_eingaben();
  // Before a command that replaces the set on screen or may end the program: what is typed is
  // stored, and notes that still cannot be stored are given up only on "Ja" to "<folge>\r
  // <trotzdem> Mit "Nein" bleiben Sie bei <patient> und den Notizen.". False when the command
  // stops there (a typed date refused, or "Nein").
  bool speichere_vor_dem_wechsel(const QString& l, const QString& folge, const QString& trotzdem);
  // The user chose to end through "Beenden" after being told what is not stored: closing the
  // window asks nothing more.
  bool beenden_bestaetigt = false;

  // Help pane and side tab bar.
  void verbinde_hilfe();
  void verbinde_seitenleiste();
  // Tab change: an empty hilfethema becomes "SSTAB"; nothing else while wird_gefuellt is set.
  // Otherwise the help overview, the focus on the first name or the notes header.
  void mstmenu_Click(int previous);
  // Shows the help pane's topic combo, text and video (focus on the paging button) and
  // clears wird_gefuellt; hides them again.
  void mach_Hilfe_sichtbar();
  void blende_hilfe_aus();
  void cmdweiter_Click();
  void cmdabbrechen_Click();
  void imgHotSpot_Click(int Index);
  void cbohilfewahl_Click();
  // The maker's web page, after a data-protection warning.
  void hyp1_Click();
  void img_vm1_MouseMove();
  void img_vm2_MouseMove();
  void img_vm3_MouseMove();
  void img_vm4_MouseMove();
  void img_vm1_Click();
  void img_vm2_Click();
  void img_vm3_Click();
  void img_vm4_Click();
  void pic_vm1_MouseMove();
  void pic_vm2_MouseMove();

  // Menus and command buttons.
  void verbinde_menues();
  void mnudrucken_Click();
  void cmdprint_Click(int Index);
  void mnu_Daten_loeschen_Click();
  void mnuspeichern_Click();
  void mnuFileExit_Click();
  void cmd_neuer_patient_Click();
  void cmdpraxisdaten_Click();
  void mnupraxisdaten_Click();
  void mnuupdate_Click();
  void mnuHelpContents_Click();
  // The Info box (zeige_infobox).
  void mnuHelpAbout_Click();
  // Registers or unregisters the program for the VDDS interface (vdds_schnittstelle_umschalten).
  void vdds_schnittstelle_Click();
  // Data-folder dialog and lock-removal dialog, each after a warning (Alt+1, Alt+2, Extras menu).
  void cmd1_Click();
  void cmd2_Click();
  void mnu_net_inst_Click();

  // Load, resize and unload.
  void Form_Load();
  void Form_Resize();
  void Form_Unload(int16_t& Cancel);
  void lstzeitpunkt_LostFocus();
  void lstzeitpunkt_Scroll();
  // No side tab bar button shows its hover border.
  void ClearSelections();
  // Writes back the patient field or the notes box that has the focus (set by the patient
  // field handlers). Closing the window runs it before Form_Unload while wird_gefuellt is
  // clear, since leaving the window does not raise the field's LostFocus. False when a typed
  // date was refused: the window stays open.
  std::function<bool()> schreibe_fokusfeld_zurueck;

 private:
  void baue_menues();
  void baue_seitenleiste(QWidget* flaeche);
  void baue_patientendaten(QWidget* seite);
  void baue_kurzbefund(QWidget* seite);
  void baue_notizen(QWidget* seite);
  void baue_anleitung(QWidget* seite);
  void baue_verborgene_knoepfe(QWidget* flaeche);
};

// The main window instance; null until it is created.
extern frmHaupt* fhauptform;
// Tests: deletes the main window and clears fhauptform.
void zerstoere_hauptform();
