/*
 * Provides the dialog for creating a new patient, held as one instance in a QPointer with the main
 * form as owner. Loading fills the six date combos with their lists and default texts, then
 * centres the dialog. OK checks the input in a fixed order: both names, then four-digit years,
 * then real calendar dates. Each failure returns early with a message and focus on the box to
 * correct. On success it asks the database for a free record. If there is one, it copies every
 * field into the main form's fields, writes them back, refreshes the lists and unloads. An
 * unloaded dialog is kept in `entladen_` and deleted at the next load or unload, because its modal
 * run may still be on the stack.
 */
#include "mainwindow/frmneuerPatient.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <tuple>

#include "datastore/DB_Interface.h"
#include "datastore/sperrmeldung.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "mainwindow/eingabegrenzen.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/events.h"
#include "platform/messagebox.h"
#include "support/ShowErrMsg.h"

namespace {

// QPointer resets itself when the dialog is destroyed, so a dialog freed anywhere reads as not
// loaded.
QPointer<frmneuerPatient> instanz_;
// An unloaded dialog whose modal run may still be on the stack; freed at the next loading.
QPointer<frmneuerPatient> entladen_;

const QString kForm = QStringLiteral("Error in frmneuerPatient: Sub ");

// Editable, so any text can be typed and not only the list entries; the minimum width is 58 for
// day and month and 80 for the year.
QComboBox* datumsbox(QWidget* eltern, const char* name, int breite) {
  auto* c = new QComboBox(eltern);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(true);
  platform::prepareCombo(c);
  c->setMinimumWidth(breite);
  return c;
}

QLineEdit* textfeld(QWidget* eltern, const char* name) {
  auto* t = new QLineEdit(eltern);
  t->setObjectName(QString::fromLatin1(name));
  return t;
}

// The option values, copied one by one: both may be unchosen.
void kopiere_anrede(const std::array<QRadioButton*, 2>& von,
                    const std::array<QRadioButton*, 2>& nach) {
  // Copies by index (0 is "Frau", 1 is "Herr" here), so both arrays must hold their options in the
  // same order.
  if (von[0]->isChecked())
    nach[0]->setChecked(true);
  else if (von[1]->isChecked())
    nach[1]->setChecked(true);
  else
    platform::clearOptions({nach[0], nach[1]});
}

}  // namespace

frmneuerPatient::frmneuerPatient(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmneuerPatient"));
  setWindowTitle(QStringLiteral("Anlegen eines neuen Patienten"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  lblnpaufforderung =
      new QLabel(QStringLiteral("Bitte geben Sie die Daten des neuen Patienten ein "), this);
  lblnpaufforderung->setObjectName(QStringLiteral("lblnpaufforderung"));
  QFont fett = lblnpaufforderung->font();
  fett.setBold(true);
  lblnpaufforderung->setFont(fett);

  txt_npvorname = textfeld(this, "txt_npvorname");
  txt_npnachname = textfeld(this, "txt_npnachname");
  txt_titel = textfeld(this, "txt_titel");
  opt_herrfrau[0] = new QRadioButton(QStringLiteral("Frau"), this);
  opt_herrfrau[0]->setObjectName(QStringLiteral("opt_herrfrau_0"));
  opt_herrfrau[1] = new QRadioButton(QStringLiteral("Herr"), this);
  opt_herrfrau[1]->setObjectName(QStringLiteral("opt_herrfrau_1"));
  txt_strasse = textfeld(this, "txt_strasse");
  txt_plz = textfeld(this, "txt_plz");
  txt_ort = textfeld(this, "txt_ort");
  txt_patnr = textfeld(this, "txt_patnr");
  cbo_geb_tag = datumsbox(this, "cbo_geb_tag", 58);
  cbo_geb_monat = datumsbox(this, "cbo_geb_monat", 58);
  cbo_geb_jahr = datumsbox(this, "cbo_geb_jahr", 80);
  cbo_unt_tag = datumsbox(this, "cbo_unt_tag", 58);
  cbo_unt_monat = datumsbox(this, "cbo_unt_monat", 58);
  cbo_unt_jahr = datumsbox(this, "cbo_unt_jahr", 80);
  cmdNPOK = new QPushButton(QStringLiteral("OK"), this);
  cmdNPOK->setObjectName(QStringLiteral("cmdNPOK"));
  cmdNPOK->setDefault(true);
  cmdNPCANCEL = new QPushButton(QStringLiteral("Abbruch"), this);
  cmdNPCANCEL->setObjectName(QStringLiteral("cmdNPCANCEL"));
  begrenze_patientenfelder(txt_titel, txt_npvorname, txt_npnachname, txt_strasse, txt_plz,
                           txt_ort, txt_patnr);
  begrenze_datum(cbo_geb_tag, cbo_geb_monat, cbo_geb_jahr);
  begrenze_datum(cbo_unt_tag, cbo_unt_monat, cbo_unt_jahr);

  // `setBuddy` links the label to its field for a mnemonic; none of the texts here contains an
  // '&'.
  auto beschriftung = [this](const char* text, QWidget* feld) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setBuddy(feld);
    return l;
  };
  auto datumszeile = [](QComboBox* tag, QComboBox* monat, QComboBox* jahr) {
    auto* h = new QHBoxLayout;
    h->setSpacing(6);
    h->addWidget(tag);
    h->addWidget(monat);
    h->addWidget(jahr);
    h->addStretch(1);
    return h;
  };

  auto* felder = new QGridLayout;
  felder->setHorizontalSpacing(12);
  felder->setVerticalSpacing(8);
  // Row counter: the label and field share row `z`, and the post-increment on the field moves on.
  // Rows 0..8 are the three names, the salutation, street, postcode with town, number, birth date
  // and examination date.
  int z = 0;
  felder->addWidget(beschriftung("Vorname", txt_npvorname), z, 0);
  felder->addWidget(txt_npvorname, z++, 1, 1, 3);
  felder->addWidget(beschriftung("Nachname", txt_npnachname), z, 0);
  felder->addWidget(txt_npnachname, z++, 1, 1, 3);
  felder->addWidget(beschriftung("Titel", txt_titel), z, 0);
  felder->addWidget(txt_titel, z++, 1, 1, 3);
  auto* anrede = new QHBoxLayout;
  anrede->setSpacing(18);
  anrede->addWidget(opt_herrfrau[0]);
  anrede->addWidget(opt_herrfrau[1]);
  anrede->addStretch(1);
  felder->addLayout(anrede, z++, 1, 1, 3);
  felder->addWidget(beschriftung("Strasse", txt_strasse), z, 0);
  felder->addWidget(txt_strasse, z++, 1, 1, 3);
  felder->addWidget(beschriftung("Plz", txt_plz), z, 0);
  felder->addWidget(txt_plz, z, 1);
  // Postcode and town share row 5: the postcode field sits in column 1 and the town label and
  // field in columns 2 and 3.
  felder->addWidget(beschriftung("Ort", txt_ort), z, 2, Qt::AlignRight);
  felder->addWidget(txt_ort, z++, 3);
  felder->addWidget(beschriftung("Patientennummer", txt_patnr), z, 0);
  felder->addWidget(txt_patnr, z++, 1, 1, 3);
  felder->addWidget(beschriftung("Geburtsdatum", cbo_geb_tag), z, 0);
  felder->addLayout(datumszeile(cbo_geb_tag, cbo_geb_monat, cbo_geb_jahr), z++, 1, 1, 3);
  felder->addWidget(beschriftung("Untersuchungsdatum", cbo_unt_tag), z, 0);
  felder->addLayout(datumszeile(cbo_unt_tag, cbo_unt_monat, cbo_unt_jahr), z++, 1, 1, 3);
  // Columns 1 and 3 grow 1 : 3, so extra width mostly goes to the town field, while the postcode
  // field stays at most 90 wide.
  felder->setColumnStretch(1, 1);
  felder->setColumnStretch(3, 3);
  txt_plz->setMaximumWidth(90);

  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch(1);
  knoepfe->addWidget(cmdNPOK);
  knoepfe->addWidget(cmdNPCANCEL);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 14);
  layout->setSpacing(12);
  layout->addWidget(lblnpaufforderung);
  layout->addLayout(felder);
  layout->addSpacing(4);
  layout->addLayout(knoepfe);
  setMinimumWidth(480);

  // The tab chain follows the rows from top to bottom and ends at OK, then Abbruch.
  setTabOrder(txt_npvorname, txt_npnachname);
  setTabOrder(txt_npnachname, txt_titel);
  setTabOrder(txt_titel, opt_herrfrau[0]);
  setTabOrder(opt_herrfrau[0], opt_herrfrau[1]);
  setTabOrder(opt_herrfrau[1], txt_strasse);
  setTabOrder(txt_strasse, txt_plz);
  setTabOrder(txt_plz, txt_ort);
  setTabOrder(txt_ort, txt_patnr);
  setTabOrder(txt_patnr, cbo_geb_tag);
  setTabOrder(cbo_geb_tag, cbo_geb_monat);
  setTabOrder(cbo_geb_monat, cbo_geb_jahr);
  setTabOrder(cbo_geb_jahr, cbo_unt_tag);
  setTabOrder(cbo_unt_tag, cbo_unt_monat);
  setTabOrder(cbo_unt_monat, cbo_unt_jahr);
  setTabOrder(cbo_unt_jahr, cmdNPOK);
  setTabOrder(cmdNPOK, cmdNPCANCEL);
  txt_npvorname->setFocus(Qt::OtherFocusReason);

  connect(cmdNPOK, &QPushButton::clicked, this, [this] { cmdNPOK_Click(); });
  connect(cmdNPCANCEL, &QPushButton::clicked, this, [this] { cmdNPCANCEL_Click(); });
}

// `Form_Load` runs once per creation only, so a dialog that is only hidden comes back with the
// values typed earlier.
frmneuerPatient& frmneuerPatient::instanz() {
  if (!instanz_) {
    delete entladen_;
    instanz_ = new frmneuerPatient(fhauptform);
    instanz_->Form_Load();
  }
  return *instanz_;
}

frmneuerPatient* frmneuerPatient::geladen() { return instanz_; }

// The previously unloaded dialog is freed before this one takes its place, so at most one unloaded
// dialog is kept.
void frmneuerPatient::entladen() {
  frmneuerPatient* f = instanz_;
  if (!f) return;
  instanz_ = nullptr;
  delete entladen_;
  // Called from its own OK button while its modal run is on the stack: only hidden now.
  entladen_ = f;
  f->QDialog::done(QDialog::Accepted);
}

// Escape and the close box behave like Abbruch: the dialog is only hidden and stays loaded.
void frmneuerPatient::reject() { cmdNPCANCEL_Click(); }

void frmneuerPatient::fuelle_datumsfelder() {
  // Clearing the index, then setting the edit text, shows the default even if the list does not
  // contain it; for example, "1959" appears whether or not `geburtsjahre()` lists it.
  auto fuelle = [](QComboBox* c, const QStringList& eintraege, const QString& text) {
    c->clear();
    c->addItems(eintraege);
    c->setCurrentIndex(-1);
    c->setEditText(text);
  };
  fuelle(cbo_geb_jahr, geburtsjahre(), QStringLiteral("1959"));
  fuelle(cbo_unt_jahr, untersuchungsjahre(), QStringLiteral("2004"));
  fuelle(cbo_geb_monat, monate(), QStringLiteral("01"));
  fuelle(cbo_unt_monat, monate(), QStringLiteral("01"));
  fuelle(cbo_geb_tag, tage(), QStringLiteral("01"));
  fuelle(cbo_unt_tag, tage(), QStringLiteral("01"));
}

void frmneuerPatient::Form_Load() {
  const QString label = kForm + QStringLiteral("Form_Load");
  schritt(label, [this] { fuelle_datumsfelder(); });
  // `adjustSize` first, so the laid-out size is used when centring; a 480-wide dialog on a
  // 1920-wide screen at the origin goes to x 720. Without a screen the position stays unchanged.
  schritt(label, [this] {
    adjustSize();
    QScreen* s = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect r = s->geometry();
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
  });
}

void frmneuerPatient::cmdNPCANCEL_Click() {
  // Hides without unloading; `instanz_` still points at this dialog.
  schritt(kForm + QStringLiteral("cmdNPCANCEL_Click"), [this] { hide(); });
}

void frmneuerPatient::cmdNPOK_Click() {
  const QString label = kForm + QStringLiteral("cmdNPOK_Click");
  bool namen = false;
  schritt(label, [&] {
    // Whitespace-only names count as empty after trimming; both names are needed.
    namen =
        !txt_npvorname->text().trimmed().isEmpty() && !txt_npnachname->text().trimmed().isEmpty();
  });
  if (!namen) {
    // Hidden, not unloaded, before the message, so the dialog is not in front of the box.
    schritt(label, [this] { hide(); });
    schritt(label, [] {
      platform::msgBox(QStringLiteral("Da kein Vor- und Nachname angegeben wurde,\r\n"
                                      " wurde kein neuer Patient angelegt"),
                       platform::MsgButtons::OK, platform::MsgIcon::None, platform::appTitle());
    });
    return;
  }

  // A year that gives no four-digit year, an empty one beside a day or month too, is asked
  // for again before any set is made. Three empty boxes are a blank date.
  QComboBox* falsches_jahr = nullptr;
  QString ohne_jahr;
  schritt(label, [&] {
    // Birth date first, then examination date; `!falsches_jahr` keeps the first hit, so when both
    // dates are wrong the birth date is reported.
    for (const auto& [tag, monat, jahr] : {std::tuple{cbo_geb_tag, cbo_geb_monat, cbo_geb_jahr},
                                           std::tuple{cbo_unt_tag, cbo_unt_monat, cbo_unt_jahr}})
      if (!falsches_jahr &&
          !ist_leeres_datum(tag->currentText(), monat->currentText(), jahr->currentText()) &&
          !ist_vierstelliges_jahr(jahresteil(jahr->currentText()))) {
        falsches_jahr = jahr;
        // The date as typed, for the message text.
        ohne_jahr = getipptes_datum(tag->currentText(), monat->currentText(), jahr->currentText());
      }
  });
  if (falsches_jahr) {
    schritt(label, [&] {
      platform::msgBox(QStringLiteral("\"%1\" ist kein vollständiges Jahr.\r\n"
                                      "Bitte geben Sie das Jahr vierstellig ein.")
                           .arg(ohne_jahr),
                       platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                       platform::appTitle());
    });
    schritt(label, [&] {
      // Focus and a full selection let the next keystrokes replace the rejected year.
      falsches_jahr->setFocus(Qt::OtherFocusReason);
      if (falsches_jahr->lineEdit()) falsches_jahr->lineEdit()->selectAll();
    });
    return;
  }

  // Nor is a date the calendar lacks (31.02., month 13, a year before 1901).
  QComboBox* falscher_tag = nullptr;
  QString falsches_datum, hinweis;
  schritt(label, [&] {
    for (const auto& [tag, monat, jahr] : {std::tuple{cbo_geb_tag, cbo_geb_monat, cbo_geb_jahr},
                                           std::tuple{cbo_unt_tag, cbo_unt_monat, cbo_unt_jahr}}) {
      // Skips once a date was found, and skips blank or valid dates.
      if (falscher_tag ||
          ist_leeres_datum(tag->currentText(), monat->currentText(), jahr->currentText()) ||
          ist_kalenderdatum(tag->currentText(), monat->currentText(), jahr->currentText()))
        continue;
      // A year before 1901 is the one to correct, not the day.
      const bool vor_1901 = ist_jahr_vor_1901(jahr->currentText());
      // For example, 31.02.1950 fails with a year from 1901 on, so the day box gets the focus with
      // the day-and-month hint.
      falscher_tag = vor_1901 ? jahr : tag;
      falsches_datum = getipptes_datum(tag->currentText(), monat->currentText(),
                                       jahr->currentText());
      hinweis = vor_1901 ? QStringLiteral("Bitte prüfen Sie das Jahr.")
                         : QStringLiteral("Bitte prüfen Sie Tag und Monat.");
    }
  });
  if (falscher_tag) {
    schritt(label, [&] {
      platform::msgBox(QStringLiteral("\"%1\" ist kein gültiges Datum.\r\n%2")
                           .arg(falsches_datum, hinweis),
                       platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                       platform::appTitle());
    });
    schritt(label, [&] {
      falscher_tag->setFocus(Qt::OtherFocusReason);
      if (falscher_tag->lineEdit()) falscher_tag->lineEdit()->selectAll();
    });
    return;
  }

  // Kept for the copy and for the focus step at the end, on both outcomes.
  frmHaupt* f = fhauptform;
  // Where to go back to when no free set can be made: the search for one moves PERSON.
  schritt(label, [] { merke_satznummern(); });
  bool gesperrt = false;
  // When writing is not allowed, no free record is searched for and `frei` stays false.
  schritt(label, [&] { gesperrt = !datenbank().darf_schreiben(); });
  bool frei = false;
  if (!gesperrt) schritt(label, [&] { frei = datenbank().setze_auf_leeren_datensatz(); });
  if (!frei) {
    // The tables still belong to the patient on screen: the new values must not reach them.
    // The dialog keeps them for another try.
    schritt(label, [] { gehe_zu_gemerkten_saetzen(); });
    schritt(label, [this] { hide(); });
    // The lock message is only shown when writing was refused; a failed search without a lock
    // shows no message here.
    if (gesperrt) schritt(label, [] { zeige_sperrmeldung(platform::appTitle()); });
    schritt(label, [f] { f->cmdfocus_Click(); });
    return;
  }
  // Remembered again, now on the free record, so the final `gehe_zu_gemerkten_saetzen` returns to
  // the new patient.
  schritt(label, [] { merke_satznummern(); });
  // The main form's fields are cleared first, so the fields this dialog does not hold do not carry
  // over values from the previous patient.
  schritt(label, [] { leere_felder(); });
  schritt(label, [&] {
    f->txt_vorname->setText(txt_npvorname->text());
    f->txt_nachname->setText(txt_npnachname->text());
    // Combos take their text through `setComboText` and line edits through `setText`; dates are
    // copied as typed, a blank date included.
    platform::setComboText(f->cbo_geb_jahr, cbo_geb_jahr->currentText());
    platform::setComboText(f->cbo_geb_monat, cbo_geb_monat->currentText());
    platform::setComboText(f->cbo_geb_tag, cbo_geb_tag->currentText());
    f->txt_ort->setText(txt_ort->text());
    f->txt_patnr->setText(txt_patnr->text());
    f->txt_plz->setText(txt_plz->text());
    f->txt_strasse->setText(txt_strasse->text());
    f->txt_titel->setText(txt_titel->text());
    platform::setComboText(f->cbo_unt_jahr, cbo_unt_jahr->currentText());
    platform::setComboText(f->cbo_unt_monat, cbo_unt_monat->currentText());
    platform::setComboText(f->cbo_unt_tag, cbo_unt_tag->currentText());
    kopiere_anrede(opt_herrfrau, f->opt_herrfrau);
  });
  // Written back first, then the patient data and the patient list are refilled from the new
  // record.
  schritt(label, [] { schreibe_patientendaten_zurueck(); });
  schritt(label, [] { fuelle_patientendaten(); });
  schritt(label, [] { fuelle_patientenbox(); });
  schritt(label, [] { gehe_zu_gemerkten_saetzen(); });
  // Unloads only after all the copying, since the main form reads this dialog's fields until this
  // point.
  schritt(label, [] { entladen(); });
  schritt(label, [f] { f->cmdfocus_Click(); });
}
