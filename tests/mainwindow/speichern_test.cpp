// "&Speichern" and the "&Beenden" question through the real start-up on fresh tables: they say
// the data are stored only when the patient really reached the tables.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QAction>
#include <QTabBar>
#include <QTabWidget>
#include <cerrno>
#include <cstring>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/programmstart.h"
#include "fixtures/dateien.h"
#include "fixtures/start_harness.h"
#include "findings/patientendaten.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/richtextbox.h"
#include "support/frmError.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

using platform::MsgResult;

class Speichern : public StartHarness {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    // The shipped templates: one blank record set.
    for (const char* t : {"/person.fct", "/cmddat1.fct", "/cmddat2.fct"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(TRELVANO_PROGRAM_DIR) + t, programmordner() + t));
    ASSERT_TRUE(QDir(datenordner()).removeRecursively());  // the first start makes the folder
  }

  static void tippe(QLineEdit* box, const QString& text) {
    fokus(box);
    box->selectAll();
    if (text.isEmpty()) taste(Qt::Key_Backspace);
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
  }
  QByteArray tabellen() const {
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }
  QString person(const char* feld) const {
    const QJsonArray saetze = dbfread_saetze(datenordner() + "person.fct");
    if (saetze.isEmpty()) return QStringLiteral("<kein Satz>");
    return saetze[0].toObject().value(QString::fromLatin1(feld)).toString().trimmed();
  }
  // The box the entry showed: its text, after it checked the script.
  QString speichere(frmHaupt& f) {
    boxen.answer(MsgResult::OK);
    f.mnuspeichern->trigger();
    return boxen.requests().back().text;
  }
  QString beenden_frage(frmHaupt& f) {
    boxen.answer(MsgResult::Cancel);
    f.mnuFileExit->trigger();
    EXPECT_TRUE(f.isVisible());
    return boxen.requests().back().text;
  }
  // A click on tab i of the main window's tab control.
  static void reiter(frmHaupt& f, int i) {
    QTabBar* leiste = f.mstmenu->tabBar();
    klick(leiste, leiste->tabRect(i).center());
    warte();
  }
};

const QString kGespeichert = QStringLiteral("Die Patienten- und Befunddaten sind gespeichert!");
const QString kGesichert =
    QStringLiteral("Die Daten sind gesichert.\rWirklich das Programm beenden?");

TEST_F(Speichern, ClaimsStoredOnlyWhenSurnameAndFirstNameLetThePatientReachTheTables) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  const QByteArray frisch = tabellen();

  tippe(f.txt_nachname, "Berger");
  tippe(f.txt_strasse, "Lindenweg 7");
  EXPECT_EQ(speichere(f),
            "Die Patientendaten sind nicht gespeichert: Nachname und Vorname müssen eingetragen "
            "sein.");
  EXPECT_EQ(boxen.requests().back().icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(beenden_frage(f),
            "Die Patientendaten sind nicht gespeichert: Nachname und Vorname müssen eingetragen "
            "sein.\rWirklich das Programm beenden?");
  EXPECT_TRUE(tabellen() == frisch);
  EXPECT_EQ(person("NACHNAME"), "");
  EXPECT_EQ(person("STRASSE"), "");

  // With the first name the same entries store the patient and say so.
  tippe(f.txt_vorname, "Eva");
  EXPECT_EQ(speichere(f), "Die Patienten- und Befunddaten sind gespeichert!");
  EXPECT_EQ(person("NACHNAME"), "Berger");
  EXPECT_EQ(person("VORNAME"), "Eva");
  EXPECT_EQ(person("STRASSE"), "Lindenweg 7");
  EXPECT_EQ(beenden_frage(f), "Die Daten sind gesichert.\rWirklich das Programm beenden?");

  // A name emptied again is refused by the write-back: the stored patient stays, and the
  // entries say that the screen is not what is stored.
  const QByteArray gespeichert = tabellen();
  tippe(f.txt_vorname, "");
  tippe(f.txt_ort, "Kiel");
  EXPECT_TRUE(speichere(f).contains("nicht gespeichert"));
  EXPECT_EQ(f.txt_vorname->text(), "");
  EXPECT_TRUE(tabellen() == gespeichert);
}

// Nothing typed, nothing lost: a click through the empty first name of the templates' blank
// set is no unsaved entry.
TEST_F(Speichern, AClickThroughAnEmptyFieldOfTheBlankSetLosesNothing) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  const QByteArray frisch = tabellen();
  fokus(f.txt_vorname);
  reiter(f, 1);  // "Kurzbefund"
  reiter(f, 0);
  EXPECT_EQ(speichere(f), kGespeichert);
  EXPECT_EQ(beenden_frage(f), kGesichert);
  EXPECT_TRUE(tabellen() == frisch);
}

// After a deletion the window shows the freed set; leaving its surname loses nothing. A
// surname typed there with a blank first name still is an unsaved entry.
TEST_F(Speichern, TheFreedSetAfterADeletionLosesNothing) {
  Satz a = satz("1", "Albers", "Anna");
  Satz b = satz("2", "Berger", "Bert");
  for (Satz* s : {&a, &b}) s->befund = befund({});
  ASSERT_TRUE(QDir().mkpath(datenordner()));
  schreibeTabellen(datenordner(), {a, b}, {a, b}, {a, b});
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  ASSERT_EQ(f.txt_nachname->text().toStdString(), "Albers");

  ASSERT_NO_FATAL_FAILURE(loescheMitPasswort(&f));
  ASSERT_EQ(person("NACHNAME"), "Neuer_Patient");
  const QByteArray geloescht = tabellen();

  fokus(f.txt_nachname);
  reiter(f, 1);
  reiter(f, 0);
  EXPECT_EQ(speichere(f), kGespeichert);
  EXPECT_EQ(beenden_frage(f), kGesichert);
  EXPECT_TRUE(tabellen() == geloescht);

  tippe(f.txt_nachname, "Neumann");
  reiter(f, 1);
  EXPECT_EQ(speichere(f),
            "Die Patientendaten sind nicht gespeichert: Nachname und Vorname müssen eingetragen "
            "sein.");
  EXPECT_TRUE(tabellen() == geloescht);
}

// Notes a full disk refused: "Speichern" and the "Beenden" question say that they are not
// saved and name the notes file; the file keeps what was saved before and the box keeps what
// was typed. Once there is room again, the notes are saved.
TEST_F(Speichern, NotesAFullDiskRefusedAreNeverCalledSaved) {
  ASSERT_TRUE(QDir().mkpath(datenordner()));
  const QByteArray platte = QFile::encodeName(datenordner());
  if (::mount("tmpfs", platte.constData(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no tmpfs mount: " << std::strerror(errno);
  struct Aushaengen {
    QByteArray pfad;
    ~Aushaengen() { ::umount2(pfad.constData(), MNT_DETACH); }
  } aushaengen{platte};
  Satz s = satz("1", "Albers", "Anna");
  s.befund = befund({});
  schreibeTabellen(datenordner(), {s}, {s}, {s});
  const QString notizen =
      datenordner() + notizdateiname("Albers", "05", "03", "1960", "01", "02", "2010");

  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  auto notizen_zeigen = [&] {
    fokus(f.mstmenu->tabBar());
    f.mstmenu->setCurrentIndex(2);  // "Notizen": the caret below the date header
    warte();
  };
  auto tippe = [](const QString& text) {
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
  };
  notizen_zeigen();
  tippe("Erste Notiz");
  reiter(f, 0);
  const QByteArray gespeichert = dateiinhalt(notizen);
  ASSERT_TRUE(gespeichert.contains("Erste Notiz")) << gespeichert.constData();

  // The disk fills up while the notes are being typed.
  notizen_zeigen();
  {
    QFile fueller(datenordner() + "fueller");
    ASSERT_TRUE(fueller.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'x');
    while (fueller.write(block) == block.size()) {
    }
  }
  tippe(" Zweite Notiz");

  QStringList fehler;
  const auto ok = [&](QDialog& d) {
    auto* e = qobject_cast<frmError*>(&d);
    ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
    fehler << e->txtMsg->toPlainText();
    e->cmdOK->click();
  };
  const QString grund = "Die Notizen sind nicht gespeichert: Die Datei " + notizen +
                        " kann nicht geschrieben werden (der Datenträger ist voll).";
  dialoge.then(ok);
  EXPECT_EQ(speichere(f), grund);
  dialoge.then(ok);
  EXPECT_EQ(beenden_frage(f), grund + "\rWirklich das Programm beenden?");
  EXPECT_EQ(fehler.size(), 2) << "the error itself is reported as before";
  EXPECT_TRUE(dateiinhalt(notizen) == gespeichert);
  EXPECT_TRUE(f.txtnotizen->text().contains("Zweite Notiz") &&
              f.txtnotizen->text().contains("Erste Notiz"))
      << f.txtnotizen->text().toStdString();

  ASSERT_TRUE(QFile::remove(datenordner() + "fueller"));
  EXPECT_EQ(speichere(f), kGespeichert);
  EXPECT_TRUE(dateiinhalt(notizen).contains("Zweite Notiz"));
  EXPECT_EQ(beenden_frage(f), kGesichert);
}

}  // namespace
