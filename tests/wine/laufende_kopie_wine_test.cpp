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

class WineLaufendeKopie : public WinePraxis {
 protected:
  void TearDown() override {
    if (!programm.isEmpty()) beende(programm);
    WinePraxis::TearDown();
  }

  QString programm;
};

TEST_F(WineLaufendeKopie, TwoPatientsInARowReachTheOneRunningCopy) {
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

  Xvfb x;
  ASSERT_FALSE(x.display.isEmpty()) << "no Xvfb";
  const auto saetze = [&] {
    return saetze_auf_platte(datenordner() + QStringLiteral("person.fct"));
  };
  const auto warte_auf = [&](int n) {
    QElapsedTimer uhr;
    uhr.start();
    while (saetze() != n && uhr.elapsed() < 30000) QThread::msleep(50);
    return saetze();
  };
  const auto quittung = [](const QString& a) {
    QMap<QString, QString> werte;
    for (const QString& zeile : a.split(QLatin1Char('\n'))) {
      const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
      if (gleich > 0) werte[zeile.left(gleich)] = zeile.mid(gleich + 1).trimmed();
    }
    return werte.value(QStringLiteral("READY")) + QLatin1Char('/') +
           werte.value(QStringLiteral("ERRORLEVEL"));
  };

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

}  // namespace
