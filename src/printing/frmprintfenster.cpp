#include "printing/frmprintfenster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextDocument>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "findings/befund.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/printers.h"
#include "platform/richtextbox.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {

frmprintfenster* instanz_ = nullptr;

const QString kDrucke = QStringLiteral("Error in frmprintfenster: Sub Drucke");
const QString kDruckeText = QStringLiteral("Error in frmprintfenster: Sub drucke_text");
const QString kCrLf = QStringLiteral("\r\n");

// Trims blanks only: tabs and line ends stay.
QString ohne_blanks(const QString& s) {
  qsizetype a = 0, e = s.size();
  while (a < e && s.at(a) == QLatin1Char(' ')) ++a;
  while (e > a && s.at(e - 1) == QLatin1Char(' ')) --e;
  return s.mid(a, e - a);
}

frmHaupt& hauptform() {
  if (!fhauptform) throw platform::RuntimeError(91);
  return *fhauptform;
}

// "Patientin Muster, Dr. Eva, geb. 05.03.1960" from the patient boxes.
QString patientenzeile_druck(const frmHaupt& f) {
  // A year picked from the list keeps its leading blank; trimmed, it keeps all four digits.
  QString tag = f.cbo_geb_tag->currentText().trimmed();
  QString monat = f.cbo_geb_monat->currentText().trimmed();
  QString jahr = f.cbo_geb_jahr->currentText().trimmed();
  QString zeile =
      (f.opt_herrfrau[0]->isChecked() ? QStringLiteral("Patientin ") : QStringLiteral("Patient ")) +
      ohne_blanks(f.txt_nachname->text()) + QStringLiteral(", ") +
      ohne_blanks(f.txt_titel->text()) + QStringLiteral(" ") + ohne_blanks(f.txt_vorname->text()) +
      QStringLiteral(", geb. ") + leer1(tag).left(2) + QStringLiteral(".") + leer1(monat).left(2) +
      QStringLiteral(".") + leer1(jahr).left(4);
  return doppelt(zeile);
}

// The sentence ending of the verdict for n present items: "ist ... wahrscheinlich!".
QString urteil_ende(int n) {
  QString bericht = befund_urteil(n).bericht;
  const QString vorn = QStringLiteral("CMD ");
  if (bericht.startsWith(vorn)) bericht.remove(0, vorn.size());
  return bericht;
}

// The maker's tooth, in a 100 x 100 box.
QPainterPath zahn() {
  QPainterPath p;
  p.moveTo(30, 15);
  p.cubicTo(18, 15, 12, 26, 14, 40);
  p.cubicTo(16, 52, 22, 58, 24, 70);
  p.cubicTo(26, 82, 28, 92, 34, 92);
  p.cubicTo(40, 92, 41, 80, 44, 70);
  p.cubicTo(46, 63, 48, 60, 50, 60);
  p.cubicTo(52, 60, 54, 63, 56, 70);
  p.cubicTo(59, 80, 60, 92, 66, 92);
  p.cubicTo(72, 92, 74, 82, 76, 70);
  p.cubicTo(78, 58, 84, 52, 86, 40);
  p.cubicTo(88, 26, 82, 15, 70, 15);
  p.cubicTo(62, 15, 58, 20, 50, 20);
  p.cubicTo(42, 20, 38, 15, 30, 15);
  p.closeSubpath();
  return p;
}

constexpr std::array<int, 6> kKastenOben = {76, 117, 157, 198, 239, 279};
constexpr std::array<int, 6> kKreuzOben = {79, 120, 160, 200, 241, 282};

}  // namespace

// ---------------------------------------------------------------------------------------

QImage aufkleber_bild() {
  const int f = aufkleber_faktor;
  QImage bild(482 * f, 321 * f, QImage::Format_RGB32);
  bild.fill(Qt::white);
  QPainter p(&bild);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  p.scale(f, f);
  const QColor schwarz(Qt::black);
  // Frame, rule below the heading, item boxes: whole nominal pixels.
  p.fillRect(QRectF(5, 5, 472, 1), schwarz);
  p.fillRect(QRectF(5, 315, 472, 2), schwarz);
  p.fillRect(QRectF(5, 5, 1, 312), schwarz);
  p.fillRect(QRectF(476, 5, 1, 312), schwarz);
  p.fillRect(QRectF(5, 53, 472, 2), schwarz);

  QFont titel(QStringLiteral("Arial"));
  titel.setPixelSize(28);
  titel.setBold(true);
  p.setFont(titel);
  p.setPen(schwarz);
  p.drawText(QPointF(16, 41), QStringLiteral("CMD-Kurzbefund"));

  QFont marke(QStringLiteral("Arial"));
  marke.setPixelSize(15);
  marke.setBold(true);
  p.setFont(marke);
  p.drawText(QRectF(300, 10, 126, 40), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Morvask"));
  p.save();
  p.translate(430, 9);
  p.scale(0.42, 0.42);
  p.setPen(QPen(schwarz, 5));
  p.setBrush(Qt::NoBrush);
  p.drawPath(zahn());
  p.restore();

  QFont zeile(QStringLiteral("Arial"));
  zeile.setPixelSize(17);
  p.setFont(zeile);
  for (int k = 0; k < befundpunkte; ++k) {
    const int oben = kKastenOben[k];
    const QString text =
        k == 4 ? QStringLiteral("Muskelpalpation schmerzhaft") : befundpunkt_text(k).trimmed();
    p.drawText(QPointF(18, oben + 17), text);
    p.fillRect(QRectF(419, oben, 22, 1), schwarz);
    p.fillRect(QRectF(419, oben + 21, 22, 1), schwarz);
    p.fillRect(QRectF(419, oben, 1, 22), schwarz);
    p.fillRect(QRectF(440, oben, 1, 22), schwarz);
  }
  return bild;
}

QImage kreuz_bild() {
  const int f = aufkleber_faktor;
  QImage bild(13 * f, 15 * f, QImage::Format_RGB32);
  bild.fill(Qt::white);
  QPainter p(&bild);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(f, f);
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(1, 1), QPointF(12, 14));
  p.drawLine(QPointF(12, 1), QPointF(1, 14));
  return bild;
}

void stemple_kreuz(QImage& aufkleber, const QImage& kreuz, int x, int y) {
  QPainter p(&aufkleber);
  p.setCompositionMode(QPainter::CompositionMode_Multiply);
  p.drawImage(QPoint(x * aufkleber_faktor, y * aufkleber_faktor), kreuz);
}

QPoint kreuz_position(int k) { return QPoint(425, kKreuzOben.at(k)); }

// ---------------------------------------------------------------------------------------

namespace {

// Breaks one line as the passes of the rule do, appending its lines, each with CR LF, to aus;
// returns the number of breaks. The numbers of the lines cut inside a word (the word goes on
// in the next line) are added to geschnitten, counting lines by nr. A break leaves the rest of
// the line for the next pass with one blank more at its end, so the rest is the line from a
// on, followed by t blanks. Working on positions in the line instead of rebuilding the rest in
// every pass keeps the cost proportional to the line.
int brich_zeile_um(QString& aus, QStringView zeile, int& nr, QList<int>* geschnitten) {
  const qsizetype n = zeile.size();
  qsizetype a = 0;  // start of the rest
  qsizetype t = 0;  // blanks behind the line
  qsizetype blank = 0;  // the first blank at or after the last position searched from
  int umbrueche = 0;
  // Characters von to bis of the rest's text (line, then blanks).
  auto haenge_an = [&](qsizetype von, qsizetype bis) {
    if (von < n) aus += zeile.mid(von, std::min(bis, n) - von);
    const qsizetype blanks = bis - std::max(von, n);
    if (blanks > 0) aus += QString(blanks, QLatin1Char(' '));
  };
  for (;;) {
    const qsizetype ende = n + t;
    if (ende - a <= 70) {
      haenge_an(a, ende);
      aus += kCrLf;
      ++nr;
      return umbrueche;
    }
    ++umbrueche;
    // With one blank after every word the line passes 55 characters at the word that ends
    // (at a blank or at the end) at or after a + 55.
    const qsizetype ab = a + 55;
    if (blank < ab) blank = ab;
    while (blank < n && zeile.at(blank) != QLatin1Char(' ')) ++blank;
    const qsizetype wortende = blank;  // beyond the line everything is blank
    if (wortende - a + 1 <= 70) {
      haenge_an(a, wortende);
      aus += QLatin1Char(' ');
      aus += kCrLf;
      ++nr;
      a = wortende + 1;
      ++t;
      continue;
    }
    // Breaking after that word would leave the line too long: break before it, or, when it
    // is the first word, after the 70th character.
    qsizetype davor = ab - 1;
    while (davor >= a && davor < n && zeile.at(davor) != QLatin1Char(' ')) --davor;
    if (davor >= a) {
      haenge_an(a, davor);
      aus += QLatin1Char(' ');
      aus += kCrLf;
      ++nr;
      a = davor + 1;
      ++t;
    } else {
      haenge_an(a, a + 70);
      aus += kCrLf;
      if (geschnitten) geschnitten->append(nr);
      ++nr;
      a += 70;
    }
  }
}

}  // namespace

QString brich_notizen_um(QString s, QList<int>* geschnitten) {
  // Each line is broken on its own, the rest of a break in the next pass; every pass adds one
  // empty line at the end, the last one breaking nothing.
  QString aus;
  aus.reserve(s.size() + s.size() / 16 + 16);
  int umbrueche = 0;
  int nr = 0;
  for (const QStringView zeile : QStringView(s).split(kCrLf))
    umbrueche = std::max(umbrueche, brich_zeile_um(aus, zeile, nr, geschnitten));
  for (int i = 0; i < umbrueche; ++i) aus += kCrLf;
  return aus;
}

// ---------------------------------------------------------------------------------------

frmprintfenster& frmprintfenster::instanz() {
  if (!instanz_) instanz_ = new frmprintfenster;
  return *instanz_;
}

frmprintfenster* frmprintfenster::geladen() { return instanz_; }

void frmprintfenster::entladen() {
  delete instanz_;
  instanz_ = nullptr;
}

void frmprintfenster::drucke_text(const QString& text, int16_t groesse, int16_t ausrichtung,
                                  float faktor) {
  // Without the sheet's printer (already reported by Drucke) there is nothing to print on.
  if (!drucker_) return;
  platform::Printer& pr = *drucker_;
  schritt(kDruckeText, [&] {
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPointSize(groesse);
    schrift.setBold(true);
    schrift.setItalic(false);
    schrift.setUnderline(false);
    schrift.setStrikeOut(false);
    pr.font = schrift;
    pr.foreColor = QColor(0, 0, 0);
  });
  double h = 0;
  QStringList zeilen;
  schritt(kDruckeText, [&] {
    h = pr.textHeight(text);
    // A line running past the printable area goes on in the next line instead of off the
    // sheet; a right-aligned one runs to the left.
    zeilen = pr.fitLines(text, ausrichtung == 1 ? linker_rand + textbreite
                                                : pr.scaleWidth() - linker_rand);
  });
  schritt(kDruckeText, [&] {
    for (const QString& zeile : std::as_const(zeilen)) {
      if (ausrichtung == 3) {
        pr.currentX = linker_rand;
        pr.print(zeile);
      } else if (ausrichtung == 1) {
        pr.currentX = linker_rand + textbreite - pr.textWidth(zeile);
        pr.print(zeile);
      }
    }
  });
  schritt(kDruckeText, [&] { pr.currentY += h * faktor; });
}

void frmprintfenster::Drucke() {
  int16_t n = 0;
  drucker_ = nullptr;
  schritt(kDrucke, [&] { drucker_ = &platform::printer(); });
  // Without a printer the sheet's own steps still run; each printing step is left out.
  auto drucken = [&](auto&& schritt_) {
    if (drucker_) schritt(kDrucke, [&] { schritt_(*drucker_); });
  };

  // The layout is made for portrait A4, whatever the driver's page setup chose; the printer's
  // own page setup comes back after the sheet, for the notes and the properties dialog.
  std::optional<QPageLayout> eigene_seite;
  drucken([&](platform::Printer& pr) {
    eigene_seite = pr.device().pageLayout();
    pr.setPaperSize(QPageSize::A4);
  });
  drucken([&](platform::Printer& pr) { pr.setOrientation(QPageLayout::Portrait); });
  papierbreite = 21.0f;
  papierhoehe = 29.7f;
  drucken([&](platform::Printer& pr) {
    const float w = float(pr.scaleWidth());
    const float h = float(pr.scaleHeight());
    linker_rand = (papierbreite - w) / 2;
    oberer_rand = (papierhoehe - h) / 2;
    linker_rand = linker_rand + 2;
    oberer_rand = 5.0f + oberer_rand;
    textbreite = papierbreite - 2 * linker_rand;
  });
  drucken([&](platform::Printer& pr) {
    pr.currentY = oberer_rand;
    pr.currentX = linker_rand;
    pr.print(QString(), false);
  });

  QString datum, patient;
  schritt(kDrucke, [&] {
    const frmHaupt& f = hauptform();
    datum = QStringLiteral("vom ") + f.cbo_unt_tag->currentText() + QStringLiteral(".") +
            f.cbo_unt_monat->currentText() + QStringLiteral(".") + f.cbo_unt_jahr->currentText() +
            QStringLiteral("  ");
  });
  schritt(kDrucke, [&] { patient = patientenzeile_druck(hauptform()); });
  drucke_text(QStringLiteral("CMD-Kurzbefund nach Quendt/Morbeck"), 12, 3, 0.25f);
  drucke_text(datum, 12, 3, 0.25f);
  drucke_text(QString(), 12, 1, 0.25f);
  drucke_text(patient, 12, 3, 0.5f);

  schritt(kDrucke, [&] {
    meldetext(QStringLiteral("aufkleber_angepasst wird geöffnet"));
    aufkleber_ = aufkleber_bild();
  });
  schritt(kDrucke, [&] {
    meldetext(QStringLiteral("kkreuz.bmp wird geöffnet"));
    const QImage kreuz = kreuz_bild();
    const frmHaupt& f = hauptform();
    for (int k = 0; k < befundpunkte; ++k) {
      if (f.chkmnu[k]->checkState() != Qt::Checked) continue;
      ++n;
      stemple_kreuz(aufkleber_, kreuz, kreuz_position(k).x(), kreuz_position(k).y());
    }
  });
  schritt(kDrucke, [&] { hauptform().mstmenu->setCurrentIndex(1); });
  drucken([&](platform::Printer& pr) {
    pr.paintPicture(aufkleber_, linker_rand, pr.currentY, 10.0, 6.66);
  });

  drucke_text(QStringLiteral(" "), 16, 3, 10.0f);
  drucke_text(QStringLiteral("Auswertung: "), 12, 3, 0.5f);
  drucke_text(QStringLiteral(
                  "Das Vorliegen einer behandlungswürdigen Craniomandibulären Dysfunktion (CMD)"),
              12, 3, 0.5f);
  drucke_text(urteil_ende(n), 12, 3, 0.5f);
  drucken([&](platform::Printer& pr) { pr.endDoc(); });
  drucken([&](platform::Printer& pr) {
    if (eigene_seite) pr.device().setPageLayout(*eigene_seite);
  });
  drucker_ = nullptr;
}

void frmprintfenster::drucke_notizen() {
  platform::Printer* drucker = nullptr;
  try {
    frmHaupt& f = hauptform();
    const platform::RichTextBox& box = *f.txtnotizen;
    const QString text = box.text();
    if (ohne_blanks(text).size() > 1) {
      drucker = &platform::printer();
      platform::Printer& pr = *drucker;
      // The printer's own paper size, portrait: the lines are broken at its printable width.
      pr.setOrientation(QPageLayout::Portrait);
      pr.setPrintQuality(-4);
      pr.font.setFamily(QStringLiteral("ARIAL"));
      pr.font.setPointSize(14);
      pr.font.setBold(true);
      pr.currentX = 1.5;
      pr.currentY = 2.5;
      // Lines running past the printable area go on in the next line instead of off the
      // sheet.
      const double breite = pr.scaleWidth() - 1.5;
      const QString kopf = QStringLiteral("Notizen zu ") + ohne_blanks(f.txt_titel->text()) +
                           QStringLiteral(" ") + ohne_blanks(f.txt_nachname->text()) +
                           QStringLiteral(", ") + ohne_blanks(f.txt_vorname->text()) +
                           QStringLiteral(" :");
      for (const QString& zeile : pr.fitLines(kopf, breite)) {
        pr.currentX = 1.5;
        pr.print(zeile);
      }
      pr.print(QString());  // the empty line below the heading

      // The lines as the box would give them after taking the text as plain text: each in
      // the box's default font. The box itself is left as it is.
      const QString schrift = box.document()->defaultFont().family();
      QList<int> geschnitten;
      QStringList zeilen = brich_notizen_um(text + kCrLf, &geschnitten).split(kCrLf);
      zeilen.removeLast();  // behind the last CR LF
      // A word too long for a line is printed whole and broken at the printable width, so
      // that its pieces fill the lines: the rule's cuts after 70 characters are joined again.
      for (qsizetype i = geschnitten.size() - 1; i >= 0; --i) {
        const int z = geschnitten[i];
        if (z + 1 >= zeilen.size()) continue;
        zeilen[z] += zeilen[z + 1];
        zeilen.removeAt(z + 1);
      }
      for (const QString& zeile : std::as_const(zeilen)) {
        pr.font.setFamily(schrift);
        pr.font.setPointSize(12);
        pr.font.setBold(false);
        for (const QString& gedruckt : pr.fitLines(ohne_blanks(zeile), breite)) {
          // Lines that would run past the bottom go on a new page rather than off the sheet;
          // only a line with text begins one, so the empty lines that every pass of the
          // breaking rule adds at the end never make a blank sheet.
          if (pr.currentY + pr.textHeight(gedruckt) > pr.scaleHeight()) {
            if (gedruckt.isEmpty()) continue;
            pr.newPage();
            pr.currentY = 2.5;
          }
          pr.currentX = 1.5;
          pr.print(gedruckt);
        }
      }
      pr.endDoc();
    }
  } catch (...) {
    // The renderer goes and no half page stays behind for the next printout.
    if (drucker) drucker->abortDoc();
    entladen();
    throw;
  }
  entladen();
}
