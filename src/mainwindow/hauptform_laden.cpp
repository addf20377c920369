// The main window's own handlers: load, resize, unload, the time-point list and the side tab
// bar's borders.
#include "mainwindow/hauptform_laden.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QThread>
#include <cstdio>
#include <cstdlib>

#include "datastore/DB_Interface.h"
#include "datastore/semaphore.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "mainwindow/frmDIVX.h"
#include "mainwindow/frmende.h"
#include "mainwindow/hauptform.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/dialog_runner.h"
#include "platform/events.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {

const QString kLabel = QStringLiteral("Error in frmHaupt: Sub ");

std::function<void()>& programmende() {
  static std::function<void()> hook;
  return hook;
}

void beende_programm() {
  vor_programmende();
  if (programmende()) {
    programmende()();
    return;
  }
  std::fflush(nullptr);
  // Inside the event loop main() returns normally; before it (start-up found another copy)
  // nothing would end the loop that has not started yet.
  if (QThread::currentThread()->loopLevel() > 0) {
    QCoreApplication::exit(0);
    return;
  }
  std::_Exit(0);
}


// The date combo lists; their texts as the form has always shown them.
void initialisiere_comboboxen(frmHaupt& f) {
  const QString label = kLabel + QStringLiteral("initialisiere_comboboxen");
  const auto neu = [](QComboBox* c) {
    c->clear();
    c->setCurrentIndex(-1);
  };
  schritt(label, [&] {
    neu(f.cbo_geb_jahr);
    f.cbo_geb_jahr->addItems(geburtsjahre());
    f.cbo_geb_jahr->setCurrentIndex(-1);
    platform::setComboText(f.cbo_geb_jahr, QStringLiteral("1959"));
  });
  schritt(label, [&] {
    neu(f.cbo_unt_jahr);
    f.cbo_unt_jahr->addItems(untersuchungsjahre());
    f.cbo_unt_jahr->setCurrentIndex(-1);
    platform::setComboText(f.cbo_unt_jahr, QStringLiteral("2004"));
  });
  schritt(label, [&] {
    for (QComboBox* c : {f.cbo_unt_monat, f.cbo_geb_monat, f.cbo_unt_tag, f.cbo_geb_tag}) neu(c);
    for (const QString& m : monate()) {
      f.cbo_unt_monat->addItem(m);
      f.cbo_geb_monat->addItem(m);
    }
    for (const QString& t : tage()) {
      f.cbo_unt_tag->addItem(t);
      f.cbo_geb_tag->addItem(t);
    }
  });
  for (QComboBox* c : {f.cbo_geb_monat, f.cbo_geb_tag, f.cbo_unt_monat, f.cbo_unt_tag}) {
    schritt(label, [&] {
      c->setCurrentIndex(-1);
      platform::setComboText(c, QStringLiteral("01"));
    });
  }
}

// Closing and resizing of the main window, passed to the form's handlers.
class Fensterereignisse : public QObject {
 public:
  explicit Fensterereignisse(frmHaupt& f) : QObject(&f), f_(f) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &f_) return false;
    if (event->type() == QEvent::Resize) {
      f_.Form_Resize();
    } else if (event->type() == QEvent::Close) {
      schliessen(static_cast<QCloseEvent*>(event));
      return true;
    }
    return false;
  }

 private:
  void schliessen(QCloseEvent* event) {
    // The unload runs once; a close arriving while it runs (or after it) changes nothing.
    event->accept();
    if (entladen_) return;
    entladen_ = true;
    // The field being edited has not been left, so its own write-back has not run yet
    // ("Beenden" has run it before its question).
    if (!wird_gefuellt && !f_.beenden_bestaetigt && f_.schreibe_fokusfeld_zurueck) {
      bool angenommen = true;
      schritt(kLabel + QStringLiteral("Form_Unload"),
              [&] { angenommen = f_.schreibe_fokusfeld_zurueck(); });
      // A typed date was refused: the user corrects it and closes again.
      if (!angenommen) {
        entladen_ = false;
        event->ignore();
        return;
      }
    }
    // Notes that could not be saved are given up only when the user says so; "Beenden" has
    // asked already.
    bool bleiben = false;
    if (!f_.beenden_bestaetigt)
      schritt(kLabel + QStringLiteral("Form_Unload"), [&] {
        bleiben = !notizen_aufgeben(
            QStringLiteral("Wenn Sie das Programm jetzt beenden, gehen die Notizen verloren."),
            QStringLiteral("Trotzdem beenden? Mit \"Nein\" läuft das Programm weiter und die "
                           "Notizen bleiben."));
      });
    if (bleiben) {
      entladen_ = false;
      event->ignore();
      return;
    }
    int16_t cancel = 0;
    f_.Form_Unload(cancel);
    if (cancel != 0) {
      entladen_ = false;
      event->ignore();
    }
  }

  frmHaupt& f_;
  bool entladen_ = false;
};

}  // namespace

frmHaupt* lade_hauptform() {
  frmHaupt* f = erzeuge_hauptform();
  f->Form_Load();
  return f;
}

void verbinde_fensterereignisse(frmHaupt& f) { f.installEventFilter(new Fensterereignisse(f)); }

void setze_programmende_nach_entladen(std::function<void()> hook) {
  programmende() = std::move(hook);
}

void frmHaupt::Form_Load() {
  const QString label = kLabel + QStringLiteral("Form_Load");
  wird_gefuellt = true;
  meldetext(QStringLiteral("Formload wird aufgerufen"));
  meldetext(QStringLiteral("Pruefe sprachausgabe"));
  schritt(label, [this] {
    move(x(), 0);
    move(0, 0);
  });
  schritt(label, [this] {
    // Adding to the list leaves the combo without a chosen topic, showing its prompt.
    const QString text = cbohilfewahl->currentText();
    cbohilfewahl->clear();
    cbohilfewahl->addItems(hilfethemen());
    cbohilfewahl->setCurrentIndex(-1);
    cbohilfewahl->setEditText(text);
  });
  schritt(label, [this] { fuelle_zeitpunktliste(lstzeitpunkt); });
  schritt(label, [this] { ClearSelections(); });
  wird_gefuellt = false;
  schritt(label, [this] { setVisible(false); });
  schritt(label, [this] { initialisiere_comboboxen(*this); });
  schritt(label, [this] {
    QString ordner = platform::programFolder();
    vdds_schnittstelle->setChecked(dateivorhanden(pathcomplete(ordner) +
                                                  QStringLiteral("VDDS_status.ini")));
  });
  // The window is still hidden: the notice is the first window the user sees.
  schritt(label, [] {
    if (!frmDIVX::check()) platform::runModal(frmDIVX::instanz());
  });
}

void frmHaupt::Form_Resize() {
  schritt(kLabel + QStringLiteral("Form_Resize"), [this] {
    // A maximized or minimized window keeps the size the platform gives it.
    if (isMaximized() || isMinimized() || isFullScreen()) return;
    // The caps hold for the outer size, frame and title included, in twips.
    const int randBreite = frameGeometry().width() - width();
    const int randHoehe = frameGeometry().height() - height();
    if (frameGeometry().width() * 15 > 15360) resize(15360 / 15 - randBreite, height());
    if (frameGeometry().height() * 15 > 11100) resize(width(), 11100 / 15 - randHoehe);
  });
}

void frmHaupt::Form_Unload(int16_t&) {
  const QString label = kLabel + QStringLiteral("Form_Unload");
  schritt(label, [this] { zeige_ende(this); });
  schritt(label, [] { loesche_semaphore(); });
  schritt(label, [this] {
    const QWidgetList fenster = QApplication::topLevelWidgets();
    for (auto it = fenster.rbegin(); it != fenster.rend(); ++it) {
      QWidget* w = *it;
      if (w != this && w->isWindow() && !w->isHidden()) w->close();
    }
  });
  beende_programm();
}

namespace {
// Both events of the time-point list: a time point that differs from the record's is stored
// and shown in the patient box.
void uebernimm_zeitpunkt(frmHaupt& f, const QString& label) {
  bool geaendert = false;
  if (!schritt(label, [&] { geaendert = hole_usz_zahl() != f.lstzeitpunkt->currentRow(); }))
    return;
  if (!geaendert) return;
  schritt(label, [] { speichere_zeitpunkt(); });
  schritt(label, [] { datenbank().schreibe_gesamt(QStringLiteral("PERSON")); });
  schritt(label, [] { fuelle_patientenbox(); });
}
}  // namespace

void frmHaupt::lstzeitpunkt_LostFocus() {
  uebernimm_zeitpunkt(*this, kLabel + QStringLiteral("lstzeitpunkt_LostFocus"));
}

void frmHaupt::lstzeitpunkt_Scroll() {
  uebernimm_zeitpunkt(*this, kLabel + QStringLiteral("lstzeitpunkt_Scroll"));
}

void frmHaupt::ClearSelections() {
  schritt(kLabel + QStringLiteral("ClearSelections"), [this] {
    for (QLabel* bild : {img_vm1, img_vm2, img_vm3, img_vm4}) setze_rahmen(bild, false);
  });
}
