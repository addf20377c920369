/*
 * Handles the findings points on the main window. fuelle_befund loads each point's yes field from
 * table CMDDAT2 into its check box, schreibe_befund_zurueck writes every box back as a yes/no
 * field pair, and werte_befund_aus counts the checked boxes, shows the verdict text and picture
 * and puts a dated report on the clipboard. Each action is split into steps run through
 * schritt_befund, so a failing step is reported and the next one still runs. wird_gefuellt is set
 * while an action runs and cleared after its steps.
 */
#include "findings/befund.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include "datastore/DB_Interface.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/clock.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {

const QString kTabelle = QStringLiteral("CMDDAT2");

// One step of a findings operation: a runtime error is reported under the operation's label
// and the operation goes on with its next step.
template <class F>
void schritt_befund(const char* label, F&& step) {
  // The labels are UTF-8 literals (kSchreibe holds a ü), hence fromUtf8; whether the step
  // completed is dropped.
  schritt_mit_loesung(QString::fromUtf8(label), QStringLiteral("Programmteil"),
                      std::forward<F>(step));
}

constexpr const char* kFuelle = "Module1: Sub fuelle_befund";
constexpr const char* kSchreibe = "Module1: Sub schreibe_befund_zurück";
constexpr const char* kWerte = "Module1: Sub werte_befund_aus";

// A partially checked box counts as not checked.
bool angekreuzt(int k) { return fhauptform->chkmnu[k]->checkState() == Qt::Checked; }

// Hides the verdict pictures in the order 2, 1, 0.
void verstecke_urteilsbilder() {
  for (int i = 2; i >= 0; --i) fhauptform->tpic[i]->setVisible(false);
}

}  // namespace

QString befundpunkt_text(int k) {
  static const std::array<QString, befundpunkte> texte = {
      QStringLiteral(" Mundöffnung asymmetrisch "), QStringLiteral(" Mundöffnung eingeschränkt "),
      QStringLiteral(" Gelenkgeräusche "),          QStringLiteral(" Okklusale Geräusche "),
      QStringLiteral(" Muskelpalpation "),          QStringLiteral(" Exzentrik traumatisch ")};
  // at() throws for k outside the array; inside a findings step that becomes a reported standard
  // exception.
  return texte.at(k);
}

// Each point has two adjacent fields: k=0 gives T1341 (yes) and T1342 (no), and k=2 gives T1345
// and T1346.
QString ja_feld(int k) { return QStringLiteral("T%1").arg(1341 + 2 * k); }
QString nein_feld(int k) { return QStringLiteral("T%1").arg(1342 + 2 * k); }

// bild is the index of the verdict picture to show: 0 or 1 checked points give 2, two give 1, and
// three or more give 0.
Befundurteil befund_urteil(int vorhanden) {
  if (vorhanden <= 1)
    return {QStringLiteral(" CMD ist unwahrscheinlich"), QStringLiteral("CMD ist unwahrscheinlich!"),
            2};
  if (vorhanden == 2)
    return {QStringLiteral(" CMD ist wahrscheinlich"), QStringLiteral("CMD ist wahrscheinlich!"), 1};
  return {QStringLiteral(" CMD ist sehr wahrscheinlich"),
          QStringLiteral("CMD ist sehr wahrscheinlich!"), 0};
}

QString befund_bericht(const std::array<bool, befundpunkte>& vorhanden, const QDate& datum) {
  const QString crlf = QStringLiteral("\r\n");
  QString s = QStringLiteral("Morvask CMD-Kurzbefund vom ") +
              datum.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(":") + crlf;
  int n = 0;
  for (int k = 0; k < befundpunkte; ++k) {
    // The point text is padded with dots and cut to 28 characters so the tabs line up: "
    // Gelenkgeräusche " (17 characters) gets 11 dots.
    s += (befundpunkt_text(k) + QStringLiteral(".........................")).left(28);
    s += QLatin1Char('\t');
    if (vorhanden[k]) ++n;
    s += vorhanden[k] ? QStringLiteral(" Ja") : QStringLiteral(" Nein");
    s += crlf;
  }
  s += crlf + crlf + QStringLiteral("Auswertung: ") + befund_urteil(n).bericht + crlf;
  return s;
}

void fuelle_befund() {
  schritt_befund(kFuelle, [] { wird_gefuellt = true; });
  // The boxes show this record from now on (see DB_Interface::merke_stand).
  schritt_befund(kFuelle, [] { datenbank().merke_stand(kTabelle); });
  for (int k = 0; k < befundpunkte; ++k)
    schritt_befund(kFuelle, [k] {
      QString wert = datenbank().hole_datum(kTabelle, ja_feld(k));
      const QString text = leer1(wert);
      // Only a capital J counts; the no field is never read.
      fhauptform->chkmnu[k]->setChecked(text.startsWith(QLatin1Char('J')));
    });
  schritt_befund(kFuelle, [] {
    verstecke_urteilsbilder();
    fhauptform->lbl_auswertung->setText(QString());
  });
  schritt_befund(kFuelle, [] {
    QString ueberschrift = QStringLiteral(" Notizen zu ") + fhauptform->txt_nachname->text() +
                           QStringLiteral(", ") + fhauptform->txt_titel->text().trimmed() +
                           QStringLiteral(" ") + fhauptform->txt_vorname->text();
    fhauptform->lblueberschrift_notizen->setText(ueberschrift);
    // The text is read back from the label, so doppelt works on what the label now holds.
    QString caption = fhauptform->lblueberschrift_notizen->text();
    fhauptform->lblueberschrift_notizen->setText(doppelt(caption));
  });
  // Cleared outside any step, so it is reset even when a step above failed.
  wird_gefuellt = false;
}

void schreibe_befund_zurueck() {
  schritt_befund(kSchreibe, [] { wird_gefuellt = true; });
  for (int k = 0; k < befundpunkte; ++k) {
    // The box is read once, so the pair gets opposite values from the same reading: checked writes
    // J to the yes field and N to the no field.
    const bool ja = angekreuzt(k);
    schritt_befund(kSchreibe, [&] {
      datenbank().schreibe_datum(kTabelle, ja_feld(k), ja ? QStringLiteral("J") : QStringLiteral("N"));
    });
    schritt_befund(kSchreibe, [&] {
      datenbank().schreibe_datum(kTabelle, nein_feld(k), ja ? QStringLiteral("N") : QStringLiteral("J"));
    });
    // Each point is saved after its pair, and the whole record is written once more after the
    // loop.
    schritt_befund(kSchreibe, [] { datenbank().schreibe_gesamt(kTabelle); });
  }
  schritt_befund(kSchreibe, [] {
    fhauptform->lbl_auswertung->setText(QString());
    fhauptform->lblhinweis->setVisible(false);
    verstecke_urteilsbilder();
  });
  schritt_befund(kSchreibe, [] { datenbank().schreibe_gesamt(kTabelle); });
  wird_gefuellt = false;
}

void werte_befund_aus() {
  QString bericht;
  schritt_befund(kWerte, [&] {
    wird_gefuellt = true;
    // The report and the counted verdict come from this one reading of the boxes.
    std::array<bool, befundpunkte> vorhanden{};
    for (int k = 0; k < befundpunkte; ++k) vorhanden[k] = angekreuzt(k);
    bericht = befund_bericht(vorhanden, platform::clock().now().date());
    int n = 0;
    for (bool v : vorhanden) n += v ? 1 : 0;
    const Befundurteil urteil = befund_urteil(n);
    fhauptform->lbl_auswertung->setText(urteil.anzeige);
    // Only the picture at urteil.bild stays visible: two checked points give bild 1, so tpic[1]
    // shows while tpic[0] and tpic[2] are hidden.
    for (int i = 2; i >= 0; --i) fhauptform->tpic[i]->setVisible(i == urteil.bild);
  });
  // Cleared before the clipboard step, which does not depend on it.
  wird_gefuellt = false;
  schritt_befund(kWerte, [&] {
    QClipboard* ablage = QGuiApplication::clipboard();
    // If the first step failed, bericht is still empty and the clipboard ends up holding empty
    // text.
    ablage->clear();
    ablage->setText(bericht);
  });
}
