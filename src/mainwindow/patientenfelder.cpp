// Handlers of the patient fields and the notes box: leaving a field writes the patient back,
// picking a date selects its text, the examination-date boxes take digits only.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <algorithm>
#include <iterator>
#include <vector>

#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "mainwindow/eingabegrenzen.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/messagebox.h"
#include "support/ShowErrMsg.h"

namespace {

QString label_von(const char* handler) {
  return QStringLiteral("Error in frmHaupt: Sub ") + QString::fromLatin1(handler);
}

enum class Art { feld, datum, name, notizen };

struct Fokusfeld {
  QWidget* control;
  const char* handler;
  Art art;
};

// Every control whose LostFocus writes the patient back.
std::vector<Fokusfeld> fokusfelder(frmHaupt& f) {
  return {{f.txt_ort, "txt_ort_lostfocus", Art::feld},
          {f.txt_patnr, "txt_patnr_lostfocus", Art::feld},
          {f.txt_plz, "txt_plz_lostfocus", Art::feld},
          {f.txt_strasse, "txt_strasse_lostfocus", Art::feld},
          {f.txt_titel, "txt_titel_lostfocus", Art::feld},
          {f.cbo_geb_tag, "cbo_geb_tag_lostfocus", Art::datum},
          {f.cbo_geb_monat, "cbo_geb_monat_lostfocus", Art::datum},
          {f.cbo_geb_jahr, "cbo_geb_Jahr_lostfocus", Art::datum},
          {f.cbo_unt_tag, "cbo_unt_tag_lostfocus", Art::datum},
          {f.cbo_unt_monat, "cbo_unt_monat_lostfocus", Art::datum},
          {f.cbo_unt_jahr, "cbo_unt_jahr_lostfocus", Art::datum},
          {f.txt_vorname, "txt_vorname_lostfocus", Art::name},
          {f.txt_nachname, "txt_nachname_lostfocus", Art::name},
          {f.txtnotizen, "txtnotizen_lostfocus", Art::notizen}};
}

// Both controls are boxes of one date (birth or examination).
bool im_selben_datum(const frmHaupt& f, const QWidget* a, const QWidget* b) {
  const QWidget* const daten[2][3] = {{f.cbo_geb_tag, f.cbo_geb_monat, f.cbo_geb_jahr},
                                      {f.cbo_unt_tag, f.cbo_unt_monat, f.cbo_unt_jahr}};
  for (const auto& datum : daten)
    if (std::find(std::begin(datum), std::end(datum), a) != std::end(datum) &&
        std::find(std::begin(datum), std::end(datum), b) != std::end(datum))
      return true;
  return false;
}

void verlassen(frmHaupt& f, const Fokusfeld& ff) {
  switch (ff.art) {
    case Art::feld:
      f.feld_lostfocus(ff.handler);
      break;
    case Art::datum: {
      // Day, month and year are one date: on the way from one of its boxes to another the
      // date is half typed (29.02. before its year) and is judged only when the focus leaves
      // all three. The box still focused when saving or printing is left here too.
      QWidget* jetzt = f.fokus->current();
      if (jetzt != ff.control && im_selben_datum(f, ff.control, jetzt)) break;
      f.feld_lostfocus(ff.handler);
      break;
    }
    case Art::name:
      f.txt_name_lostfocus(ff.handler);
      break;
    case Art::notizen:
      f.txtnotizen_lostfocus();
      break;
  }
}

}  // namespace

void frmHaupt::verbinde_patientenfelder() {
  using namespace platform;
  for (const Fokusfeld& ff : fokusfelder(*this))
    fokus->onLostFocus(ff.control, [this, ff] { verlassen(*this, ff); });
  for (int i = 0; i < 2; ++i) onOptionClick(opt_herrfrau[i], [this, i] { Opt_herrfrau_Click(i); });

  const std::pair<QComboBox*, const char*> datumsboxen[] = {
      {cbo_geb_tag, "cbo_geb_tag_Click"},     {cbo_geb_monat, "cbo_geb_monat_Click"},
      {cbo_geb_jahr, "cbo_geb_Jahr_Click"},   {cbo_unt_tag, "cbo_unt_tag_Click"},
      {cbo_unt_monat, "cbo_unt_monat_Click"}, {cbo_unt_jahr, "cbo_unt_jahr_Click"}};
  for (const auto& d : datumsboxen) {
    QComboBox* box = d.first;
    const char* handler = d.second;
    onComboClick(box, [this, box, handler] { cbo_datum_Click(box, handler); });
  }

  struct Filter {
    QComboBox* box;
    const char* handler;
    const char* meldung;
  };
  const Filter filter[] = {{cbo_unt_tag, "cbo_unt_tag_KeyPress", "error cbo_unt_tagkeypress"},
                           {cbo_unt_monat, "cbo_unt_monat_KeyPress", "error cbo_unt_monatkeypress"},
                           {cbo_unt_jahr, "cbo_unt_jahr_KeyPress", "error cbo_unt_jahrkeypress"}};
  for (const Filter& k : filter)
    onKeyPress(k.box,
               [this, k](int& KeyAscii) { cbo_unt_KeyPress(KeyAscii, k.handler, k.meldung); });

  begrenze_patientenfelder(txt_titel, txt_vorname, txt_nachname, txt_strasse, txt_plz, txt_ort,
                           txt_patnr);
  begrenze_datum(cbo_geb_tag, cbo_geb_monat, cbo_geb_jahr);
  begrenze_datum(cbo_unt_tag, cbo_unt_monat, cbo_unt_jahr);
}

void frmHaupt::feld_lostfocus(const char* handler) {
  if (wird_gefuellt) return;
  schritt(label_von(handler), [] { schreibe_patientendaten_zurueck(); });
}

void frmHaupt::txt_name_lostfocus(const char* handler) {
  if (wird_gefuellt) return;
  const QString label = label_von(handler);
  schritt(label, [] { schreibe_patientendaten_zurueck(); });
  // Also with a blank name, which the write-back skipped.
  schritt(label, [] { setze_notizueberschrift(); });
  schritt(label, [] { fuelle_patientenbox(); });
}

void frmHaupt::txtnotizen_lostfocus() {
  if (wird_gefuellt) return;
  const QString label = label_von("txtnotizen_lostfocus");
  schritt(label, [] { schreibe_patientendaten_zurueck(); });
  schritt(label, [this] {
    sta_linie->setPanelText(
        2, notizen_vorhanden() ? QStringLiteral("NOTIZ") : QStringLiteral("     "));
  });
}

void frmHaupt::Opt_herrfrau_Click(int) {
  if (wird_gefuellt) return;
  schritt(label_von("Opt_herrfrau_Click"), [] { schreibe_patientendaten_zurueck(); });
}

void frmHaupt::cbo_datum_Click(QComboBox* box, const char* handler) {
  if (wird_gefuellt) return;
  // The next typed character replaces the whole date part.
  schritt(label_von(handler), [box] {
    if (box->lineEdit()) box->lineEdit()->setSelection(0, 10);
  });
}

void frmHaupt::cbo_unt_KeyPress(int& KeyAscii, const char* handler, const char* meldung) {
  schritt(label_von(handler), [&] {
    // Control keys (Backspace, Enter, Ctrl+V pasting a date) and Delete (127) edit the box;
    // they are no typed characters.
    if (KeyAscii < 32 || KeyAscii == 127) return;
    if (QStringLiteral("0123456789").contains(QChar(KeyAscii))) return;
    platform::msgBox(QString::fromLatin1(meldung), platform::MsgButtons::OK,
                     platform::MsgIcon::None);
    KeyAscii = 0;
  });
}

bool frmHaupt::schreibe_aktives_feld_zurueck() {
  const int abgelehnt = abgelehnte_datumseingaben();
  QWidget* aktiv = fokus->current();
  for (const Fokusfeld& ff : fokusfelder(*this))
    if (ff.control == aktiv) verlassen(*this, ff);
  return abgelehnte_datumseingaben() == abgelehnt;
}

bool frmHaupt::speichere_eingaben() {
  QWidget* aktiv = fokus->current();
  const auto felder = fokusfelder(*this);
  const bool feld_hatte_fokus =
      std::any_of(felder.begin(), felder.end(), [aktiv](const Fokusfeld& ff) { return ff.control == aktiv; });
  if (!schreibe_aktives_feld_zurueck()) return false;
  if (!feld_hatte_fokus && !wird_gefuellt && notizen_nicht_gespeichert())
    schreibe_patientendaten_zurueck();
  return true;
}

bool frmHaupt::speichere_vor_dem_wechsel(const QString& l, const QString& folge,
                                         const QString& trotzdem) {
  bool angenommen = true;
  schritt(l, [&] { angenommen = speichere_eingaben(); });
  if (!angenommen) return false;  // a typed date was refused: told, nothing further
  bool weiter = true;
  schritt(l, [&] {
    weiter = notizen_aufgeben(
        folge, trotzdem + QStringLiteral(" Mit \"Nein\" bleiben Sie bei %1 und den Notizen.")
                              .arg(aktueller_eintrag()));
  });
  return weiter;
}
