// Handlers of the help pane: paging, back to the findings, hot spots, topic combo, the tab
// change and the link to the maker's web page. The side tab bar is in seitenleiste.cpp.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <array>

#include "findings/hilfe.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/events.h"
#include "platform/messagebox.h"
#include "platform/richtextbox.h"
#include "platform/url_opener.h"
#include "platform/video.h"
#include "support/ShowErrMsg.h"

namespace {

QString label(const char* handler) {
  return QStringLiteral("Error in frmHaupt: Sub ") + QString::fromLatin1(handler);
}

constexpr int kReiterPatient = 0;
constexpr int kReiterKurzbefund = 1;
constexpr int kReiterNotizen = 2;
constexpr int kReiterAnleitung = 3;
constexpr int kLetzterHilfepunkt = 13;

// Help item of each hot spot (rows of the findings picture) and of each topic of the combo.
constexpr std::array<int, 6> kHotspotPunkt = {0, 3, 5, 6, 7, 12};
constexpr int kHotspotPalpation = 4;
constexpr std::array<int, 8> kThemaPunkt = {0, 3, 5, 6, 7, 9, 11, 12};

// A tab stop: reached by the Tab key, else only by clicking.
void setze_tabstop(QWidget* w, bool tabstop) {
  w->setFocusPolicy(tabstop ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace

void frmHaupt::verbinde_hilfe() {
  using namespace platform;
  onButtonClick(cmdweiter, [this] { cmdweiter_Click(); });
  // Enter pages as Space does, also outside a dialog.
  cmdweiter->setAutoDefault(true);
  onButtonClick(cmdabbrechen, [this] { cmdabbrechen_Click(); });
  for (int i = 0; i < int(imgHotSpot.size()); ++i)
    onMouseClick(imgHotSpot[i], [this, i] { imgHotSpot_Click(i); });
  onComboClick(cbohilfewahl, [this] { cbohilfewahl_Click(); });
  onMouseClick(hyp1, [this] { hyp1_Click(); });
  verbinde_seitenleiste();
}

void frmHaupt::mach_Hilfe_sichtbar() {
  const QString l = label("mach_Hilfe_sichtbar");
  schritt(l, [this] {
    cbohilfewahl->setEnabled(true);
    cbohilfewahl->setVisible(true);
  });
  schritt(l, [this] {
    rtfhilfetext->setVisible(true);
    setze_tabstop(rtfhilfetext, true);
  });
  schritt(l, [this] { mediaplayer1->setVisible(true); });
  schritt(l, [this] { cmdweiter->setFocus(Qt::OtherFocusReason); });
  wird_gefuellt = false;
}

void frmHaupt::blende_hilfe_aus() {
  const QString l = label("blende_hilfe_aus");
  schritt(l, [this] { mediaplayer1->setVisible(false); });
  schritt(l, [this] {
    rtfhilfetext->setVisible(false);
    setze_tabstop(rtfhilfetext, false);
  });
  schritt(l, [this] { cbohilfewahl->setVisible(false); });
}

void frmHaupt::cmdweiter_Click() {
  const QString l = label("cmdweiter_Click");
  wird_gefuellt = true;
  QString beschriftung;
  schritt(l, [&] { beschriftung = cmdweiter->text(); });
  if (beschriftung == QLatin1String("Weiter >") || beschriftung == QStringLiteral("Nächster >")) {
    schritt(l, [] {
      aktueller_hilfepunkt += 1;
      if (aktueller_hilfepunkt > kLetzterHilfepunkt) aktueller_hilfepunkt = 0;
    });
    schritt(l, [this] { blende_hilfe_aus(); });
    schritt(l, [] { lade_hilfe(aktueller_hilfepunkt); });
    schritt(l, [this] { mach_Hilfe_sichtbar(); });
  } else if (beschriftung == QStringLiteral("Zurück")) {
    schritt(
        l, [this] { platform::setComboText(cbohilfewahl, QStringLiteral("Bitte wählen Sie...")); });
    // The tab handler sees the guard: it only fills in an empty origin, emptied again below.
    schritt(l, [this] { mstmenu->setCurrentIndex(kReiterKurzbefund); });
    hilfethema.clear();
    palpationsrundgang = false;
  }
  wird_gefuellt = false;
}

void frmHaupt::cmdabbrechen_Click() {
  hilfethema.clear();
  palpationsrundgang = false;
  schritt(label("cmdabbrechen_Click"), [this] { mstmenu->setCurrentIndex(kReiterKurzbefund); });
}

void frmHaupt::imgHotSpot_Click(int Index) {
  const QString l = label("imgHotSpot_Click");
  if (Index < 0 || Index >= int(kHotspotPunkt.size())) return;
  schritt(l, [this] { schreibe_aktives_feld_zurueck(); });
  hilfethema = QStringLiteral("DIREKT");
  palpationsrundgang = false;
  schritt(l, [this] { blende_hilfe_aus(); });
  // lade_hilfe switches to the help tab itself.
  schritt(l, [&] { lade_hilfe(kHotspotPunkt[Index]); });
  if (Index == kHotspotPalpation) palpationsrundgang = true;
  schritt(l, [this] { mach_Hilfe_sichtbar(); });
}

void frmHaupt::cbohilfewahl_Click() {
  if (wird_gefuellt) return;
  const QString l = label("cbohilfewahl_Click");
  schritt(l, [this] {
    rtfhilfetext->setVisible(false);
    setze_tabstop(rtfhilfetext, false);
  });
  schritt(l, [this] { cbohilfewahl->setVisible(false); });
  schritt(l, [this] { mediaplayer1->setVisible(false); });
  schritt(l, [this] {
    const int thema = cbohilfewahl->currentIndex();
    if (thema >= 0 && thema < int(kThemaPunkt.size())) lade_hilfe(kThemaPunkt[thema]);
  });
  schritt(l, [this] {
    rtfhilfetext->setVisible(true);
    setze_tabstop(rtfhilfetext, true);
  });
  schritt(l, [this] { mediaplayer1->setVisible(true); });
  schritt(l, [this] { cbohilfewahl->setVisible(true); });
}

void frmHaupt::mstmenu_Click(int) {
  const QString l = label("mstmenu_Click");
  // Help reached by changing tabs pages on at the end of a topic.
  schritt(l, [] {
    if (hilfethema.isEmpty()) hilfethema = QStringLiteral("SSTAB");
  });
  // The program changes the tab itself (lade_hilfe): the flag stays set.
  if (wird_gefuellt) return;

  int reiter = -1;
  schritt(l, [&] { reiter = mstmenu->currentIndex(); });
  if (reiter == kReiterAnleitung) {
    // The overview; choosing topic 0 here loads nothing, the guard being set.
    wird_gefuellt = true;
    schritt(l, [this] { blende_hilfe_aus(); });
    schritt(l, [this] { platform::setComboIndex(cbohilfewahl, 0); });
    schritt(l, [] { lade_hilfe(kLetzterHilfepunkt); });
    schritt(l, [this] { mach_Hilfe_sichtbar(); });
  } else if (reiter == kReiterPatient) {
    schritt(l, [this] { txt_vorname->setFocus(Qt::OtherFocusReason); });
  } else if (reiter == kReiterNotizen) {
    // One bold header line per examination date; the caret goes below the one shown.
    QString kopf;
    schritt(l, [&] {
      frmHaupt& f = fhauptform ? *fhauptform : *this;
      kopf = QStringLiteral("Notizen zum CMD-Kurzbefund vom ") + f.cbo_unt_tag->currentText() +
             QLatin1Char('.') + f.cbo_unt_monat->currentText() + QLatin1Char('.') +
             f.cbo_unt_jahr->currentText() + QStringLiteral(" : \r\n");
    });
    int p = -1;
    schritt(l, [&] {
      txtnotizen->setSelStart(0);
      p = txtnotizen->find(kopf, 0, platform::RichTextBox::FindMatchCase);
    });
    if (p >= 0) {
      schritt(l, [&] { txtnotizen->setSelStart(p + int(kopf.size())); });
    } else {
      schritt(l, [this] { txtnotizen->setSelStart(int(txtnotizen->text().size())); });
      // The header starts a paragraph of its own, plain (no list, no centring), also below
      // notes whose last line has no Enter after it.
      schritt(l, [this] {
        const QString notizen = txtnotizen->text();
        if (notizen.isEmpty() || notizen.endsWith(QLatin1String("\r\n"))) return;
        QTextCursor c = txtnotizen->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        txtnotizen->setTextCursor(c);
      });
      // The line breaks go in unbolded: the empty lines below the header would otherwise
      // carry bold into whatever is typed on them later.
      schritt(l, [this] { txtnotizen->setSelBold(true); });
      schritt(l, [&] { txtnotizen->setSelText(kopf.chopped(2)); });
      schritt(l, [this] { txtnotizen->setSelBold(false); });
      schritt(l, [this] { txtnotizen->setSelText(QStringLiteral("\r\n\r\n")); });
      schritt(l, [this] { txtnotizen->setSelStart(int(txtnotizen->text().size())); });
    }
    schritt(l, [this] { txtnotizen->setFocus(Qt::OtherFocusReason); });
  }
  wird_gefuellt = false;
}

void frmHaupt::hyp1_Click() {
  const QString l = label("hyp1_Click");
  platform::MsgResult antwort = platform::MsgResult::Cancel;
  schritt(l, [&] {
    antwort = platform::msgBox(
        QStringLiteral("Achtung! Aus Datenschutzgründen dürfen auf diesem\r\n"
                       "PC bei offener Internetverbindung keine Patientendaten\r\n"
                       "gespeichert sein.\r\n"
                       "Wollen Sie weitermachen?"),
        platform::MsgButtons::OKCancel, platform::MsgIcon::None, QStringLiteral("Achtung"));
  });
  if (antwort != platform::MsgResult::OK) return;
  schritt(l, [] { platform::openUrl(herstellerseite); });
}
