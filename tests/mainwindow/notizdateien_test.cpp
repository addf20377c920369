// Notes files of record sets that share surname, birth date and examination date (twins seen
// together, a follow-up on the same day), through the real main window on table files as wide
// as the templates; files and tables read back from disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "findings/befund.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/dateien.h"
#include "fixtures/druck_harness.h"
#include "fixtures/pdf_text.h"
#include "fixtures/table_builder.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmLogin.h"
#include "mainwindow/frmneuerPatient.h"
#include "platform/events.h"
#include "platform/messagebox.h"
#include "platform/richtextbox.h"
#include "printing/frmprtdlg.h"
#include "vdds/vdds_import.h"
#include "vdds/vdds_ini.h"

// Failure messages show texts, not code units.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
[[maybe_unused]] static void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{\"" << l.join(QStringLiteral("\", \"")).toStdString() << "\"}";
}

namespace {

// Muster, born 5 March 1950, examined 1 February 2010.
const QString kMuster = QStringLiteral("Muster1950030520100201.rtf");
QString mitNummer(int nummer) {
  return QStringLiteral("Muster1950030520100201_%1.rtf").arg(nummer);
}

class Notizdateien : public DruckHarness {
 protected:
  void SetUp() override {
    DruckHarness::SetUp();
    ASSERT_NO_FATAL_FAILURE(
        pdfDrucker({{QStringLiteral("Buero"), QStringLiteral("usb://Buero/Laser"), 5.0}},
                   QStringLiteral("Buero")));
  }
  void TearDown() override {
    frmLogin::entladen();
    DruckHarness::TearDown();
  }

  // A new installation: the templates beside the program, one blank set.
  void neueTabellen() {
    for (const char* t : {"person.fct", "cmddat1.fct", "cmddat2.fct"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(TRELVANO_PROGRAM_DIR "/") + t, datenordner() + t));
  }

  // Tables an earlier run left, with the templates' width of TWWW11: {number, first name,
  // surname, TWWW11}, all born 5 March 1950 and examined 1 February 2010.
  struct Alt {
    const char *nr, *vorname, *nachname, *twww11;
  };
  void alteTabellen(std::initializer_list<Alt> saetze) {
    TableBuilder p, c1, c2;
    p.field("DATNUMMER", 10).field("ANREDE", 10).field("GEEHRTER", 30).field("VORNAME", 50)
        .field("NACHNAME", 50).field("STRASSE", 50).field("PLZ", 10).field("ORT", 50)
        .field("PATNR", 20).field("GEBDATUM", 8).field("UNTDATUM", 8).field("SERNR", 2);
    c1.field("DATNUMMER", 10).field("TWWW11", 70);
    c2.field("DATNUMMER", 10);
    for (int k = 0; k < 12; ++k) c2.field(QStringLiteral("T%1").arg(1341 + k), 1);
    for (const Alt& s : saetze) {
      p.record({s.nr, "Frau", "", s.vorname, s.nachname, "", "", "", "", "05031950", "01022010",
                "0"});
      c1.record({s.nr, s.twww11});
      c2.record({s.nr});
    }
    ASSERT_TRUE(p.write(datenordner() + "person.fct"));
    ASSERT_TRUE(c1.write(datenordner() + "cmddat1.fct"));
    ASSERT_TRUE(c2.write(datenordner() + "cmddat2.fct"));
  }

  // The window as the start-up leaves it.
  void starte() {
    oeffneTabellen();
    f = zeigeFenster();
    fuelle_zeitpunktliste(f->lstzeitpunkt);
    fuelle_patientendaten();
    fuelle_befund();
    fuelle_patientenbox();
  }

  static void tippe(QWidget* w, const QString& text) {
    fokus(w);
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
  }

  // "Neuer Patient" with the names typed and Muster's dates picked.
  void neuerPatient(const QString& vorname, const QString& nachname) {
    dialoge.then([=](QDialog& d) {
      auto* np = qobject_cast<frmneuerPatient*>(&d);
      ASSERT_NE(np, nullptr) << d.windowTitle().toStdString();
      tippe(np->txt_npvorname, vorname);
      tippe(np->txt_npnachname, nachname);
      np->cbo_geb_jahr->setCurrentIndex(np->cbo_geb_jahr->findText(" 1950"));
      np->cbo_geb_monat->setCurrentIndex(2);
      np->cbo_geb_tag->setCurrentIndex(4);
      np->cbo_unt_jahr->setCurrentIndex(np->cbo_unt_jahr->findText(" 2010"));
      np->cbo_unt_monat->setCurrentIndex(1);
      np->cbo_unt_tag->setCurrentIndex(0);
      klick(np->cmdNPOK);
    });
    klick(f->cmd_neuer_patient);
    warte();
    ASSERT_EQ(f->txt_vorname->text(), vorname);
  }

  void waehle(const QString& eintrag) {
    platform::setComboText(f->cbopatienten, eintrag);
    f->cmd_OK_Click();
    ASSERT_EQ(f->cbopatienten->currentText(), eintrag);
  }

  // Text typed on the "Notizen" tab, which is then left for the first tab.
  void notiere(const QString& text) {
    fokus(f->mstmenu->tabBar());
    f->mstmenu->setCurrentIndex(2);
    warte();
    ASSERT_EQ(QApplication::focusWidget(), f->txtnotizen);
    taste(Qt::Key_End, Qt::ControlModifier);
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
    QTabBar* leiste = f->mstmenu->tabBar();
    klick(leiste, leiste->tabRect(0).center());
    warte();
  }

  // The text of a patient field or date box typed over, then the field left for another.
  void aendere(QWidget* feld, const QString& text) {
    fokus(feld);
    if (auto* box = qobject_cast<QComboBox*>(feld)) {
      box->lineEdit()->selectAll();
      for (QChar c : text) taste(c.unicode(), Qt::NoModifier, QString(c));
    } else {
      qobject_cast<QLineEdit*>(feld)->selectAll();
      for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
    }
    fokus(f->txt_strasse);
    warte();
  }

  // The current patient deleted completely: both warnings confirmed, the password typed.
  void loesche() {
    boxen.answer(platform::MsgResult::OK).answer(platform::MsgResult::OK);
    f->mnu_Daten_loeschen->trigger();
    warte();
    frmLogin* d = frmLogin::geladen();
    ASSERT_NE(d, nullptr);
    tippe(d->txtPassword, "Kolbex");
    klick(d->cmdOK);
    warte();
    ASSERT_EQ(frmLogin::geladen(), nullptr);
  }

  QString notizen() const { return f->txtnotizen->text(); }
  QByteArray datei(const QString& name) const { return dateiinhalt(datenordner() + name); }

  // TWWW11 of each CMDDAT1 record as dbfread reads it, "number=name", in file order.
  QStringList twww11() const {
    QStringList namen;
    for (const QJsonValue& s : dbfread_saetze(datenordner() + "cmddat1.fct"))
      namen << s.toObject()["DATNUMMER"].toString().trimmed() + "=" +
                   s.toObject()["TWWW11"].toString().trimmed();
    return namen;
  }

  // NACHNAME of each PERSON record, in file order.
  QStringList lies_person_nachnamen() const {
    QStringList namen;
    for (const QJsonValue& s : dbfread_saetze(datenordner() + "person.fct"))
      namen << s.toObject()["NACHNAME"].toString().trimmed();
    return namen;
  }

  // The file TWWW11 of set `nr` names.
  QString twww11Von(const QString& nr) const {
    for (const QString& n : twww11())
      if (n.startsWith(nr + "=")) return n.mid(nr.size() + 1);
    return QString();
  }

  // The print dialog as the print button opens it: whether "Notizen" can be chosen, and when
  // it can, the notes printed; the printout's lines.
  QStringList druckeNotizen(bool& waehlbar) {
    const qsizetype vorher = katalog->documents.size();
    dialoge.then([&](QDialog& d) {
      auto* dlg = qobject_cast<frmprtdlg*>(&d);
      ASSERT_NE(dlg, nullptr) << d.windowTitle().toStdString();
      waehlbar = dlg->optwas[1]->isEnabled();
      if (!waehlbar) {
        dlg->cmdCANCEL->click();
        return;
      }
      dlg->optwas[1]->setChecked(true);
      dlg->cmdOK->click();
    });
    zeige_druckdialog(true);
    warte();
    if (katalog->documents.size() == vorher) return {};
    return liesPdf(katalog->documents.last()).zeilen;
  }
};

TEST_F(Notizdateien, TwinsSeenTogetherAndASameDayFollowUpEachKeepTheirOwnNotes) {
  neueTabellen();
  starte();
  neuerPatient("Anna", "Muster");
  notiere("Anna knirscht nachts");
  neuerPatient("Berta", "Muster");
  EXPECT_FALSE(notizen().contains("Anna")) << "Berta is shown Anna's notes";
  notiere("Berta knackt links");

  EXPECT_TRUE(datei(kMuster).contains("Anna knirscht nachts"));
  EXPECT_FALSE(datei(kMuster).contains("Berta"));
  EXPECT_TRUE(datei(mitNummer(2)).contains("Berta knackt links"));
  EXPECT_FALSE(datei(mitNummer(2)).contains("Anna"));
  EXPECT_EQ(twww11(), QStringList({"1=" + kMuster, "2=" + mitNummer(2)}));

  waehle("Muster, Anna");
  EXPECT_TRUE(notizen().contains("Anna knirscht nachts"));
  EXPECT_FALSE(notizen().contains("Berta"));
  waehle("Muster, Berta");
  EXPECT_TRUE(notizen().contains("Berta knackt links"));
  EXPECT_FALSE(notizen().contains("Anna"));

  // Anna seen again the same day.
  waehle("Muster, Anna");
  const QByteArray annas = datei(kMuster);
  klick(f->cmd_folgeruntersuchung);
  f->cbopatienten->hidePopup();
  warte();
  ASSERT_EQ(f->cbopatienten->currentText(), "Muster, Anna (01)");
  EXPECT_FALSE(notizen().contains("Anna knirscht")) << "the follow-up shows the first notes";
  notiere("Kontrolle ohne Befund");
  EXPECT_TRUE(datei(mitNummer(3)).contains("Kontrolle ohne Befund"));
  EXPECT_TRUE(datei(kMuster) == annas) << "the first examination's notes file changed";
  EXPECT_EQ(twww11(),
            QStringList({"1=" + kMuster, "2=" + mitNummer(2), "3=" + mitNummer(3)}));
}

// Two sets an earlier run left naming one file: the first keeps it untouched, the other
// starts a file of its own. Another patient's unambiguous file is used as before; the print
// dialog offers and prints the notes the tab shows.
TEST_F(Notizdateien, AnOldFileTwoSetsNameStaysWithTheFirstAndIsPrintedOnlyForIt) {
  if (!hatPoppler()) GTEST_SKIP() << "no poppler-utils";
  alteTabellen({{"1", "Anna", "Muster", "Muster1950030520100201.rtf"},
                {"2", "Jan", "Zander", "Zander1950030520100201.rtf"},
                {"3", "Berta", "Muster", "Muster1950030520100201.rtf"}});
  const QByteArray gemeinsam = "{\\rtf1\\ansi Anna und Berta beide Bruxismus\\par}";
  const QByteArray zanders = "{\\rtf1\\ansi Zander Schiene\\par}";
  ASSERT_TRUE(schreibe_dateiinhalt(datenordner() + kMuster, gemeinsam));
  ASSERT_TRUE(schreibe_dateiinhalt(datenordner() + "Zander1950030520100201.rtf", zanders));
  starte();
  ASSERT_EQ(f->txt_vorname->text(), "Anna");
  EXPECT_TRUE(notizen().contains("Anna und Berta"));

  waehle("Muster, Berta");
  EXPECT_FALSE(notizen().contains("Anna und Berta"));
  bool waehlbar = true;
  EXPECT_TRUE(druckeNotizen(waehlbar).isEmpty());
  EXPECT_FALSE(waehlbar) << "\"Notizen\" offered for a file that is not Berta's";
  notiere("Berta Schiene neu");
  EXPECT_TRUE(datei(kMuster) == gemeinsam) << "the shared file changed";
  EXPECT_TRUE(datei(mitNummer(3)).contains("Berta Schiene neu"));
  EXPECT_EQ(twww11(), QStringList({"1=" + kMuster, "2=Zander1950030520100201.rtf",
                                    "3=" + mitNummer(3)}));
  QStringList gedruckt = druckeNotizen(waehlbar);
  EXPECT_TRUE(waehlbar);
  EXPECT_TRUE(gedruckt.join('|').contains("Berta Schiene neu")) << gedruckt.join('|').toStdString();
  EXPECT_FALSE(gedruckt.join('|').contains("Anna und Berta"));

  waehle("Muster, Anna");
  EXPECT_TRUE(notizen().contains("Anna und Berta"));
  EXPECT_FALSE(notizen().contains("Berta Schiene"));
  gedruckt = druckeNotizen(waehlbar);
  EXPECT_TRUE(gedruckt.join('|').contains("Anna und Berta")) << gedruckt.join('|').toStdString();
  waehle("Zander, Jan");
  EXPECT_TRUE(notizen().contains("Zander Schiene"));
  // Printing stored the field being edited first, and with it Anna's notes into her file.
  EXPECT_TRUE(datei(kMuster).contains("Anna und Berta beide Bruxismus"));
  EXPECT_FALSE(datei(kMuster).contains("Berta Schiene")) << "Berta's notes in Anna's file";
  EXPECT_TRUE(datei("Zander1950030520100201.rtf") == zanders) << "Zander's file changed";
}


// A surname, birth date or examination date changed and changed back, several times over:
// after every step the tab shows what was typed last, and it is what the file TWWW11 names
// holds, what the set shows when chosen again and what is printed. The files left under
// the earlier names stay as they were, and a file another patient left under one of the new
// names is neither shown nor written.
TEST_F(Notizdateien, NotesFollowTheirSetThroughChangesOfNameOrDateAndBack) {
  if (!hatPoppler()) GTEST_SKIP() << "no poppler-utils";
  alteTabellen({{"1", "Hans", "Muster", "Muster1950030520100201.rtf"},
                {"2", "Karl", "Zander", "Zander1950030520100201.rtf"},
                {"3", "Otto", "Berg", "Berg1950030520100201.rtf"}});
  const QByteArray fremd = "{\\rtf1\\ansi Fremd geheim\\par}";
  ASSERT_TRUE(schreibe_dateiinhalt(datenordner() + "Zander1950030520090201.rtf", fremd));
  struct Fall {
    const char *nr, *eintrag, *vorname, *datei;
    QComboBox* frmHaupt::*datum;  // the box changed, or the surname when none
    QStringList werte;
  };
  const Fall faelle[] = {
      {"1", "Muster, Hans", "Hans", "Muster1950030520100201.rtf", &frmHaupt::cbo_geb_tag,
       {"06", "05", "06", "05"}},
      {"2", "Zander, Karl", "Karl", "Zander1950030520100201.rtf", &frmHaupt::cbo_unt_jahr,
       {"2009", "2010"}},
      {"3", "Berg, Otto", "Otto", "Berg1950030520100201.rtf", nullptr, {"Bergmann", "Berg"}},
  };
  QHash<QString, QByteArray> alt;
  for (const Fall& fall : faelle) {
    alt[fall.datei] = "{\\rtf1\\ansi " + QByteArray(fall.vorname) + " alt\\par}";
    ASSERT_TRUE(schreibe_dateiinhalt(datenordner() + fall.datei, alt[fall.datei]));
  }
  starte();
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.eintrag);
    waehle(fall.eintrag);
    ASSERT_EQ(notizen().trimmed().toStdString(), std::string(fall.vorname) + " alt");
    QWidget* feld = fall.datum ? static_cast<QWidget*>(f->*fall.datum) : f->txt_nachname;
    // The box as it stood after the last typing (opening the tab adds a date heading), and
    // the words typed so far.
    QString erwartet = notizen();
    QStringList woerter = {QString(fall.vorname) + " alt"};
    for (const QString& wert : fall.werte) {
      SCOPED_TRACE(wert.toStdString());
      aendere(feld, wert);
      EXPECT_EQ(notizen().toStdString(), erwartet.toStdString());
      woerter << QStringLiteral("%1%2").arg(fall.vorname).arg(woerter.size());
      notiere(" " + woerter.last());
      erwartet = notizen();
      const QByteArray gespeichert = datei(twww11Von(fall.nr));
      for (const QString& w : woerter)
        EXPECT_TRUE(gespeichert.contains(w.toLatin1()))
            << w.toStdString() << " not in " << twww11Von(fall.nr).toStdString();
    }
    waehle("Muster, Hans" == QString(fall.eintrag) ? "Zander, Karl" : "Muster, Hans");
    waehle(fall.eintrag);
    EXPECT_EQ(notizen().toStdString(), erwartet.toStdString());
    bool waehlbar = false;
    const QString gedruckt = druckeNotizen(waehlbar).join('|');
    for (const QString& w : woerter)
      EXPECT_TRUE(gedruckt.contains(w)) << w.toStdString() << " not in " << gedruckt.toStdString();
    // Still there under its name, with nothing typed after the first change.
    const QByteArray erste = datei(fall.datei);
    EXPECT_TRUE(erste.contains(QByteArray(fall.vorname) + " alt"));
    for (const QString& w : woerter.mid(1))
      EXPECT_FALSE(erste.contains(w.toLatin1())) << w.toStdString() << " in " << fall.datei;
  }
  EXPECT_TRUE(datei("Zander1950030520090201.rtf") == fremd) << "another patient's file changed";
  const QStringList namen = twww11();
  EXPECT_EQ(namen.filter("Zander1950030520090201.rtf").size(), 0) << namen.join(' ').toStdString();
}

// Names and dates that a renamed or deleted patient's notes file carries, given to another
// patient (new, corrected into them, or in the deleted patient's reused set): that patient
// starts with empty notes of his own, and the old files stay as they were.
TEST_F(Notizdateien, ANewPatientNeverGetsARenamedOrDeletedPatientsNotes) {
  if (!hatPoppler()) GTEST_SKIP() << "no poppler-utils";
  neueTabellen();
  starte();
  neuerPatient("Paul", "Kurz");
  notiere("PAUL-GEHEIM");
  const QString kurz = "Kurz1950030520100201.rtf", kurtz = "Kurtz1950030520100201.rtf";
  aendere(f->txt_nachname, "Kurtz");
  notiere(" Schiene");
  const QByteArray pauls = datei(kurz), pauls_neu = datei(kurtz);
  ASSERT_TRUE(pauls.contains("PAUL-GEHEIM"));
  ASSERT_TRUE(pauls_neu.contains("PAUL-GEHEIM Schiene"));

  neuerPatient("Rita", "Kurz");
  EXPECT_FALSE(notizen().contains("PAUL")) << "Rita is shown Paul's notes";
  EXPECT_NE(twww11Von("2"), kurz);
  bool waehlbar = true;
  EXPECT_FALSE(druckeNotizen(waehlbar).join('|').contains("PAUL"));
  notiere("Rita eigen");
  EXPECT_TRUE(datei(twww11Von("2")).contains("Rita eigen"));

  neuerPatient("Lea", "Kurzz");
  aendere(f->txt_nachname, "Kurz");
  EXPECT_FALSE(notizen().contains("PAUL")) << "Lea is shown Paul's notes";
  EXPECT_FALSE(notizen().contains("Rita"));
  notiere("Lea eigen");
  EXPECT_TRUE(datei(twww11Von("3")).contains("Lea eigen"));
  EXPECT_FALSE(druckeNotizen(waehlbar).join('|').contains("PAUL"));

  waehle("Kurtz, Paul");
  EXPECT_TRUE(notizen().contains("PAUL-GEHEIM Schiene")) << notizen().toStdString();
  loesche();
  neuerPatient("Max", "Kurtz");
  EXPECT_EQ(lies_person_nachnamen(), QStringList({"Kurtz", "Kurz", "Kurz"}))
      << "the deleted set is not reused";
  EXPECT_FALSE(notizen().contains("PAUL")) << "Max is shown the deleted patient's notes";
  EXPECT_NE(twww11Von("1"), kurtz);
  notiere("Max eigen");
  EXPECT_TRUE(datei(twww11Von("1")).contains("Max eigen"));
  EXPECT_FALSE(druckeNotizen(waehlbar).join('|').contains("PAUL"));

  EXPECT_TRUE(datei(kurz) == pauls) << "Paul's first file changed";
  EXPECT_TRUE(datei(kurtz) == pauls_neu) << "Paul's second file changed";
  waehle("Kurz, Rita");
  EXPECT_TRUE(notizen().contains("Rita eigen")) << notizen().toStdString();
  waehle("Kurz, Lea");
  EXPECT_TRUE(notizen().contains("Lea eigen")) << notizen().toStdString();
}

// In tables an older program wrote (no names recorded), a surname that gives the same file
// name as another patient's is the same key: the patient the file came first for keeps it,
// whether the other was there already or comes new. A follow-up made in a freed set that
// stands before the patient does not take the first examination's file either.
TEST_F(Notizdateien, AnOldFileStaysWithThePatientItsNameCameFrom) {
  alteTabellen({{"1", "", "Neuer_Patient", ""},
                {"2", "Sean", "O_Brien", ""},
                {"3", "Liam", "O/Brien", ""},
                {"4", "Hans", "Muster", ""}});
  const QString obrien = "O_Brien1950030520100201.rtf";
  const QByteArray seans = "{\\rtf1\\ansi Sean knirscht\\par}",
                   hans = "{\\rtf1\\ansi Hans erste Untersuchung\\par}";
  ASSERT_TRUE(schreibe_dateiinhalt(datenordner() + obrien, seans));
  ASSERT_TRUE(schreibe_dateiinhalt(datenordner() + kMuster, hans));
  starte();
  waehle("Muster, Hans");
  EXPECT_TRUE(notizen().contains("Hans erste Untersuchung")) << notizen().toStdString();
  klick(f->cmd_folgeruntersuchung);
  f->cbopatienten->hidePopup();
  warte();
  ASSERT_EQ(f->cbopatienten->currentText(), "Muster, Hans (01)");
  EXPECT_FALSE(notizen().contains("erste")) << "the follow-up shows the first notes";
  notiere("Kontrolle");
  EXPECT_TRUE(datei(kMuster).contains("Hans erste Untersuchung"));
  EXPECT_FALSE(datei(kMuster).contains("Kontrolle")) << "the follow-up wrote the first file";
  EXPECT_TRUE(datei(twww11Von("1")).contains("Kontrolle")) << twww11Von("1").toStdString();

  waehle("O_Brien, Sean");
  EXPECT_TRUE(notizen().contains("Sean knirscht")) << notizen().toStdString();
  waehle("O/Brien, Liam");
  EXPECT_FALSE(notizen().contains("Sean")) << "Liam is shown Sean's notes";
  notiere("Liam eigen");
  neuerPatient("Mia", "O/Brien");
  EXPECT_FALSE(notizen().contains("Sean")) << "Mia is shown Sean's notes";
  notiere("Mia eigen");
  EXPECT_TRUE(datei(obrien).contains("Sean knirscht"));
  EXPECT_FALSE(datei(obrien).contains("eigen")) << "Sean's file written for another patient";
  waehle("O_Brien, Sean");
  EXPECT_TRUE(notizen().contains("Sean knirscht")) << notizen().toStdString();
  waehle("O/Brien, Liam");
  EXPECT_TRUE(notizen().contains("Liam eigen")) << notizen().toStdString();
}

// A patient handed over by the practice program, with the names and dates of a file a
// renamed patient left behind, starts with notes of his own.
TEST_F(Notizdateien, AHandedOverPatientNeverGetsAFileLeftUnderHisNamesAndDates) {
  alteTabellen({{"1", "Paul", "Kurtz", "Kurtz1950030520100201.rtf"}});
  const QString alt = "Kurz1950030520100305.rtf";  // examined today, 5 March 2010
  const QByteArray pauls = "{\\rtf1\\ansi PAUL-GEHEIM\\par}";
  ASSERT_TRUE(schreibe_dateiinhalt(datenordner() + alt, pauls));
  oeffneTabellen();
  const QString pat = programmordner() + "/../pat.ini";
  ASSERT_TRUE(schreibe_dateiinhalt(pat, "[Patient]\r\nPATID=7\r\nLASTNAME=Kurz\r\n"
                                        "FIRSTNAME=Rita\r\nBIRTHDAY=05.03.1950\r\nSEX=W\r\n"));
  vdds_ini = cIniFile();
  setze_kommandozeile(QStringList{pat});
  QString uebergabe;
  pruefe_kommandozeile(uebergabe);
  setze_kommandozeile(std::nullopt);
  vdds_ini = cIniFile();
  ASSERT_EQ(uebergabe, "Kurz, Rita");
  f = zeigeFenster();
  fuelle_zeitpunktliste(f->lstzeitpunkt);
  fuelle_patientendaten();
  fuelle_befund();
  fuelle_patientenbox();
  ASSERT_EQ(f->txt_vorname->text(), "Rita");
  EXPECT_FALSE(notizen().contains("PAUL")) << "Rita is shown the old file";
  EXPECT_NE(twww11Von("2"), alt);
  notiere("Rita eigen");
  EXPECT_TRUE(datei(alt) == pauls) << "the old file changed";
  EXPECT_TRUE(datei(twww11Von("2")).contains("Rita eigen")) << twww11Von("2").toStdString();
}

}  // namespace
