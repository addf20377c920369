#include "app/uebergabe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <utility>

#include "datastore/DB_Interface.h"
#include "findings/befund.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "findings/start.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/events.h"
#include "platform/instance.h"
#include "platform/messagebox.h"
#include "support/ShowErrMsg.h"
#include "vdds/vdds_import.h"

namespace {

const QString kLabel = QStringLiteral("Error in Module1: Sub uebernimm_im_fenster");

QStringList& warteschlange() {
  static QStringList dateien;
  return dateien;
}

bool wartet_schon = false;
bool uebernimmt = false;
// Set once the start-up has shown and filled the window.
bool bereit = false;

void quittiere_abgelehnt(const QString& datei, const QString& grund);

// False when the patient has to wait: the tables were found changed outside the program (or
// another copy wrote meanwhile) and the window reads them anew first; the patient then goes
// into the tables as they are now.
bool uebernimm(const QString& datei) {
  frmHaupt& f = *fhauptform;
  const auto schritt_ = [](auto&& s) { return schritt(kLabel, s); };
  // What is typed belongs to the patient shown until now; notes a full disk refused are
  // tried once more.
  bool angenommen = true;
  schritt_([&] { angenommen = f.speichere_eingaben(); });
  if (!angenommen) {
    // A typed date was refused: the user corrects it for the patient shown.
    schritt_([&] {
      if (QFileInfo(datei).isFile())
        quittiere_abgelehnt(datei, QStringLiteral("Ein eingegebenes Datum ist ungültig"));
    });
    return true;
  }
  bool warten = false;
  schritt_([&] { warten = !datenbank().darf_schreiben() && neu_einlesen_noetig; });
  if (warten) return false;
  bool bleiben = false;
  schritt_([&] {
    if (!notizen_nicht_gespeichert() || !QFileInfo(datei).isFile() || !ist_patientendatei(datei))
      return;
    bleiben = !notizen_aufgeben(
        QStringLiteral("Das Praxisprogramm übergibt den Patienten %1. Wenn Sie ihn jetzt "
                       "übernehmen, gehen die Notizen verloren.")
            .arg(vdds_patientenname(datei)),
        QStringLiteral("Trotzdem übernehmen? Mit \"Nein\" bleiben Sie bei %1 und den "
                       "Notizen, der übergebene Patient wird nicht übernommen.")
            .arg(aktueller_eintrag()));
    // The practice program learns it at once; the user has just said so.
    if (bleiben) quittiere_vdds(datei, false);
  });
  if (bleiben) return true;
  schritt_([&] {
    if (f.cbopatienten->view()->isVisible()) f.cbopatienten->hidePopup();
  });
  schritt_([] { merke_satznummern(); });
  const int32_t person = satzzeiger_person, c1 = satzzeiger_cmddat1, c2 = satzzeiger_cmddat2;
  bool uebernommen = false;
  schritt_([&] {
    // Gone meanwhile: no acknowledgement would be read, and none may create the file anew.
    if (!QFileInfo(datei).isFile()) return;
    if (ist_patientendatei(datei)) {
      uebernommen = lies_vdds_patientendatei(datei);
    } else {
      quittiere_vdds(datei, false);
    }
  });
  if (uebernommen) {
    QString eintrag;
    schritt_([&] { eintrag = pateintrag(); });
    schritt_([] { richte_befundtabellen_aus(); });
    schritt_([] { merke_satznummern(); });
    schritt_([] { fuelle_patientendaten(); });
    schritt_([] { fuelle_befund(); });
    schritt_([] { fuelle_patientenbox(); });
    schritt_([&] { f.mstmenu->setCurrentIndex(0); });
    patientenbox_wird_gefuellt = true;
    schritt_([&] { platform::setComboText(f.cbopatienten, eintrag); });
    patientenbox_wird_gefuellt = false;
    schritt_([] { markiere_aktuellen_satz(); });
  } else {
    // The window keeps the patient it showed.
    satzzeiger_person = person;
    satzzeiger_cmddat1 = c1;
    satzzeiger_cmddat2 = c2;
    schritt_([] { gehe_zu_gemerkten_saetzen(); });
  }
  schritt_([&] {
    if (f.isMinimized()) f.setWindowState(f.windowState() & ~Qt::WindowMinimized);
    f.show();
    f.raise();
    f.activateWindow();
  });
  return true;
}

// The practice program learns that the patient was not taken over, the user why and who.
void quittiere_abgelehnt(const QString& datei, const QString& grund) {
  quittiere_vdds(datei, false);
  platform::msgBox(
      QStringLiteral("%1, deshalb kann der übergebene Patient %2 nicht übernommen werden.")
          .arg(grund, vdds_patientenname(datei)),
      platform::MsgButtons::OK, platform::MsgIcon::Exclamation, platform::appTitle());
}

// The program ends (or its window is gone) with this patient not taken over.
void lehne_ab(const QString& datei) {
  schritt(kLabel, [&] {
    if (!QFileInfo(datei).isFile()) return;
    quittiere_abgelehnt(datei, QStringLiteral("Das Programm wird beendet"));
  });
}

// Patients still waiting when the program ends: the practice program must not wait for them.
void lehne_wartende_ab() {
  platform::stopListeningForHandovers();
  bereit = false;
  while (!warteschlange().isEmpty()) lehne_ab(warteschlange().takeFirst());
}

void arbeite_ab() {
  if (uebernimmt || !bereit) return;
  if (QApplication::activeModalWidget()) {
    // A modal dialog holds the window: the patient follows once it is closed.
    if (!wartet_schon) {
      wartet_schon = true;
      QTimer::singleShot(200, QCoreApplication::instance(), [] {
        wartet_schon = false;
        arbeite_ab();
      });
    }
    return;
  }
  uebernimmt = true;
  while (!warteschlange().isEmpty()) {
    const QString datei = warteschlange().takeFirst();
    if (fhauptform && fhauptform->isVisible()) {
      if (!uebernimm(datei)) {
        // After the re-read that is queued already.
        warteschlange().prepend(datei);
        uebernimmt = false;
        QTimer::singleShot(50, QCoreApplication::instance(), [] { arbeite_ab(); });
        return;
      }
    } else {
      // The window is gone (the program is ending): no copy takes the patient over.
      lehne_ab(datei);
    }
    if (QApplication::activeModalWidget()) break;
  }
  uebernimmt = false;
  if (!warteschlange().isEmpty()) arbeite_ab();
}

}  // namespace

namespace {
// From the first file this copy may receive: however the program ends, no practice program
// waits for it in vain.
void lausche() {
  setze_vor_programmende_hook(lehne_wartende_ab);
  platform::listenForHandovers(uebernimm_im_fenster);
}

// Without a folder of this user alone there is no hand-over between copies, and no test for
// a running copy: the user learns why, once.
void melde_fehlenden_instanzordner() {
  static bool gemeldet = false;
  const QString grund = platform::instanceFolderProblem();
  if (grund.isEmpty() || std::exchange(gemeldet, true)) return;
  platform::msgBox(grund + QStringLiteral(", deshalb kann dieses Programm keine Patienten "
                                          "übernehmen, die ihm ein Praxisprogramm übergibt, "
                                          "während es schon läuft."),
                   platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                   platform::appTitle());
}

// This start's patient goes to the running copy, or the practice program learns at once
// that it was not taken over.
void gib_an_laufende_kopie_weiter(const QString& datei) {
  const platform::HandoverResult r = platform::handOverToRunningInstance(datei);
  if (r.answer == platform::HandoverAnswer::Taken) return;
  if (r.answer == platform::HandoverAnswer::OtherInstallation) {
    quittiere_abgelehnt(
        datei, QStringLiteral("Das Programm ist bereits aus dem Programmordner %1 gestartet, die "
                              "Übergabe gilt aber dem Programmordner %2")
                   .arg(QDir::toNativeSeparators(r.otherFolder),
                        QDir::toNativeSeparators(platform::programFolder())));
    return;
  }
  quittiere_abgelehnt(datei, QStringLiteral("Das bereits gestartete Programm antwortet nicht"));
}
}  // namespace

bool gib_uebergabe_an_laufende_kopie() {
  melde_fehlenden_instanzordner();
  const QString datei = vdds_patientendatei(kommandozeile());
  if (!platform::previousInstance()) {
    // This copy runs from now on, with or without a patient of its own: the next patient may
    // come while it is still starting.
    lausche();
    return false;
  }
  // A patient file that is not found makes no second full copy; the running one stays as it
  // is.
  if (datei.isEmpty()) return melde_fehlende_patientendatei(kommandozeile());
  gib_an_laufende_kopie_weiter(datei);
  return true;
}

void nimm_uebergaben_an() {
  if (!platform::listensForHandovers()) lausche();
  static bool verbunden = false;
  if (!std::exchange(verbunden, true))
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     QCoreApplication::instance(), [] { lehne_wartende_ab(); });
  bereit = true;
  arbeite_ab();
}

void setze_uebergaben_zurueck() {
  platform::stopListeningForHandovers();
  warteschlange().clear();
  bereit = false;
}

void uebernimm_im_fenster(const QString& datei) {
  warteschlange().append(datei);
  arbeite_ab();
}
