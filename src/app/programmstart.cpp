#include "app/programmstart.h"
#include "app/uebergabe.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <optional>

#include "datastore/DB_Interface.h"
#include "datastore/datenort.h"
#include "datastore/konvertierung.h"
#include "datastore/semaphore.h"
#include "findings/befund.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "findings/start.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmSplash.h"
#include "mainwindow/hauptform_laden.h"
#include "mainwindow/menues.h"
#include "platform/app.h"
#include "platform/events.h"
#include "platform/instance.h"
#include "platform/messagebox.h"
#include "platform/translations.h"
#include "printing/frmprtdlg.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"
#include "vdds/vdds_import.h"

namespace {

// Restores the application's quit rule when the start-up leaves early.
struct BeendenNachLetztemFenster {
  BeendenNachLetztemFenster() : vorher(QGuiApplication::quitOnLastWindowClosed()) {
    // The codec notice or the splash may be the only window for a while: closing it must not
    // end the program before the main window is there.
    QGuiApplication::setQuitOnLastWindowClosed(false);
  }
  ~BeendenNachLetztemFenster() { QGuiApplication::setQuitOnLastWindowClosed(vorher); }
  const bool vorher;
};

}  // namespace

bool Main(int splash_wartezeit_ms) {
  const QString label = QStringLiteral("Error in Module1: Sub Main");
  const auto schritt = [&](auto&& f) {
    return schritt_mit_loesung(label, QStringLiteral("Main"), f);
  };
  // Qt's own dialogs and buttons speak German from the first window on.
  platform::installGermanQtTranslations();
  platform::useGermanLocale();
  // A patient for the copy that already runs: this start only passes it on.
  bool weitergegeben = false;
  schritt([&] { weitergegeben = gib_uebergabe_an_laufende_kopie(); });
  if (weitergegeben) return false;
  // Before anything can report: the error routine releases the lock and, for "&Abbruch",
  // closes the tables.
  verdrahte_sperre();
  // The data location falls back on the drive search and runs the conversion of older data.
  verdrahte_konvertierung();
  setze_dateien_schliessen_hook([] { setze_datenbank_zurueck(); });
  // A write that finds the lock freed by another copy first has the window read anew.
  setze_neu_einlesen(lies_aktuellen_satz_neu);
  // The print buttons and the menu entry open the print dialog, which sits above the window.
  setze_druckdialog(zeige_druckdialog);
  BeendenNachLetztemFenster quit_regel;

  meldungen_an = false;
  schritt([] { lade_hauptform(); });
  if (!fhauptform) return false;
  frmHaupt& f = *fhauptform;
  schritt([&] { f.hide(); });
  meldetext(QStringLiteral("Splash"));
  schritt([] { zeige_splash(); });
  schritt([&] { warte_auf_splash(splash_wartezeit_ms); });

  meldetext(QStringLiteral("Datenort"));
  bool datenort_steht = true;
  schritt([&] { datenort_steht = initialisiere_work_together(); });
  // The user chose to end rather than work in another data folder.
  if (!datenort_steht) return false;
  // The conversion of older data may hold the lock already.
  schritt([] { nimm_sperre_des_datenordners(true); });

  meldetext(QStringLiteral("Datenbanken"));
  bool geoeffnet = true;
  schritt([&] { geoeffnet = open_database(); });
  if (!geoeffnet) return false;
  schritt([] { fuelle_befund(); });

  schritt([&] { f.show(); });
  schritt([] { frmSplash::entladen(); });
  schritt([&] { f.show(); });
  QGuiApplication::setQuitOnLastWindowClosed(quit_regel.vorher);

  meldetext(QStringLiteral("VDDS"));
  // What the hand-over has to tell (a patient not taken over) is read over the window as it
  // stands: it waits until the window shows a stored patient, box and fields of one set, not
  // the form's unfilled texts. Before the focus goes into the box and drops its list down.
  std::optional<platform::InfoBoxesHeldBack> nach_dem_fuellen(std::in_place);
  QString uebergabe;
  schritt([&] { pruefe_kommandozeile(uebergabe); });
  const bool uebergeben = !uebergabe.trimmed().isEmpty();
  if (uebergeben) {
    schritt([] { richte_befundtabellen_aus(); });
    schritt([] { merke_satznummern(); });
  }
  schritt([] { fuelle_patientendaten(); });
  if (uebergeben) schritt([] { fuelle_befund(); });
  schritt([] { fuelle_patientenbox(); });
  schritt([&] { f.mstmenu->setCurrentIndex(0); });
  schritt([&] { nach_dem_fuellen.reset(); });
  schritt([&] { f.cmdfocus_Click(); });

  patientenbox_wird_gefuellt = true;
  schritt([&] {
    if (uebergeben) {
      platform::setComboText(f.cbopatienten, uebergabe);
      return;
    }
    DB_Interface& db = datenbank();
    db.erster_satz(QStringLiteral("PERSON"));
    // An empty table has no first patient whose entry could stand in the box.
    const bool leer = db.anzahl_datensaetze(QStringLiteral("PERSON")) == 0;
    platform::setComboText(f.cbopatienten, leer ? QStringLiteral("") : pateintrag());
  });
  patientenbox_wird_gefuellt = false;

  bool anderer_start = false;
  schritt([&] { anderer_start = platform::previousInstance(); });
  if (anderer_start) {
    schritt([] {
      platform::msgBox(
          QStringLiteral("Dieses Programm ist bereits gestartet, deshalb bricht dieser Start "
                         "jetzt ab."),
          platform::MsgButtons::OK, platform::MsgIcon::Exclamation, platform::appTitle());
    });
    schritt([&] { f.close(); });
    programm_abbrechen();
    return false;
  }

  // The running copy: later starts hand their patients over to this window.
  schritt([] { nimm_uebergaben_an(); });
  schritt([] {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  });
  schritt([&] { f.mstmenu->setCurrentIndex(0); });
  return true;
}
