// A practice program under Wine presses its VDDS button for one patient after another while
// the program stays open: the first press starts the program, the second one's start hands its
// patient over to the running copy and ends.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "fixtures/dateien.h"
#include "vdds/vdds_registrierung.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

#include "wine/wine_praxis.h"

namespace {

// What praxis.exe printed, key by key.
QMap<QString, QString> werte_von(const QString& ausgabe) {
  QMap<QString, QString> werte;
  for (const QString& zeile : ausgabe.split(QLatin1Char('\n'))) {
    const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
    if (gleich > 0) werte[zeile.left(gleich)] = zeile.mid(gleich + 1).trimmed();
  }
  return werte;
}

// The acknowledgement praxis.exe read with Wine's functions: "READY/ERRORLEVEL".
QString quittung(const QString& ausgabe) {
  const QMap<QString, QString> werte = werte_von(ausgabe);
  return werte.value(QStringLiteral("READY")) + QLatin1Char('/') +
         werte.value(QStringLiteral("ERRORLEVEL"));
}

class WineLaufendeKopie : public WinePraxis {
 protected:
  void TearDown() override {
    if (!programm.isEmpty()) beende(programm);
    WinePraxis::TearDown();
  }

  // The program as installed, one patient in its tables, registered for the practice program.
  void richte_ein() {
    QString ausgabe;
    ASSERT_EQ(wine({QStringLiteral("einrichten")}, &ausgabe), 0) << ausgabe.toStdString();
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                                {QStringLiteral("-a"), QStringLiteral(TRELVANO_PROGRAM_DIR "/."),
                                 programmordner()}),
              0);
    ASSERT_TRUE(schreibe_dateiinhalt(programmordner() + QStringLiteral("/nowarning.txt"), ""));
    Satz albers = satz(QStringLiteral("1"), QStringLiteral("Albers"), QStringLiteral("Anna"));
    albers.patnr = QStringLiteral("100");
    schreibeTabellen({albers});
    programm = QFileInfo(programmordner() + QStringLiteral("/trelvano")).canonicalFilePath();
    ASSERT_FALSE(programm.isEmpty());
    ASSERT_TRUE(trage_in_vdds_ein());
  }

  int saetze() const { return saetze_auf_platte(datenordner() + QStringLiteral("person.fct")); }
  // The record count once it is n, or what it is after 30 seconds.
  int warte_auf(int n) const {
    QElapsedTimer uhr;
    uhr.start();
    while (saetze() != n && uhr.elapsed() < 30000) QThread::msleep(50);
    return saetze();
  }

  QString programm;
};

TEST_F(WineLaufendeKopie, TwoPatientsInARowReachTheOneRunningCopy) {
  ASSERT_NO_FATAL_FAILURE(richte_ein());
  QString ausgabe;
  Xvfb x;
  ASSERT_FALSE(x.display.isEmpty()) << "no Xvfb";

  // The first press starts the program, which stays open.
  ASSERT_EQ(wine({QStringLiteral("uebergabe"), QStringLiteral("C:\\users\\Public\\pat1.ini"),
                  QStringLiteral("4712"), QStringLiteral("Erster"), QStringLiteral("Emil")},
                 &ausgabe, x.display),
            0)
      << ausgabe.toStdString();
  EXPECT_EQ(quittung(ausgabe), "1/0");
  EXPECT_EQ(warte_auf(2), 2);
  const QList<qint64> erste = prozesse_von(programm);
  ASSERT_EQ(erste.size(), 1);

  // The second press: its start hands the patient over and ends; the running copy stores it
  // and acknowledges.
  ASSERT_EQ(wine({QStringLiteral("uebergabe"), QStringLiteral("C:\\users\\Public\\pat2.ini"),
                  QStringLiteral("4713"), QStringLiteral("Zweiter"), QStringLiteral("Zora")},
                 &ausgabe, x.display),
            0)
      << ausgabe.toStdString();
  EXPECT_EQ(quittung(ausgabe), "1/0");
  EXPECT_EQ(warte_auf(3), 3);
  QElapsedTimer uhr;
  uhr.start();
  while (prozesse_von(programm) != erste && uhr.elapsed() < 10000) QThread::msleep(50);
  EXPECT_EQ(prozesse_von(programm), erste) << "the later start ended, the first one runs on";

  // The first patient once more: found, nothing stored.
  ASSERT_EQ(wine({QStringLiteral("uebergabe"), QStringLiteral("C:\\users\\Public\\pat3.ini"),
                  QStringLiteral("4712"), QStringLiteral("Erster"), QStringLiteral("Emil")},
                 &ausgabe, x.display),
            0)
      << ausgabe.toStdString();
  EXPECT_EQ(quittung(ausgabe), "1/0");
  QThread::msleep(300);

  const QJsonArray person = dbfread_saetze(datenordner() + QStringLiteral("person.fct"));
  ASSERT_EQ(person.size(), 3);
  EXPECT_EQ(person[1].toObject()[QStringLiteral("PATNR")].toString(), "4712");
  EXPECT_EQ(person[1].toObject()[QStringLiteral("NACHNAME")].toString(), "Erster");
  EXPECT_EQ(person[2].toObject()[QStringLiteral("PATNR")].toString(), "4713");
  EXPECT_EQ(person[2].toObject()[QStringLiteral("NACHNAME")].toString(), "Zweiter");
  for (const char* tabelle : {"cmddat1.fct", "cmddat2.fct"})
    EXPECT_EQ(dbfread_saetze(datenordner() + QString::fromLatin1(tabelle)).size(), 3) << tabelle;
  EXPECT_EQ(prozesse_von(programm), erste);
}

// The practice program names the patient file as Windows hands it out: by the 8.3 path of
// GetShortPathNameA ("NEUE~ZCI" for "Neuer Ordner"), or unquoted with its blank, so that the
// arguments arrive split. Each way once with the program closed and once while it runs.
TEST_F(WineLaufendeKopie, ShortPathsAndUnquotedPathsWithABlankReachTheProgram) {
  ASSERT_NO_FATAL_FAILURE(richte_ein());
  ASSERT_TRUE(QDir().mkpath(prefix() + QStringLiteral("/drive_c/users/Public/Neuer Ordner")));
  Xvfb x;
  ASSERT_FALSE(x.display.isEmpty()) << "no Xvfb";
  struct Fall {
    const char* was;
    QString datei;
    bool kurz;
    bool laeuft;  // the program runs already
  };
  const Fall faelle[] = {
      {"short path, program closed", QStringLiteral("pb.ini"), true, false},
      {"unquoted path with a blank, program running", QStringLiteral("pb3.ini"), false, true},
      {"unquoted path with a blank, program closed", QStringLiteral("pb4.ini"), false, false},
      {"short path, program running", QStringLiteral("pb5.ini"), true, true},
  };
  int patid = 8300;
  QList<qint64> laufend;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    if (!f.laeuft) {
      beende(programm);
      ASSERT_TRUE(prozesse_von(programm).isEmpty());
    } else {
      ASSERT_EQ(prozesse_von(programm).size(), 1);
      laufend = prozesse_von(programm);
    }
    const int vorher = saetze();
    QStringList argumente{QStringLiteral("uebergabe"),
                          QStringLiteral("C:\\users\\Public\\Neuer Ordner\\") + f.datei,
                          QString::number(++patid), QStringLiteral("Kurz"),
                          QStringLiteral("Karl")};
    if (f.kurz) argumente << QStringLiteral("kurz");
    QString ausgabe;
    ASSERT_EQ(wine(argumente, &ausgabe, x.display), 0) << ausgabe.toStdString();
    const QString pfad = werte_von(ausgabe).value(QStringLiteral("PFAD"));
    EXPECT_EQ(pfad.contains(QLatin1Char('~')), f.kurz) << pfad.toStdString();
    EXPECT_EQ(pfad.contains(QLatin1Char(' ')), !f.kurz) << pfad.toStdString();
    EXPECT_EQ(quittung(ausgabe), "1/0") << ausgabe.toStdString();
    EXPECT_EQ(warte_auf(vorher + 1), vorher + 1);
    const QJsonArray person = dbfread_saetze(datenordner() + QStringLiteral("person.fct"));
    ASSERT_FALSE(person.isEmpty());
    EXPECT_EQ(person.last().toObject()[QStringLiteral("PATNR")].toString(),
              QString::number(patid));
    // One copy: the one that ran already, or the one this start made.
    QElapsedTimer uhr;
    uhr.start();
    while (prozesse_von(programm).size() != 1 && uhr.elapsed() < 10000) QThread::msleep(50);
    EXPECT_EQ(prozesse_von(programm).size(), 1);
    if (f.laeuft) {
      EXPECT_EQ(prozesse_von(programm), laufend);
    }
  }
  for (const char* tabelle : {"cmddat1.fct", "cmddat2.fct"})
    EXPECT_EQ(dbfread_saetze(datenordner() + QString::fromLatin1(tabelle)).size(), 5) << tabelle;
}

// A UTF-16LE patient file with an odd number of bytes, as Wine reads it without complaint: the
// patient is taken over and the practice program, reading with Wine's functions, gets READY.
TEST_F(WineLaufendeKopie, AUtf16FileWithAnOddNumberOfBytesIsAcknowledged) {
  ASSERT_NO_FATAL_FAILURE(richte_ein());
  const QString datei = prefix() + QStringLiteral("/drive_c/users/Public/ungerade.ini");
  const QByteArray inhalt =
      utf16le(QStringLiteral("[Patient]\r\nPATID=8095\r\nLASTNAME=Ungerade\r\n"
                             "FIRSTNAME=Uta\r\nSEX=W\r\n")) +
      '\n';
  ASSERT_EQ(inhalt.size() % 2, 1);
  ASSERT_TRUE(schreibe_dateiinhalt(datei, inhalt));
  Xvfb x;
  ASSERT_FALSE(x.display.isEmpty()) << "no Xvfb";
  QString ausgabe;
  ASSERT_EQ(wine({QStringLiteral("starte"), QStringLiteral("C:\\users\\Public\\ungerade.ini")},
                 &ausgabe, x.display),
            0)
      << ausgabe.toStdString();
  EXPECT_EQ(quittung(ausgabe), "1/0");
  EXPECT_EQ(warte_auf(2), 2);
  const QJsonArray person = dbfread_saetze(datenordner() + QStringLiteral("person.fct"));
  ASSERT_EQ(person.size(), 2);
  EXPECT_EQ(person[1].toObject()[QStringLiteral("PATNR")].toString(), "8095");
  EXPECT_EQ(person[1].toObject()[QStringLiteral("NACHNAME")].toString(), "Ungerade");
  // Still UTF-16 throughout, the acknowledgement in the patient's section.
  const QByteArray danach = dateiinhalt(datei);
  EXPECT_EQ(danach.size() % 2, 0);
  EXPECT_TRUE(danach.startsWith(inhalt.left(inhalt.size() - 1)));
  EXPECT_TRUE(danach.contains(utf16le(QStringLiteral("READY=1\r\n")).mid(2)));
}

}  // namespace
