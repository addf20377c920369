#include "findings/datum.h"

#include <QDate>
#include <QListWidget>
#include <new>

#include "datastore/DB_Interface.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/clock.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {

const QString kLoesung = QStringLiteral("Programmteil");

// The value of the leading digits; 0 when the text does not begin with a digit.
int fuehrende_zahl(const QString& text) {
  int wert = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    wert = std::min(wert * 10 + (c.unicode() - '0'), 100000000);
  }
  return wert;
}

// Day or month: two digits; nothing or zero is the first.
QString zweistellig(const QString& text) {
  QString t = text.trimmed();
  if (t.size() == 1) t.prepend(QLatin1Char('0'));
  if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("00")) t = QStringLiteral("01");
  return t;
}

template <class F>
void mit_fehlerbericht(const char* label, F&& schritte) {
  schritt_mit_loesung(QLatin1String(label), kLoesung, std::forward<F>(schritte));
}

}  // namespace

QString ergaenze_datum(const QString& jahr) {
  QString y = jahr.trimmed();
  mit_fehlerbericht("Module1: Sub ergaenze_datum", [&] {
    // A single digit would otherwise become a three-character year ("207").
    if (y.size() == 1) y.prepend(QLatin1Char('0'));
    // Up to 20 is this century: "20" is 2020, not a two-digit year left as it is.
    const int v = fuehrende_zahl(y);
    if (v <= 20)
      y.prepend(QStringLiteral("20"));
    else
      y.prepend(QStringLiteral("19"));
  });
  return y;
}

QString jahresteil(const QString& jahr) {
  QString y = jahr.trimmed();
  // Only two digits get their century: an empty year names no date, and a single digit is
  // a year begun, not one of this century.
  if (y.size() == 2) y = ergaenze_datum(y);
  if (y.size() > 4) y = y.right(4);
  return y;
}

bool ist_leeres_datum(const QString& tag, const QString& monat, const QString& jahr) {
  return tag.trimmed().isEmpty() && monat.trimmed().isEmpty() && jahr.trimmed().isEmpty();
}

bool ist_vierstelliges_jahr(const QString& jahr) {
  if (jahr.size() != 4) return false;
  for (QChar c : jahr)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

bool ist_jahr_vor_1901(const QString& jahr) {
  const QString y = jahresteil(jahr);
  return ist_vierstelliges_jahr(y) && y.toInt() < 1901;
}

bool ist_kalenderdatum(const QString& tag, const QString& monat, const QString& jahr) {
  const QString y = jahresteil(jahr);
  // Before 1901 a stored date would be read back in the other order (19.05.1012 as 1905-10-12).
  if (!ist_vierstelliges_jahr(y) || ist_jahr_vor_1901(y)) return false;
  auto wert = [](const QString& text, int& w) {
    // Empty, "0" and "00" are the first, as they are stored.
    const QString t = zweistellig(text);
    if (t.size() > 2) return false;
    for (QChar c : t)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    w = t.toInt();
    return true;
  };
  int t = 0, m = 0;
  return wert(tag, t) && wert(monat, m) && QDate::isValid(y.toInt(), m, t);
}

QString getipptes_datum(const QString& tag, const QString& monat, const QString& jahr) {
  return tag.trimmed() + QLatin1Char('.') + monat.trimmed() + QLatin1Char('.') + jahr.trimmed();
}

QString setze_datum_zusammen(const QString& tag, const QString& monat, const QString& jahr) {
  const QString y = jahresteil(jahr);
  if (!ist_vierstelliges_jahr(y)) return QString();
  return zweistellig(tag) + zweistellig(monat) + y;
}

void zerlege_datum(const QString& datum, QString& tag, QString& monat, QString& jahr) {
  mit_fehlerbericht("Module1: Function zerlege_datum", [&] {
    // n characters from position p, counted from 1; fewer near the end.
    auto mid = [&](int p, int n) { return datum.mid(p - 1, n); };
    const int heute = platform::clock().now().date().year();
    auto punkte = [&](const QString& j, const QString& t, const QString& m) {
      const int jw = fuehrende_zahl(j), tw = fuehrende_zahl(t), mw = fuehrende_zahl(m);
      return int(jw > 1900 && jw <= heute) + int(tw > 0 && tw <= 31) + int(mw > 0 && mw <= 12);
    };
    const int jmt = punkte(mid(1, 4), mid(7, 2), mid(5, 2));
    const int tmj = punkte(mid(5, 4), mid(1, 2), mid(3, 2));
    if (jmt > tmj) {
      tag = mid(7, 2);
      monat = mid(5, 2);
      jahr = mid(1, 4);
    } else {
      tag = mid(1, 2);
      monat = mid(3, 2);
      jahr = mid(5, 4);
    }
  });
}

QString usz_aus_text(const QString& sernr) {
  const QString s = sernr.trimmed();
  if (s.isEmpty()) return QStringLiteral("0");
  const double wert = lies_zahl(s);
  if (s.size() == 1) return (wert >= 0 && wert <= 9) ? s : QStringLiteral("0");
  if (s.size() == 2) return (wert >= 0 && wert <= 15) ? s : QStringLiteral("0");
  return QStringLiteral("0");
}

QString hole_usz() {
  return usz_aus_text(
      leer(datenbank().hole_datum(QStringLiteral("PERSON"), QStringLiteral("SERNR"))));
}

int16_t hole_usz_zahl() {
  const int64_t n = runde_gerade(lies_zahl(hole_usz()));
  return int16_t(n < 0 ? 0 : n);
}

QString hole_usz_fuer_patientenbox() {
  const int16_t n = hole_usz_zahl();
  if (n >= 1 && n <= 9) return QStringLiteral(" (0") + QString::number(n) + QLatin1Char(')');
  if (n >= 10 && n <= 15) return QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
  return QString(QLatin1String(""));
}

void fuelle_zeitpunktliste(QListWidget* liste) {
  liste->clear();
  for (int i = 0; i <= 15; ++i) liste->addItem(QString::number(i));
  liste->setCurrentRow(0);
}

void setze_zeitpunkt(QListWidget* liste) { liste->setCurrentRow(hole_usz_zahl()); }

void speichere_zeitpunkt() {
  datenbank().schreibe_datum(QStringLiteral("PERSON"), QStringLiteral("SERNR"),
                             QString::number(fhauptform->lstzeitpunkt->currentRow()));
}
