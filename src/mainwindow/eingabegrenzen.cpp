#include "mainwindow/eingabegrenzen.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "datastore/DB_Interface.h"
#include "findings/datum.h"
#include "platform/app.h"
#include "platform/cp1252.h"
#include "platform/messagebox.h"

namespace {

using Datumsteile = std::array<QString, 3>;  // day, month, year

// A whole date pasted into one box of a date: the clipboard holds "24.12.1955", "1.2.1961",
// "24. 12. 1955", "24.12.55" (the year gets its century when the date is left, as a typed one
// does) or an eight-digit date text (read as a stored one, "19551224"), and the box's text
// after the paste contains it.
std::optional<Datumsteile> eingefuegtes_datum(const QString& text) {
  static const QRegularExpression punkte(QStringLiteral(
      "^([0-9]{1,2})\\. *([0-9]{1,2})\\. *([0-9]{2}|[0-9]{4})$"));
  static const QRegularExpression ziffern(QStringLiteral("^[0-9]{8}$"));
  QClipboard* ablage = QGuiApplication::clipboard();
  if (!ablage) return std::nullopt;
  for (QClipboard::Mode modus : {QClipboard::Clipboard, QClipboard::Selection}) {
    const QString t = ablage->text(modus).trimmed();
    if (t.isEmpty() || !text.contains(t)) continue;
    if (const QRegularExpressionMatch m = punkte.match(t); m.hasMatch())
      return Datumsteile{m.captured(1), m.captured(2), m.captured(3)};
    if (ziffern.match(t).hasMatch()) {
      Datumsteile d;
      zerlege_datum(t, d[0], d[1], d[2]);
      return d;
    }
  }
  return std::nullopt;
}

int personfeldbreite(const QString& feld) {
  dbases* person = datenbank().tabelle(QStringLiteral("PERSON"));
  if (!person || !person->istOffen()) return 0;
  return person->FieldLength(person->feldnummer(feld));
}

// Makes control characters (a pasted line break or tab) blanks, as a hand-over does, refuses
// characters Windows-1252 has no byte for (the table would store "?" and the notes file, named
// after the surname, would be lost at the next load), naming them in a message, and cuts what
// goes beyond the width where it was typed or pasted, in front of the caret.
//
// A text field shows an empty value as one blank. What the user types or pastes into a field
// that holds only that blank replaces it, so that it neither takes a character of the width
// nor is stored in front of the typed text.
//
// A date box given ganzes_datum takes a whole date pasted into it: the text too long for the
// box is handed over whole, ganzes_datum fills the date's three boxes and the box keeps its
// own part.
class Eingabegrenze : public QValidator {
 public:
  using GanzesDatum = std::function<std::optional<QString>(const Datumsteile&)>;

  Eingabegrenze(QLineEdit* feld, std::function<int()> breite, bool raender_zaehlen,
                GanzesDatum ganzes_datum = {})
      : QValidator(feld),
        feld_(feld),
        breite_(std::move(breite)),
        raender_(raender_zaehlen),
        ganzes_datum_(std::move(ganzes_datum)) {
    if (!raender_) return;
    // The text and selection before an edit: the validator sees only the text after it, and
    // both signals come after the check.
    vorher_ = feld->text();
    connect(feld, &QLineEdit::textChanged, this, [this](const QString& text) {
      vorher_ = text;
      markiert_ = feld_ && feld_->hasSelectedText();
    });
    connect(feld, &QLineEdit::selectionChanged, this,
            [this] { markiert_ = feld_ && feld_->hasSelectedText(); });
  }

  State validate(QString& text, int& pos) const override {
    for (QChar& c : text) {
      const char16_t u = c.unicode();
      if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) c = QLatin1Char(' ');
    }
    QStringList fremd;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (platform::cp1252Byte(text[i].unicode()) >= 0) continue;
      const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      const QString zeichen = text.mid(i, n);
      if (!fremd.contains(zeichen)) fremd << zeichen;
      i += n - 1;
    }
    if (!fremd.isEmpty()) {
      melde(fremd);
      return Invalid;
    }
    ohne_platzhalter(text, pos);
    const int breite = breite_();
    if (breite <= 0) return Acceptable;
    const int zuviel = laenge(text) - breite;
    if (zuviel <= 0) return Acceptable;
    if (ganzes_datum_) {
      if (const std::optional<Datumsteile> datum = eingefuegtes_datum(text)) {
        if (const std::optional<QString> eigener_teil = ganzes_datum_(*datum)) {
          text = *eigener_teil;
          pos = int(text.size());
          return Acceptable;
        }
      }
    }
    const int ab = std::max(0, pos - zuviel);
    text.remove(ab, pos - ab);
    pos = ab;
    return laenge(text) <= breite ? Acceptable : Invalid;
  }

 private:
  // Text inserted beside the blank of an empty field (the caret stands behind the insert)
  // loses that blank. Only input counts: text set by code clears the undo history, so none is
  // available while it is checked.
  void ohne_platzhalter(QString& text, int& pos) const {
    if (!raender_ || vorher_ != QLatin1String(" ") || markiert_ || text.size() < 2) return;
    if (!feld_ || !feld_->isUndoAvailable()) return;
    if (pos == text.size() && text.startsWith(QLatin1Char(' '))) {
      text.remove(0, 1);
      --pos;
    } else if (pos == text.size() - 1 && text.endsWith(QLatin1Char(' '))) {
      text.chop(1);
    }
  }

  int laenge(const QString& text) const {
    return int(raender_ ? text.size() : text.trimmed().size());
  }

  // After the input, once for what was refused meanwhile (a paste is checked more than
  // once): the message box must not open inside the field's editing.
  void melde(const QStringList& zeichen) const {
    const bool angekuendigt = !abgelehnt_.isEmpty();
    for (const QString& z : zeichen)
      if (!abgelehnt_.contains(z)) abgelehnt_ << z;
    if (angekuendigt) return;
    QTimer::singleShot(0, feld_, [this] {
      const QStringList abgelehnt = std::exchange(abgelehnt_, {});
      if (!feld_ || !feld_->isVisible()) return;
      const QString liste =
          QLatin1Char('"') + abgelehnt.join(QStringLiteral("\", \"")) + QLatin1Char('"');
      const QString text =
          (abgelehnt.size() == 1
               ? QStringLiteral("Das Zeichen %1 kann nicht gespeichert werden.")
               : QStringLiteral("Die Zeichen %1 können nicht gespeichert werden."))
              .arg(liste) +
          QStringLiteral("\r\nDie Eingabe wurde nicht übernommen.");
      platform::msgBox(text, platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                       platform::appTitle());
    });
  }

  QPointer<QLineEdit> feld_;
  std::function<int()> breite_;
  bool raender_;
  GanzesDatum ganzes_datum_;
  mutable QStringList abgelehnt_;
  QString vorher_;
  bool markiert_ = false;
};

void begrenze_textfeld(QLineEdit* feld, const char* personfeld) {
  const QString name = QString::fromLatin1(personfeld);
  // The table is read at each input: the window exists before the tables are
  // opened.
  feld->setValidator(new Eingabegrenze(
      feld, [name] { return personfeldbreite(name); }, true));
}

void begrenze_datumsteil(QComboBox* box, int zeichen, std::array<QComboBox*, 3> datum, int teil) {
  if (!box->lineEdit()) return;
  // The other two boxes are set here; this box's part goes back to the
  // validator, which must not set its own box.
  std::array<QPointer<QComboBox>, 3> boxen = {datum[0], datum[1], datum[2]};
  auto ganzes_datum = [boxen, teil](const Datumsteile& d) -> std::optional<QString> {
    for (const QPointer<QComboBox>& b : boxen)
      if (!b || !b->lineEdit()) return std::nullopt;
    for (int i = 0; i < 3; ++i)
      if (i != teil) boxen[size_t(i)]->lineEdit()->setText(d[size_t(i)]);
    return d[size_t(teil)];
  };
  box->lineEdit()->setValidator(new Eingabegrenze(
      box->lineEdit(), [zeichen] { return zeichen; }, false, ganzes_datum));
}

}  // namespace

void begrenze_patientenfelder(QLineEdit* titel, QLineEdit* vorname, QLineEdit* nachname,
                              QLineEdit* strasse, QLineEdit* plz, QLineEdit* ort,
                              QLineEdit* patnr) {
  begrenze_textfeld(titel, "GEEHRTER");
  begrenze_textfeld(vorname, "VORNAME");
  begrenze_textfeld(nachname, "NACHNAME");
  begrenze_textfeld(strasse, "STRASSE");
  begrenze_textfeld(plz, "PLZ");
  begrenze_textfeld(ort, "ORT");
  begrenze_textfeld(patnr, "PATNR");
}

void begrenze_datum(QComboBox* tag, QComboBox* monat, QComboBox* jahr) {
  begrenze_datumsteil(tag, 2, {tag, monat, jahr}, 0);
  begrenze_datumsteil(monat, 2, {tag, monat, jahr}, 1);
  begrenze_datumsteil(jahr, 4, {tag, monat, jahr}, 2);
}
