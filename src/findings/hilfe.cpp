#include "findings/hilfe.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <array>
#include <utility>

#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/events.h"
#include "platform/richtextbox.h"
#include "platform/video.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

QString hilfethema;
int aktueller_hilfepunkt = 0;
bool palpationsrundgang = false;
const QString hilfethema_seitenleiste = QStringLiteral("SEITENLEISTE");

void setze_hilfe_zurueck() {
  hilfethema.clear();
  aktueller_hilfepunkt = 0;
  palpationsrundgang = false;
}

namespace {

const QString kLabelHilfe = QStringLiteral("Module2: Sub lade_hilfe");
const QString kLabelText = QStringLiteral("Module2: Sub lade_text");
const QString kAnleitung = QStringLiteral("Bitte wählen Sie...");
constexpr int kReiterAnleitung = 3;
// Far more than any help text holds: "the rest of the text".
constexpr int kRest = 100000;

// Paging rules of the help items: what the paging button says after the item.
enum class Regel { A, B, C, D };

struct Hilfepunkt {
  const char* spur;    // trace text
  int thema;           // index in the topic combo
  const char* zusatz;  // suffix of the heading
  Regel regel;
};

// Item 13's heading and combo text are set apart (lade_hilfe).
const std::array<Hilfepunkt, 14> kHilfepunkte = {{
    {"mundoeffnung_gerade.avi wird geöffnet", 0, ", Video 1 von 3", Regel::A},
    {"deviation.avi wird geöffnet", 0, ", Video 2 von 3", Regel::A},
    {"deflektion.avi wird geöffnet", 0, ", Video 3 von 3", Regel::B},
    {"finger.avi wird geöffnet", 1, ", Video 1 von 2", Regel::A},
    {"mundoeffnung.avi wird geöffnet", 1, ", Video 2 von 2", Regel::B},
    {"KG_gerausche.avi wird geöffnet", 2, "", Regel::B},
    {"okklusalschahll.avi wird geöffnet", 3, "", Regel::B},
    {"palpation_masseter.avi wird geöffnet", 4, ", Video 1 von 2", Regel::A},
    {"masseter_gross.avi wird geöffnet", 4, ", Video 2 von 2", Regel::C},
    {"palpation_temporalis.avi wird geöffnet", 5, ", Video 1 von 2", Regel::C},
    {"temporalis_gross.avi wird geöffnet", 5, ", Video 2 von 2", Regel::C},
    {"palpation_digastricus.avi wird geöffnet", 6, "", Regel::B},
    {"abrasion.avi wird geöffnet", 7, "", Regel::D},
    {"trelvano.avi wird geöffnet", 0, "", Regel::B},
}};

// One step of the help routines: a runtime error is reported and the routine goes on.
template <class F>
bool hilfeschritt(const QString& label, F&& step) {
  return schritt_mit_loesung(label, QStringLiteral("Programmteil"), std::forward<F>(step));
}

frmHaupt& hauptform() {
  if (!fhauptform) platform::throwError(91);
  return *fhauptform;
}

QString programmordner() {
  QString ordner = platform::programFolder();
  return pathcomplete(ordner);
}

void setze_weiter(const QString& text, const QString& tipp) {
  hauptform().cmdweiter->setText(text);
  hauptform().cmdweiter->setToolTip(tipp);
}

void wende_regel_an(Regel regel) {
  const auto weiter = [] {
    setze_weiter(QStringLiteral("Weiter >"), QStringLiteral("Weiter in der Hilfe"));
  };
  const auto zurueck = [] {
    setze_weiter(QStringLiteral("Zurück"), QStringLiteral("Zurück zum Programm"));
  };
  const auto ende_des_themas = [&] {
    if (hilfethema.toUpper() == QLatin1String("SSTAB"))
      setze_weiter(QStringLiteral("Nächster >"), QStringLiteral("Nächsten Hilfepunkt anzeigen"));
    else
      zurueck();
  };
  switch (regel) {
    case Regel::A: weiter(); break;
    case Regel::B: ende_des_themas(); break;
    case Regel::C: palpationsrundgang ? weiter() : ende_des_themas(); break;
    case Regel::D: zurueck(); break;
  }
}

// Deletes length characters of the help text from start on.
void loesche(platform::RichTextBox* box, int start, int laenge) {
  box->setSelStart(start);
  box->setSelLength(laenge);
  box->setSelText(QString());
}

// The main window's width in twips.
int fensterbreite() { return hauptform().width() * 15; }

}  // namespace

void lade_text(const QString& key) {
  const QString& label = kLabelText;
  meldetext(QStringLiteral("hilfe_texte wird geöffnet"));
  platform::RichTextBox* box = nullptr;
  if (!hilfeschritt(label, [&] { box = hauptform().rtfhilfetext; })) return;

  // A failed load shows no text rather than cutting in what the box held before.
  bool geladen = hilfeschritt(
      label, [&] { box->loadFile(programmordner() + QStringLiteral("hilfe_texte.rtf")); });
  int p = -1;
  if (geladen) {
    hilfeschritt(label, [&] {
      p = box->find(QStringLiteral("TEXT") + key.left(2).trimmed(), 0,
                    platform::RichTextBox::FindWholeWord);
    });
  }
  if (p < 0) {
    // No marker, no text: the text of a neighbouring item would mislead.
    hilfeschritt(label, [&] { box->setText(QString()); });
  } else {
    // The marker and the characters after it up to the item's first word.
    hilfeschritt(label, [&] { loesche(box, 0, p + 6); });
    hilfeschritt(label, [&] {
      const int q = box->find(QStringLiteral("TEXT"), 0, platform::RichTextBox::FindMatchCase);
      if (q >= 0) loesche(box, q, kRest);
    });
    hilfeschritt(label, [&] { loesche(box, 0, 1); });
    hilfeschritt(label, [&] {
      const int breite = fensterbreite();
      box->setSelStart(0);
      box->setSelLength(kRest);
      if (breite > 9600) box->setSelFontSize(11);
      if (breite > 12000) box->setSelFontSize(12);
    });
  }
  hilfeschritt(label, [&] {
    if (fensterbreite() > 9600) {
      QTabBar* reiter = hauptform().mstmenu->tabBar();
      QFont schrift = reiter->font();
      schrift.setPointSizeF(14);
      reiter->setFont(schrift);
    }
  });
  if (p >= 0) hilfeschritt(label, [&] { loesche(box, 0, 2); });
}

void lade_hilfe(int nr) {
  const QString& label = kLabelHilfe;
  hilfeschritt(label, [] {
    if (hilfethema.toUpper() == hilfethema_seitenleiste.toUpper())
      hilfethema = QStringLiteral("SSTAB");
  });
  wird_gefuellt = true;
  // Selecting the tab raises the tab handler, which sees the guard and leaves the help alone.
  hilfeschritt(label, [] { hauptform().mstmenu->setCurrentIndex(kReiterAnleitung); });
  aktueller_hilfepunkt = nr;
  QString ordner;
  hilfeschritt(label, [&] { ordner = programmordner(); });
  hilfeschritt(label, [&] { lade_text(QString::number(nr)); });
  hilfeschritt(label, [] { hauptform().mediaplayer1->stop(); });
  hilfeschritt(label, [&] {
    platform::VideoPlayer* player = hauptform().mediaplayer1;
    player->setErrorHandler([](const platform::RuntimeError& e) {
      melde_fehler(e, kLabelHilfe, QStringLiteral("Programmteil"));
    });
    player->setFileName(ordner + QStringLiteral("temp") + QString::number(nr) +
                        QStringLiteral(".avi"));
  });
  if (nr >= 0 && nr < int(kHilfepunkte.size())) {
    const Hilfepunkt& punkt = kHilfepunkte[nr];
    hilfeschritt(label, [&] {
      frmHaupt& f = hauptform();
      platform::setComboIndex(f.cbohilfewahl, punkt.thema);
      meldetext(QString::fromUtf8(punkt.spur));
      wende_regel_an(punkt.regel);
      if (nr == 13) {
        platform::setComboText(f.cbohilfewahl, kAnleitung);
        f.lblhilfeueberschrift->setText(QStringLiteral("Hilfe Trelvano"));
      } else {
        f.lblhilfeueberschrift->setText(f.cbohilfewahl->itemText(f.cbohilfewahl->currentIndex()) +
                                        QString::fromUtf8(punkt.zusatz));
      }
    });
  }
  wird_gefuellt = false;
}
