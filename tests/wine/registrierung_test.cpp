// Registration through the menu's function from program folders a Windows program cannot name,
// and from a second installation, each followed by the practice program's hand-over under Wine:
// the patient reaches the copy that the registration file names.
#include <QJsonArray>
#include <QJsonObject>

#include "platform/app.h"
#include "platform/windows_folder.h"
#include "vdds/vdds_registrierung.h"
#include "wine/wine_praxis.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

class WineRegistrierung : public WinePraxis {
 protected:
  // The build's program folder copied to ordner; its tables one patient each in the data
  // folder beside it.
  void installiere(const QString& ordner) {
    ASSERT_TRUE(QDir().mkpath(ordner));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                                {QStringLiteral("-a"), QStringLiteral(TRELVANO_PROGRAM_DIR "/."),
                                 ordner}),
              0);
    ASSERT_TRUE(schreibe_dateiinhalt(ordner + QStringLiteral("/nowarning.txt"), ""));
    Satz albers = satz(QStringLiteral("1"), QStringLiteral("Albers"), QStringLiteral("Anna"));
    albers.patnr = QStringLiteral("100");
    const QString daten = QFileInfo(ordner).absolutePath() + QStringLiteral("/Morvask_Patientendaten/");
    ASSERT_TRUE(QDir().mkpath(daten));
    schreibeTabellen(daten, {albers}, {albers}, {albers});
    platform::setProgramFolder(ordner);
  }

  // The practice program's VDDS button for PATID patid; true when the acknowledgement came.
  // The copy that Wine started is ended once its record set is on disk and its start-up over.
  bool uebergib(const QString& display, const QString& daten, const QString& programm) {
    // A new patient file each time: an old READY=1 would end the wait at once.
    QFile::remove(prefix() + QStringLiteral("/drive_c/users/Public/pat.ini"));
    QString ausgabe;
    const QDateTime start = QDateTime::currentDateTime();
    const int rc = wine({QStringLiteral("uebergabe"), QStringLiteral("C:\\users\\Public\\pat.ini")},
                        &ausgabe, display);
    QElapsedTimer uhr;
    uhr.start();
    while (rc == 0 &&
           (saetze_auf_platte(daten + QStringLiteral("cmddat2.fct")) != 2 ||
            !hochgefahren_seit(start)) &&
           uhr.elapsed() < 30000)
      QThread::msleep(50);
    beende(programm);
    EXPECT_EQ(rc, 0) << ausgabe.toStdString();
    return rc == 0 && ausgabe.contains(QStringLiteral("READY=1"));
  }
};

TEST_F(WineRegistrierung, OnlyAStartablePathIsRegisteredAndTheLastCopyToRegisterGetsThePatient) {
  Xvfb x;
  ASSERT_FALSE(x.display.isEmpty()) << "no Xvfb";
  const QString mmi = prefix() + QStringLiteral("/drive_c/windows/VDDS_MMI.INI");

  // The first copy, registered as the menu entry does it.
  const QString erste = ordner(QStringLiteral("erste/trelvano"));
  ASSERT_NO_FATAL_FAILURE(installiere(erste));
  VddsEintrag e;
  ASSERT_TRUE(trage_in_vdds_ein(&e));
  ASSERT_EQ(e.art, VddsEintrag::Neu) << e.grund.toStdString();
  const QByteArray registriert = dateiinhalt(mmi);

  // Copies in folders that a Windows path cannot name register nothing.
  for (const QString& name : {QStringLiteral("\u0141\u00f3d\u017a"), QStringLiteral("Praxis\\Neu"),
                              QStringLiteral("Frage?")}) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_NO_FATAL_FAILURE(installiere(ordner(name + QStringLiteral("/trelvano"))));
    ASSERT_TRUE(trage_in_vdds_ein(&e));
    EXPECT_EQ(e.art, VddsEintrag::Unmoeglich);
    EXPECT_TRUE(e.grund.contains(name)) << e.grund.toStdString();
    EXPECT_EQ(dateiinhalt(mmi), registriert);
  }
  // The hand-over still reaches the first copy.
  const QString daten_erste = ordner(QStringLiteral("erste/Morvask_Patientendaten")) + "/";
  ASSERT_TRUE(uebergib(x.display, daten_erste,
                       QFileInfo(erste + QStringLiteral("/trelvano")).canonicalFilePath()));
  QJsonArray person = dbfread_saetze(daten_erste + QStringLiteral("person.fct"));
  ASSERT_EQ(person.size(), 2);
  EXPECT_EQ(person[1].toObject()[QStringLiteral("PATNR")].toString(), "4712");

  // A second installation on drive D: takes the entry over; nothing else in the file changes.
  ASSERT_TRUE(QDir().mkpath(ordner(QStringLiteral("platte_d"))));
  ASSERT_TRUE(QFile::link(ordner(QStringLiteral("platte_d")), prefix() + QStringLiteral("/dosdevices/d:")));
  const QString zweite = ordner(QStringLiteral("platte_d/Praxis/trelvano"));
  ASSERT_NO_FATAL_FAILURE(installiere(zweite));
  ASSERT_TRUE(trage_in_vdds_ein(&e));
  EXPECT_EQ(e.art, VddsEintrag::Umgeschrieben);
  QByteArray erwartet = registriert;
  erwartet.replace(platform::toCp1252(e.bisher), "D:\\Praxis\\trelvano\\trelvano");
  EXPECT_EQ(dateiinhalt(mmi), erwartet);
  EXPECT_NE(erwartet, registriert);

  const QString daten_zweite = ordner(QStringLiteral("platte_d/Praxis/Morvask_Patientendaten")) + "/";
  const QByteArray erste_tabellen = dateiinhalt(daten_erste + QStringLiteral("person.fct"));
  ASSERT_TRUE(uebergib(x.display, daten_zweite,
                       QFileInfo(zweite + QStringLiteral("/trelvano")).canonicalFilePath()));
  person = dbfread_saetze(daten_zweite + QStringLiteral("person.fct"));
  ASSERT_EQ(person.size(), 2) << dbfread_saetze(daten_erste + QStringLiteral("person.fct")).size();
  EXPECT_EQ(person[1].toObject()[QStringLiteral("PATNR")].toString(), "4712");
  EXPECT_EQ(dateiinhalt(daten_erste + QStringLiteral("person.fct")), erste_tabellen);
  platform::setProgramFolder(programmordner());
}

}  // namespace
