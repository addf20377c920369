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
#include "mainwindow/frmneuerPatient.h"
#include "platform/events.h"
#include "platform/richtextbox.h"
#include "printing/frmprtdlg.h"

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

}  // namespace
