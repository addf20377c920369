// The VDDS interface against Wine itself: a practice program built for Windows (praxis.cpp)
// runs under Wine in a throwaway prefix, finds this program in VDDS_MMI.INI with Wine's profile
// functions and hands a patient over to the real executable; and Wine's profile functions read
// the same INI files as our class.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/stat.h>

#include "fixtures/dateien.h"
#include "fixtures/gui_harness.h"
#include "platform/app.h"
#include "platform/cp1252.h"
#include "platform/settings.h"
#include "platform/windows_folder.h"
#include "support/cIniFile.h"
#include "vdds/vdds_ini.h"
#include "vdds/vdds_registrierung.h"

// Readable failures.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

#include "wine/wine_praxis.h"

namespace {

TEST_F(WinePraxis, APracticeProgramUnderWineHandsAPatientOverToTheRealProgram) {
  // The program as installed: the build's program folder, one patient in the tables.
  ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), QStringLiteral(TRELVANO_PROGRAM_DIR "/."),
                               programmordner()}),
            0);
  // The codec notice, dismissed for good at an earlier start, would hold the start-up.
  ASSERT_TRUE(schreibe_dateiinhalt(programmordner() + QStringLiteral("/nowarning.txt"), ""));
  Satz albers;
  albers.datnummer = QStringLiteral("1");
  albers.nachname = QStringLiteral("Albers");
  albers.vorname = QStringLiteral("Anna");
  albers.patnr = QStringLiteral("100");
  schreibeTabellen({albers});
  const QString programm = QFileInfo(programmordner() + QStringLiteral("/trelvano"))
                               .canonicalFilePath();
  ASSERT_FALSE(programm.isEmpty());

  // Registered once, as the menu entry does it.
  ASSERT_TRUE(trage_in_vdds_ein());
  const QString mmi = prefix() + QStringLiteral("/drive_c/windows/VDDS_MMI.INI");
  QMap<QString, QString> unsere;
  vdds_ini.setPath(mmi);
  vdds_ini.setSection(QStringLiteral("BVS"));
  QStringList schluessel;
  int32_t n = 0;
  vdds_ini.EnumerateCurrentSection(schluessel, n);
  for (const QString& k : std::as_const(schluessel)) {
    vdds_ini.setKey(k);
    if (vdds_ini.Value() == QLatin1String("Morv_Trelvano")) unsere[QStringLiteral("BVS")] = k;
  }
  vdds_ini.setSection(QStringLiteral("Morv_Trelvano"));
  vdds_ini.setDefault(QStringLiteral("<fehlt>"));
  for (const char* k : {"NAME", "PATDATIMPORT", "PVSLIMIT", "PATDATIMPORT_OS", "VERSION"}) {
    vdds_ini.setKey(QString::fromLatin1(k));
    unsere[QString::fromLatin1(k)] = vdds_ini.Value();
  }
  EXPECT_EQ(unsere[QStringLiteral("BVS")], "NAME2");
  EXPECT_EQ(unsere[QStringLiteral("PATDATIMPORT")],
            QStringLiteral("Z:") + QString(programm).replace(QLatin1Char('/'), QLatin1Char('\\')));

  // The practice program's VDDS button.
  Xvfb x;
  ASSERT_FALSE(x.display.isEmpty()) << "no Xvfb";
  const QString tag_vorher = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
  QString ausgabe;
  const QDateTime start = QDateTime::currentDateTime();
  const int rc = wine({QStringLiteral("uebergabe"), QStringLiteral("C:\\users\\Public\\pat.ini")},
                      &ausgabe, x.display);

  // The record set is complete on disk and the start-up over before the program is ended.
  QElapsedTimer uhr;
  uhr.start();
  const auto saetze = [&] {
    return QList<int>{saetze_auf_platte(datenordner() + QStringLiteral("person.fct")),
                      saetze_auf_platte(datenordner() + QStringLiteral("cmddat1.fct")),
                      saetze_auf_platte(datenordner() + QStringLiteral("cmddat2.fct"))};
  };
  while (rc == 0 && (saetze() != QList<int>{2, 2, 2} || !hochgefahren_seit(start)) &&
         uhr.elapsed() < 30000)
    QThread::msleep(50);
  beende(programm);
  ASSERT_EQ(rc, 0) << ausgabe.toStdString();

  // What Wine's functions read of the registration is what our class wrote.
  QMap<QString, QString> wines;
  for (const QString& zeile : ausgabe.split(QLatin1Char('\n'))) {
    const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
    if (gleich > 0) wines[zeile.left(gleich)] = zeile.mid(gleich + 1).trimmed();
  }
  for (auto it = unsere.cbegin(); it != unsere.cend(); ++it)
    EXPECT_EQ(wines.value(it.key()), it.value()) << it.key().toStdString();
  EXPECT_EQ(wines.value(QStringLiteral("SECTIONS")), "|BVS|ABC_Roentgen|Morv_Trelvano|");
  EXPECT_EQ(wines.value(QStringLiteral("READY")), "1");
  EXPECT_EQ(wines.value(QStringLiteral("ERRORLEVEL")), "0");

  // Exactly one new record set, holding the handed-over patient.
  const QJsonArray person = dbfread_saetze(datenordner() + QStringLiteral("person.fct"));
  ASSERT_EQ(person.size(), 2);
  const QJsonObject neu = person[1].toObject();
  const QString tag_nachher = QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
  EXPECT_EQ(neu[QStringLiteral("DATNUMMER")].toString(), "2");
  EXPECT_EQ(neu[QStringLiteral("PATNR")].toString(), "4712");
  EXPECT_EQ(neu[QStringLiteral("NACHNAME")].toString(), QStringLiteral("Müller-Lüdenscheidt"));
  EXPECT_EQ(neu[QStringLiteral("VORNAME")].toString(), QStringLiteral("Jürgen"));
  EXPECT_EQ(neu[QStringLiteral("GEEHRTER")].toString(), "Dr.");
  EXPECT_EQ(neu[QStringLiteral("ANREDE")].toString(), "Herr");
  EXPECT_EQ(neu[QStringLiteral("GEBDATUM")].toString(), "17031959");
  EXPECT_EQ(neu[QStringLiteral("STRASSE")].toString(), QStringLiteral("Hauptstraße 5"));
  EXPECT_EQ(neu[QStringLiteral("PLZ")].toString(), "50667");
  EXPECT_EQ(neu[QStringLiteral("ORT")].toString(), QStringLiteral("Köln"));
  const QString untdatum = neu[QStringLiteral("UNTDATUM")].toString();
  EXPECT_TRUE(untdatum == tag_vorher || untdatum == tag_nachher) << untdatum.toStdString();
  EXPECT_EQ(person[0].toObject()[QStringLiteral("NACHNAME")].toString(), "Albers");
  for (const char* tabelle : {"cmddat1.fct", "cmddat2.fct"}) {
    const QJsonArray t = dbfread_saetze(datenordner() + QString::fromLatin1(tabelle));
    ASSERT_EQ(t.size(), 2) << tabelle;
    EXPECT_EQ(t[1].toObject()[QStringLiteral("DATNUMMER")].toString(), "2") << tabelle;
  }
}

// One question to a profile file, asked through our class and through Wine's functions.
struct Frage {
  QString art;  // "get", "keys" or "sections"
  QString abschnitt, schluessel;
  QString text() const {
    return art + QLatin1Char('|') + abschnitt + QLatin1Char('|') + schluessel;
  }
};

QString unsere_antwort(const QString& datei, const Frage& f) {
  cIniFile ini;
  ini.setPath(datei);
  ini.setDefault(QStringLiteral("<fehlt>"));
  QStringList namen;
  int32_t n = 0;
  if (f.art == QLatin1String("sections")) {
    ini.EnumerateAllSections(namen, n);
    return namen.join(QLatin1Char('|'));
  }
  ini.setSection(f.abschnitt);
  if (f.art == QLatin1String("keys")) {
    ini.EnumerateCurrentSection(namen, n);
    return namen.join(QLatin1Char('|'));
  }
  ini.setKey(f.schluessel);
  return ini.Value();
}

// Every section, key list and value of the file as our class sees it, and the extra questions.
std::vector<Frage> fragen_an(const QString& datei, const std::vector<Frage>& dazu) {
  std::vector<Frage> fragen{{QStringLiteral("sections"), {}, {}}};
  cIniFile ini;
  ini.setPath(datei);
  QStringList abschnitte, schluessel;
  int32_t n = 0;
  ini.EnumerateAllSections(abschnitte, n);
  for (const QString& a : std::as_const(abschnitte)) {
    fragen.push_back({QStringLiteral("keys"), a, {}});
    ini.setSection(a);
    ini.EnumerateCurrentSection(schluessel, n);
    for (const QString& k : std::as_const(schluessel))
      fragen.push_back({QStringLiteral("get"), a, k});
  }
  fragen.insert(fragen.end(), dazu.begin(), dazu.end());
  return fragen;
}

// A write, done once by our class and once by Wine's function: a null value deletes the key.
struct Schreiben {
  QString abschnitt, schluessel, wert;
};

TEST_F(WinePraxis, WinesProfileFunctionsReadAndWriteOurIniFilesAlike) {
  const Frage fehlt{QStringLiteral("get"), QStringLiteral("Fehlt"), QStringLiteral("X")};
  const auto get = [](const char* abschnitt, const char* schluessel) {
    return Frage{QStringLiteral("get"), QString::fromLatin1(abschnitt),
                 QString::fromLatin1(schluessel)};
  };
  const QString wert1 = QStringLiteral(" Zahnarztpraxis Müller & Weiß = \"Köln\" € ");
  const QString wert2 = QStringLiteral("'x'");
  struct Fall {
    const char* was;
    QByteArray inhalt;
    std::vector<Frage> dazu;
    std::vector<Schreiben> schreiben;
  };
  const std::vector<Fall> faelle = {
      {"CR LF, blanks and tabs around \"=\", quotes, an empty value",
       "[Praxis]\r\nName = Zahnarztpraxis\r\n\tPLZ\t=\t50667\t\r\nLeer=\r\n"
       "Zitat=\"  mit Blanks  \"\r\nHochkomma='x'\r\nHalb=\"x\r\n",
       {get("praxis", "NAME  "), get("Praxis", "Fehlt"), fehlt},
       {{"Praxis", "Name", wert1}, {"Praxis", "Neu", wert2}, {"Neuer Abschnitt", "K", "v"}}},
      {"LF only, no line end after the last line",
       "[A]\nK1=1\nK2 = zwei\n\n[B]\nK3=drei",
       {fehlt},
       {{"B", "K3", wert1}, {"B", "Neu", wert2}, {"A", "K1", ""}}},
      {"duplicate sections and keys: the first one counts",
       "[BVS]\r\nNAME1=Erster\r\nname1=Zweiter\r\n\r\n[bvs]\r\nNAME1=Dritter\r\n"
       "NAME2=Vierter\r\n[Andere]\r\nX=1\r\n",
       {get("BVS", "NAME2"), get("bvs", "name1")},
       {{"bvs", "NAME1", wert1},
        {"BVS", "NAME2", wert2},
        {"Andere", "X", QString()},
        {"BVS", "Name1", QString()}}},
      {"comments, lines without \"=\", lines before the first section",
       "; Registrierung\r\nvor=dem Abschnitt\r\n[A]\r\n;B=kommentiert\r\nB=echt\r\n"
       "  ; eingerueckt=x\r\nohne Gleichheitszeichen\r\nC=wert ; kein Kommentar\r\n",
       {get("", "vor"), get("A", "ohne Gleichheitszeichen")},
       {{"A", "B", wert1}, {"A", "Neu", wert2}}},
      {"Windows-1252 in names and values, a value longer than 254 characters",
       "[Gr\xFC\xDF" "e]\r\nS\xFC\xDF=\x80 \xE4\xF6\xFC \xC4\xD6\xDC \xDF\r\nLang=" +
           QByteArray(300, 'x') + "\r\n[ Blanks ]\r\nK=1\r\n[x]]\r\nK=2\r\n",
       {get("GR\xDC\xDF" "E", "s\xFC\xDF"), get("Blanks", "K")},
       {{QStringLiteral("Grüße"), QStringLiteral("Süß"), wert1},
        {QStringLiteral("Grüße"), "Lang", QString(300, QLatin1Char('y'))}}},
      // Patient files as practice programs write them.
      {"CR line ends, no line end after the last line",
       "[Patient]\rPATID=8003\rLASTNAME=Cronly\r\r[Praxis]\rX=1",
       {},
       {{"Patient", "READY", "1"}, {"Patient", "PATID", wert1}, {"Neu", "K", "v"}}},
      {"CR CR LF and LF CR line ends, a lone CR inside a line",
       "[Patient]\r\r\nPATID=8020\r\r\nLASTNAME=Doppel\rcr\r\r\n[Lfcr]\n\rA=1\n\rB=2\n\r",
       {},
       {{"Patient", "READY", "1"}, {"Lfcr", "A", wert1}, {"Lfcr", "C", "3"}}},
      {"UTF-8 with its byte-order mark",
       "\xEF\xBB\xBF[Patient]\r\nPATID=8040\r\nLASTNAME=M\xC3\xBCller\r\n"
       "CITY=\xC5\x81\xC3\xB3" "d\xC5\xBA \xC5\x9E\xC4\xB1k \xC4\x90ur\xC4\x91" "a\r\n"
       "S\xC3\xBC\xC3\x9F=\xE2\x82\xAC\r\n",
       {},
       {{"Patient", "READY", "1"}, {"Patient", "LASTNAME", wert1}}},
      {"UTF-16LE with its byte-order mark",
       QByteArray("\xFF\xFE[\0P\0a\0t\0i\0e\0n\0t\0]\0\r\0\n\0P\0A\0T\0I\0D\0=\0" "8\0"
                  "0\0" "5\0" "0\0\r\0\n\0N\0=\0\xFC\0\x41\x01\xAC\x20\r\0\n\0", 62),
       {},
       {{"Patient", "READY", "1"}, {"Patient", "N", wert1}}},
      // Half a character at the end: Wine reads the file all the same.
      {"UTF-16LE with an odd number of bytes",
       utf16le(QStringLiteral("[Patient]\r\nPATID=8095\r\nLASTNAME=M\u00fcller\r\n")) + '\n',
       {},
       {{"Patient", "ERRORLEVEL", "0"}, {"Patient", "READY", "1"}}},
      {"NUL inside a value and a name, control characters, undefined Windows-1252 bytes",
       QByteArray("[Patient]\r\nPATID=12\0 34\r\nK\0X=1\r\nLASTNAME=Kon\x01tr\x7Fol\x1B\r\n"
                  "CITY=\x81\x8D\x8F\x90\x9D\r\nZIP= 5\x0B\x0C\x1A\r\n\x1A",
                  77),
       {},
       {{"Patient", "READY", "1"}, {"Patient", "PATID", "4711"}}},
      {"a line \"=value\"",
       "[Leer]\r\nA=1\r\n=value\r\n = x\r\nB=2\r\n[Patient]\r\nPATID=1\r\n=value\r\n",
       {},
       {{"Leer", "A", "2"}, {"Neu", "K", "v"}}},
  };

  // Where Wine and this program differ on purpose. Read: Wine's and our answer for one file;
  // "geschrieben": what our class reads after Wine's writes and after its own.
  struct Abweichung {
    const char* datei;  // "vorher", "unsere" (written by our class), "wine" or "geschrieben"
    QString frage, wine, unsere;
  };
  std::vector<Abweichung> abweichungen;
  for (const char* datei : {"vorher", "unsere", "wine"}) {
    // Lines before the first section belong to no section; Wine files them under "".
    abweichungen.push_back({datei, "get||vor", "dem Abschnitt", "<fehlt>"});
    // Names match without regard to case beyond ASCII too; Wine folds ASCII letters only.
    abweichungen.push_back({datei, QStringLiteral("get|GRÜßE|süß"), "<fehlt>",
                            datei == QByteArray("vorher") ? QStringLiteral("€ äöü ÄÖÜ ß")
                                                          : wert1.trimmed()});
  }
  // A key without a name ("=value") is no key here; Wine lists an empty name, which ends the
  // list for its callers.
  for (const char* datei : {"vorher", "unsere", "wine"})
    abweichungen.push_back({datei, "keys|Leer|", "A", "A|B"});
  // Deleting a key deletes every duplicate of it; Wine deletes the first only. (Questions in
  // any letter case.)
  abweichungen.push_back({"geschrieben", "keys|BVS|", "name1|NAME2", "NAME2"});
  abweichungen.push_back({"geschrieben", "get|BVS|NAME1", "Zweiter", "<fehlt>"});

  // Our class writes into one copy of each file, Wine into another; both copies are then read
  // by both.
  const QString ordner_ini = ordner(QStringLiteral("ini"));
  QStringList befehle;
  struct Antwort {
    QString fall, datei, pfad;
    Frage frage;
    QString unsere;
  };
  std::vector<Antwort> antworten;
  const auto frage_an = [&](const QString& fall, const QString& datei, const QString& pfad,
                            const std::vector<Frage>& fragen) {
    const QString w = platform::windowsPath(pfad);
    for (const Frage& f : fragen) {
      QString befehl = f.art + QLatin1Char('\t') + w;
      if (f.art != QLatin1String("sections")) befehl += QLatin1Char('\t') + f.abschnitt;
      if (f.art == QLatin1String("get")) befehl += QLatin1Char('\t') + f.schluessel;
      befehle << befehl;
      antworten.push_back({fall, datei, pfad, f, QString()});
    }
  };
  QStringList wine_schreibt;
  int nr = 0;
  for (const Fall& fall : faelle) {
    const QString basis = ordner_ini + QStringLiteral("/%1").arg(++nr);
    for (const char* art : {"vorher", "unsere", "wine"})
      ASSERT_TRUE(schreibe_dateiinhalt(basis + QLatin1String(art) + ".ini", fall.inhalt));
    const std::vector<Frage> fragen = fragen_an(basis + "vorher.ini", fall.dazu);
    frage_an(QString::fromUtf8(fall.was), "vorher", basis + "vorher.ini", fragen);
    cIniFile ini;
    ini.setPath(basis + "unsere.ini");
    for (const Schreiben& s : fall.schreiben) {
      ini.setSection(s.abschnitt);
      ini.setKey(s.schluessel);
      if (s.wert.isNull())
        ini.DeleteKey();
      else
        ini.setValue(s.wert);
      ASSERT_TRUE(ini.Success()) << fall.was;
      wine_schreibt << (s.wert.isNull() ? QStringLiteral("del\t") : QStringLiteral("set\t")) +
                           platform::windowsPath(basis + "wine.ini") + QLatin1Char('\t') +
                           s.abschnitt + QLatin1Char('\t') + s.schluessel +
                           (s.wert.isNull() ? QString() : QLatin1Char('\t') + s.wert);
    }
  }
  const auto lauf = [&](const QStringList& zeilen, QStringList& ergebnis) {
    const QString ein = ordner_ini + QStringLiteral("/befehle.txt");
    const QString aus = ordner_ini + QStringLiteral("/ergebnisse.txt");
    ASSERT_TRUE(schreibe_dateiinhalt(ein, platform::toCp1252(zeilen.join(QLatin1Char('\n')))));
    QString ausgabe;
    ASSERT_EQ(wine({QStringLiteral("ini"), platform::windowsPath(ein), platform::windowsPath(aus)},
                   &ausgabe),
              0)
        << ausgabe.toStdString();
    ergebnis = platform::fromCp1252(dateiinhalt(aus)).split(QLatin1Char('\n'));
    ASSERT_EQ(ergebnis.size(), zeilen.size() + 1);
  };

  QStringList ergebnis_schreiben;
  lauf(wine_schreibt, ergebnis_schreiben);
  EXPECT_EQ(ergebnis_schreiben.count(QStringLiteral("1")), wine_schreibt.size())
      << ergebnis_schreiben.join(QLatin1Char(',')).toStdString();

  nr = 0;
  for (const Fall& fall : faelle) {
    const QString basis = ordner_ini + QStringLiteral("/%1").arg(++nr);
    std::vector<Frage> fragen = fragen_an(basis + "unsere.ini", fall.dazu);
    for (const Schreiben& s : fall.schreiben) fragen.push_back({"get", s.abschnitt, s.schluessel});
    for (const char* art : {"unsere", "wine"})
      frage_an(QString::fromUtf8(fall.was), QString::fromLatin1(art),
               basis + QLatin1String(art) + ".ini", fragen);
  }
  for (Antwort& a : antworten) a.unsere = unsere_antwort(a.pfad, a.frage);
  QStringList ergebnis;
  lauf(befehle, ergebnis);

  std::vector<bool> gesehen(abweichungen.size(), false);
  const auto abweichung = [&](const char* datei, const Frage& f) -> const Abweichung* {
    for (size_t j = 0; j < abweichungen.size(); ++j)
      if (QByteArray(abweichungen[j].datei) == datei &&
          f.text().compare(abweichungen[j].frage, QByteArray(datei) == "geschrieben"
                                                      ? Qt::CaseInsensitive
                                                      : Qt::CaseSensitive) == 0) {
        gesehen[j] = true;
        return &abweichungen[j];
      }
    return nullptr;
  };
  QMap<QString, QString> geschrieben;  // fall|frage -> what the copy written by our class reads
  for (size_t k = 0; k < antworten.size(); ++k) {
    const Antwort& a = antworten[k];
    const QString& w = ergebnis[qsizetype(k)];
    const std::string wo = (a.fall + QStringLiteral(", ") + a.datei + QStringLiteral(": ") +
                            a.frage.text()).toStdString();
    if (const Abweichung* ab = abweichung(a.datei.toLatin1().constData(), a.frage)) {
      EXPECT_EQ(w, ab->wine) << wo;
      EXPECT_EQ(a.unsere, ab->unsere) << wo;
    } else {
      EXPECT_EQ(a.unsere, w) << wo;
    }
    // What one writer wrote, the other's copy holds as well.
    const QString schluessel = a.fall + a.frage.text();
    if (a.datei == QLatin1String("unsere")) geschrieben[schluessel] = a.unsere;
    if (a.datei != QLatin1String("wine") || !geschrieben.contains(schluessel)) continue;
    if (const Abweichung* ab = abweichung("geschrieben", a.frage)) {
      EXPECT_EQ(a.unsere, ab->wine) << wo;
      EXPECT_EQ(geschrieben[schluessel], ab->unsere) << wo;
    } else {
      EXPECT_EQ(a.unsere, geschrieben[schluessel]) << wo << " (written by Wine)";
    }
  }
  for (size_t j = 0; j < abweichungen.size(); ++j)
    EXPECT_TRUE(gesehen[j]) << abweichungen[j].frage.toStdString();
}

}  // namespace
