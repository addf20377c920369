#include "mainwindow/menues.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "datastore/DB_Interface.h"
#include "datastore/frmDatenbankpfad.h"
#include "datastore/frmloesch_semaphore.h"
#include "datastore/sperrmeldung.h"
#include "findings/hilfe.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmLogin.h"
#include "mainwindow/frmSplash.h"
#include "mainwindow/frmneuerPatient.h"
#include "mainwindow/frmpraxis.h"
#include "platform/dialog_runner.h"
#include "platform/events.h"
#include "platform/messagebox.h"
#include "support/ShowErrMsg.h"
#include "vdds/vdds_registrierung.h"

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

std::function<void(bool)>& druckdialog() {
  static std::function<void(bool)> zeige;
  return zeige;
}

QString label(const char* handler) {
  return QStringLiteral("Error in frmHaupt: Sub ") + QString::fromLatin1(handler);
}

// While another copy holds the lock nothing typed here has reached the tables.
bool wird_gespeichert() { return datenbank().darf_schreiben(); }

}  // namespace

void setze_druckdialog(std::function<void(bool modal)> zeige) { druckdialog() = std::move(zeige); }

void frmHaupt::verbinde_menues() {
  auto menue = [this](QAction* eintrag, std::function<void()> handler) {
    connect(eintrag, &QAction::triggered, this, [handler] { handler(); });
  };
  menue(mnudrucken, [this] { mnudrucken_Click(); });
  menue(mnu_Daten_loeschen, [this] { mnu_Daten_loeschen_Click(); });
  menue(mnuspeichern, [this] { mnuspeichern_Click(); });
  menue(mnuFileExit, [this] { mnuFileExit_Click(); });
  menue(mnupraxisdaten, [this] { mnupraxisdaten_Click(); });
  menue(mnuupdate, [this] { mnuupdate_Click(); });
  menue(mnuHelpContents, [this] { mnuHelpContents_Click(); });
  menue(mnuHelpAbout, [this] { mnuHelpAbout_Click(); });
  // Qt ticks a checkable entry before it reports the click; the handler sets the mark itself.
  connect(vdds_schnittstelle, &QAction::triggered, this, [this](bool angehakt) {
    vdds_schnittstelle->setChecked(!angehakt);
    vdds_schnittstelle_Click();
  });
  for (int i = 0; i < 2; ++i)
    platform::onButtonClick(cmdprint[i], [this, i] { cmdprint_Click(i); });
  platform::onButtonClick(cmd_neuer_patient, [this] { cmd_neuer_patient_Click(); });
  platform::onButtonClick(cmdpraxisdaten, [this] { cmdpraxisdaten_Click(); });
  menue(mnu_net_inst, [this] { mnu_net_inst_Click(); });
  platform::onButtonClick(cmd1, [this] { cmd1_Click(); });
  platform::onButtonClick(cmd2, [this] { cmd2_Click(); });
}

// The data-folder dialog may end the program at once: what is typed is stored first, and
// notes that still cannot be stored are given up only when the user says so.
void frmHaupt::cmd1_Click() {
  const QString l = label("cmd1_Click");
  if (!speichere_vor_dem_wechsel(
          l,
          QStringLiteral("Wenn das Programm nach der Wahl des Datenordners beendet wird, gehen die "
                         "Notizen verloren."),
          QStringLiteral("Trotzdem fortfahren?")))
    return;
  schritt(l, [] {
    if (netzwerk_warnung()) zeige_frmDatenbankpfad();
  });
}

void frmHaupt::cmd2_Click() {
  schritt(label("cmd2_Click"), [] {
    if (netzwerk_warnung()) zeige_frmloesch_semaphore();
  });
}

void frmHaupt::mnu_net_inst_Click() {
  schritt(label("mnu_net_inst_Click"), [this] { cmd1_Click(); });
}

// The print dialog may refuse at once (no printer) or stay open for long: what is typed is
// stored before it comes.
void frmHaupt::mnudrucken_Click() {
  const QString l = label("mnudrucken_Click");
  bool angenommen = true;
  schritt(l, [&] { angenommen = schreibe_aktives_feld_zurueck(); });
  if (!angenommen) return;  // a typed date was refused: told, nothing further
  schritt(l, [] {
    if (druckdialog()) druckdialog()(false);
  });
}

void frmHaupt::cmdprint_Click(int) {
  const QString l = label("cmdprint_Click");
  bool angenommen = true;
  schritt(l, [&] { angenommen = schreibe_aktives_feld_zurueck(); });
  if (!angenommen) return;  // a typed date was refused: told, nothing further
  schritt(l, [] {
    if (druckdialog()) druckdialog()(true);
  });
}

void frmHaupt::mnu_Daten_loeschen_Click() {
  const QString l = QStringLiteral("Error in Frmhaupt: Sub mnu_Daten_loeschen_Click");
  bool angenommen = true;
  schritt(l, [&] { angenommen = schreibe_aktives_feld_zurueck(); });
  if (!angenommen) return;  // a typed date was refused: told, nothing further
  MsgResult antwort = MsgResult::Cancel;
  schritt(l, [&] {
    antwort = platform::msgBox(
        QStringLiteral("Achtung! Sie haben vor, einen Datensatz zu löschen. \r"
                       "Bitte beachten Sie bei medizinischen Daten die gesetzlichen Aufbewahrungs- "
                       "und Speicherfristen. \r"
                       "Nur wenn Sie sicher sind, dass Sie diese nicht verletzen, dürfen Sie "
                       "Datensätze entfernern. \r"
                       "Wollen und dürfen Sie einen wirklich einen Datensatz löschen?"),
        MsgButtons::OKCancel, MsgIcon::Critical, QStringLiteral("Achtung !"), 2);
  });
  if (antwort != MsgResult::OK) return;
  antwort = MsgResult::Cancel;
  schritt(l, [&] {
    antwort =
        platform::msgBox(QStringLiteral("Dies ist die letzte Sicherheitsabfrage.\r"
                                        "Sie wollen wirklich die Daten dieses Patienten \r"
                                        "unwiederbringlich (!) löschen?"),
                         MsgButtons::OKCancel, MsgIcon::Exclamation, QStringLiteral("Achtung!"), 2);
  });
  if (antwort != MsgResult::OK) return;
  schritt(l, [] { zeige_loeschdialog(); });
  schritt(l, [] { fuelle_patientenbox(); });
}

void frmHaupt::mnuspeichern_Click() {
  const QString l = label("mnuspeichern_Click");
  // The message must not come before the data are on disk, and none after a refused date.
  bool angenommen = true;
  schritt(l, [&] { angenommen = speichere_eingaben(); });
  if (!angenommen) return;
  schritt(l, [] {
    const QString titel = QStringLiteral("Daten speichern");
    if (!wird_gespeichert()) {
      const QString fehler = datenbank().tabellenfehler();
      if (fehler.isEmpty())
        zeige_sperrmeldung(titel);
      else
        platform::msgBox(
            QStringLiteral("Die Patienten- und Befunddaten sind nicht gespeichert.\r") + fehler,
            MsgButtons::OK, MsgIcon::Exclamation, titel);
      return;
    }
    const QString grund = patientendaten_nicht_gespeichert();
    if (!grund.isEmpty()) {
      platform::msgBox(grund, MsgButtons::OK, MsgIcon::Exclamation, titel);
      return;
    }
    platform::msgBox(QStringLiteral("Die Patienten- und Befunddaten sind gespeichert!"),
                     MsgButtons::OK, MsgIcon::Information, titel);
  });
}

void frmHaupt::mnuFileExit_Click() {
  const QString l = label("mnuFileExit_Click");
  bool angenommen = true;
  schritt(l, [&] { angenommen = speichere_eingaben(); });
  if (!angenommen) return;  // a typed date was refused: told, nothing further
  MsgResult antwort = MsgResult::Cancel;
  schritt(l, [&] {
    const QString frage = QStringLiteral("Wirklich das Programm beenden?");
    QString text = frage;
    if (wird_gespeichert()) {
      const QString grund = patientendaten_nicht_gespeichert();
      text = (grund.isEmpty() ? QStringLiteral("Die Daten sind gesichert.") : grund) +
             QStringLiteral("\r") + frage;
    } else {
      // Not when another copy holds the lock: the user was told so at the start.
      QString fehler = datenbank().tabellenfehler();
      if (fehler.isEmpty()) fehler = sperrgrund();
      if (!fehler.isEmpty())
        text = QStringLiteral("Die Daten sind nicht gesichert.\r") + fehler +
               QStringLiteral("\r") + frage;
    }
    antwort = platform::msgBox(text, MsgButtons::OKCancel, MsgIcon::Question,
                               QStringLiteral("Programm beenden"));
  });
  if (antwort != MsgResult::OK) return;
  // The question above named what is not stored.
  beenden_bestaetigt = true;
  schritt(l, [this] { close(); });
  beenden_bestaetigt = false;
}

void frmHaupt::cmd_neuer_patient_Click() {
  const QString l = label("cmd_neuer_patient_Click");
  if (!speichere_vor_dem_wechsel(
          l,
          QStringLiteral("Wenn Sie jetzt einen neuen Patienten anlegen, gehen die Notizen "
                         "verloren."),
          QStringLiteral("Trotzdem einen neuen Patienten anlegen?")))
    return;
  int zeitpunkt = -1;
  schritt(l, [&] {
    zeitpunkt = lstzeitpunkt->currentRow();
    lstzeitpunkt->setCurrentRow(0);
  });
  schritt(l, [] { platform::runModal(frmneuerPatient::instanz()); });
  // Made nothing (the dialog is only hidden then): the examination on screen keeps its time
  // point, or the next write-back would store 0 over a follow-up's.
  schritt(l, [&] {
    if (frmneuerPatient::geladen() && zeitpunkt >= 0) lstzeitpunkt->setCurrentRow(zeitpunkt);
  });
  schritt(l, [this] {
    patientenbox_wird_gefuellt = true;
    // Cleared also when the entry cannot be read.
    struct Ende {
      ~Ende() { patientenbox_wird_gefuellt = false; }
    } ende;
    platform::setComboText(cbopatienten, pateintrag());
  });
  schritt(l, [this] { txt_nachname->setFocus(Qt::OtherFocusReason); });
}

void frmHaupt::cmdpraxisdaten_Click() {
  schritt(label("cmdpraxisdaten_Click"), [] { zeige_praxisadresse(); });
}

void frmHaupt::mnupraxisdaten_Click() {
  schritt(label("mnupraxisdaten_Click"), [] { zeige_praxisadresse(); });
}

void frmHaupt::mnuupdate_Click() {
  schritt(label("mnuupdate_Click"), [this] { hyp1_Click(); });
}

void frmHaupt::mnuHelpContents_Click() {
  const QString l = label("mnuHelpContents_Click");
  // The help's tab change comes under the guard: the field's own LostFocus writes nothing.
  schritt(l, [this] { schreibe_aktives_feld_zurueck(); });
  schritt(l, [] { hilfethema = QLatin1String(""); });
  schritt(l, [] { lade_hilfe(13); });
}

// zeige_infobox reports under this handler's label itself.
void frmHaupt::mnuHelpAbout_Click() { zeige_infobox(); }

void frmHaupt::vdds_schnittstelle_Click() {
  schritt(label("vdds_schnittstelle_Click"), [] { vdds_schnittstelle_umschalten(); });
}
