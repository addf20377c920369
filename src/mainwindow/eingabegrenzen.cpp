#include "mainwindow/eingabegrenzen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <utility>

#include "datastore/DB_Interface.h"
#include "platform/app.h"
#include "platform/cp1252.h"
#include "platform/messagebox.h"

namespace {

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
class Eingabegrenze : public QValidator {
 public:
  Eingabegrenze(QLineEdit* feld, std::function<int()> breite, bool raender_zaehlen)
      : QValidator(feld), feld_(feld), breite_(std::move(breite)), raender_(raender_zaehlen) {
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

void begrenze_datumsteil(QComboBox* box, int zeichen) {
  if (!box->lineEdit()) return;
  box->lineEdit()->setValidator(new Eingabegrenze(
      box->lineEdit(), [zeichen] { return zeichen; }, false));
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
  begrenze_datumsteil(tag, 2);
  begrenze_datumsteil(monat, 2);
  begrenze_datumsteil(jahr, 4);
}
