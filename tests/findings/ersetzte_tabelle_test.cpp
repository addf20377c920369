// A table file replaced under the running window (a restore from a backup, a folder-sync
// tool, a folder in its place): no edit goes into the old file; the window reads the table now
// at the path and says so once, or names the file that is no longer a table.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "app/programmstart.h"
#include "fixtures/dateien.h"
#include "fixtures/start_harness.h"
#include "mainwindow/form/frmHaupt.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

using platform::MsgResult;

class ErsetzteTabelle : public StartHarness {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    boxen.allowAny();
    schreibeTabellen(programmordner() + "/", {}, {}, {});  // templates
    schreibeTabellen(datenordner(), {patient("Köln")}, {patient("Köln")}, {patient("Köln")});
    ASSERT_TRUE(Main(0));
    ASSERT_EQ(fhauptform->txt_ort->text(), "Köln");
    warte();
  }

  static Satz patient(const char* ort) {
    Satz s = satz("1", "Albers", "Anna");
    s.strasse = "Alte Str. 1";
    s.ort = QString::fromUtf8(ort);
    return s;
  }
  QString pfad(const char* name) const { return datenordner() + name; }
  static bool umbenennen(const QString& von, const QString& nach) {
    return ::rename(QFile::encodeName(von).constData(), QFile::encodeName(nach).constData()) == 0;
  }
  // Types into the street box and leaves it with Tab, as a user does.
  static void strasse(const QString& text) {
    tippe_strasse(text);
    verlasse_feld();
  }
  static void tippe_strasse(const QString& text) {
    frmHaupt& f = *fhauptform;
    fokus(f.txt_strasse);
    f.txt_strasse->selectAll();
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
  }
  static void verlasse_feld() {
    taste(Qt::Key_Tab);
    warte();
  }
  QString person(const char* feld) const {
    const QJsonArray saetze = dbfread_saetze(pfad("person.fct"));
    if (saetze.isEmpty()) return QStringLiteral("<kein Satz>");
    return saetze[0].toObject().value(QString::fromLatin1(feld)).toString().trimmed();
  }
  long boxen_mit(const QString& teil) const {
    return std::count_if(boxen.requests().begin(), boxen.requests().end(),
                         [&](const platform::MsgRequest& r) { return r.text.contains(teil); });
  }
};

TEST_F(ErsetzteTabelle, ReplacedByRenameIsReadAgainAndTheEditMadeAgainGoesIntoTheNewFile) {
  // What a restore does: a copy (here with another town) renamed over the table. A second
  // name keeps the old file to look at.
  ASSERT_EQ(::link(QFile::encodeName(pfad("person.fct")).constData(),
                   QFile::encodeName(pfad("alt.fct")).constData()),
            0);
  const QByteArray alt = bytes("alt.fct");
  const QString kopie = datenordner() + "kopie/";
  ASSERT_TRUE(QDir().mkpath(kopie));
  schreibeTabellen(kopie, {patient("Bonn")}, {patient("Bonn")}, {patient("Bonn")});
  ASSERT_TRUE(umbenennen(kopie + "person.fct", pfad("person.fct")));

  strasse("Neue Str. 2");
  const QString meldung = QStringLiteral(
      "Die Datei %1 wurde außerhalb des Programms geändert, die Daten wurden neu eingelesen. "
      "Bitte geben Sie Ihre letzte Änderung noch einmal ein.")
                              .arg(pfad("person.fct"));
  EXPECT_EQ(boxen_mit(meldung), 1);
  EXPECT_TRUE(bytes("alt.fct") == alt);
  EXPECT_EQ(person("STRASSE"), "Alte Str. 1");
  EXPECT_EQ(fhauptform->txt_ort->text(), "Bonn");
  EXPECT_EQ(fhauptform->txt_strasse->text(), "Alte Str. 1");

  // Made again, the edit is in the new file; nothing more is said.
  strasse("Neue Str. 2");
  EXPECT_EQ(person("STRASSE"), "Neue Str. 2");
  EXPECT_EQ(person("ORT"), "Bonn");
  EXPECT_TRUE(bytes("alt.fct") == alt);
  EXPECT_EQ(boxen_mit(meldung), 1);
  EXPECT_EQ(boxen.requests().size(), 1u);
}

// What stands at the table's path after the table was moved aside, and what the message says.
struct KeineTabelle {
  const char* name;
  bool ordner;    // a folder; else a file too short for a table header
  const char* text;  // %1: the path
};
void PrintTo(const KeineTabelle& k, std::ostream* os) { *os << k.name; }

class KeineTabelleMehr : public ErsetzteTabelle,
                         public ::testing::WithParamInterface<KeineTabelle> {};

TEST_P(KeineTabelleMehr, IsNamedOncePerEditAndTheMovedFileStaysUntouched) {
  const KeineTabelle fall = GetParam();
  const QByteArray vorher = bytes("person.fct");
  ASSERT_TRUE(umbenennen(pfad("person.fct"), pfad("person.fct.moved")));
  if (fall.ordner)
    ASSERT_TRUE(QDir().mkdir(pfad("person.fct")));
  else
    ASSERT_TRUE(schreibe_dateiinhalt(pfad("person.fct"), "kaputt"));

  const QString fehler = QString::fromUtf8(fall.text).arg(pfad("person.fct"));
  // Each refused edit is said once, whatever the number of fields it writes.
  for (int mal = 1; mal <= 2; ++mal) {
    tippe_strasse(QStringLiteral("Neue Str. %1").arg(mal));
    const long vorher_gesagt = boxen_mit(fehler);
    verlasse_feld();
    EXPECT_EQ(boxen_mit(fehler), vorher_gesagt + 1);
    EXPECT_EQ(boxen.requests().back().icon, platform::MsgIcon::Critical);
    EXPECT_TRUE(bytes("person.fct.moved") == vorher);
  }
  boxen.answer(MsgResult::OK);
  fhauptform->mnuspeichern->trigger();
  EXPECT_TRUE(boxen.requests().back().text.startsWith(
      "Die Patienten- und Befunddaten sind nicht gespeichert.\r" + fehler))
      << boxen.requests().back().text.toStdString();
  EXPECT_TRUE(bytes("person.fct.moved") == vorher);

  // The file put back: the next edit is stored in it.
  if (fall.ordner) {
    ASSERT_TRUE(QDir().rmdir(pfad("person.fct")));
  }
  ASSERT_TRUE(umbenennen(pfad("person.fct.moved"), pfad("person.fct")));
  warte();
  strasse("Neue Str. 3");
  EXPECT_EQ(person("STRASSE"), "Neue Str. 3");
}

INSTANTIATE_TEST_SUITE_P(
    Pfad, KeineTabelleMehr,
    ::testing::Values(
        KeineTabelle{"Ordner", true, "An der Stelle der Tabellendatei %1 steht jetzt ein Ordner."},
        KeineTabelle{"Beschaedigt", false,
                     "Die Tabellendatei %1 ist beschädigt: der Dateikopf ist unvollständig."}),
    [](const ::testing::TestParamInfo<KeineTabelle>& i) { return std::string(i.param.name); });

}  // namespace
