// The VDDS import of an arbitrary patient file handed over on the command line, against small
// tables that are written afresh for every input: the file must be acknowledged whenever it
// has a patient section, and the tables must stay readable with at most one set added. A
// section that names nobody is refused (ERRORLEVEL 1) and adds nothing. A patient section
// that only UTF-16 without byte-order mark shows is refused and answered in that form.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "datastore/DB_Interface.h"
#include "datastore/dbpfad.h"
#include "findings/patientenliste.h"
#include "platform/app.h"
#include "platform/dialog_runner.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "support/cIniFile.h"
#include "vdds/vdds_import.h"
#include "vdds/vdds_ini.h"

namespace {

const QString& ordner() {
  static const QString o = QStringLiteral("/tmp/fuzz_vdds_%1/").arg(::getpid());
  return o;
}

void check(bool ok) {
  if (!ok) std::abort();
}

// A dBASE III table with character fields only.
QByteArray tabelle(const std::vector<std::pair<const char*, int>>& felder,
                   const std::vector<std::vector<QByteArray>>& saetze) {
  int laenge = 1;
  for (const auto& f : felder) laenge += f.second;
  const int kopf = 32 * int(felder.size()) + 33;
  QByteArray b(32, '\0');
  b[0] = 0x03;
  qToLittleEndian<quint32>(quint32(saetze.size()), b.data() + 4);
  qToLittleEndian<quint16>(quint16(kopf), b.data() + 8);
  qToLittleEndian<quint16>(quint16(laenge), b.data() + 10);
  for (const auto& [name, breite] : felder) {
    QByteArray d(32, '\0');
    d.replace(0, qsizetype(qstrlen(name)), name);
    d[11] = 'C';
    d[16] = char(breite);
    b += d;
  }
  b += '\x0d';
  for (const auto& satz : saetze) {
    b += ' ';
    for (size_t k = 0; k < felder.size(); ++k)
      b += (k < satz.size() ? satz[k] : QByteArray()).leftJustified(felder[k].second, ' ', true);
  }
  return b + '\x1a';
}

QString aus_utf16(const QByteArray& b, bool le) {
  QString t;
  for (qsizetype i = 0; i + 1 < b.size(); i += 2) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + i;
    t += QChar(le ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p));
  }
  return t;
}

QByteArray lies_datei(const QString& datei) {
  QFile f(datei);
  check(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

void schreibe(const QString& datei, const QByteArray& inhalt) {
  QFile f(datei);
  check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  check(f.write(inhalt) == inhalt.size());
}

// Two patients, one of them without a practice number.
void schreibe_tabellen() {
  schreibe(ordner() + "person.fct",
           tabelle({{"DATNUMMER", 10}, {"ANREDE", 4}, {"GEEHRTER", 20}, {"VORNAME", 30},
                    {"NACHNAME", 30}, {"STRASSE", 30}, {"PLZ", 6}, {"ORT", 30}, {"PATNR", 10},
                    {"GEBDATUM", 8}, {"UNTDATUM", 8}, {"SERNR", 2}},
                   {{"1", "Frau", "", "Anna", "Albers", "", "", "", "4711", "05031960",
                     "01022010", "0"},
                    {"2", "Herr", "", "Bernd", "Berg", "", "", "", "", "05031960", "01022010",
                     "0"}}));
  schreibe(ordner() + "cmddat1.fct",
           tabelle({{"DATNUMMER", 10}, {"TWWW11", 10}}, {{"1"}, {"2"}}));
  std::vector<std::pair<const char*, int>> befund = {{"DATNUMMER", 10}};
  static const char* namen[] = {"T1341", "T1342", "T1343", "T1344", "T1345", "T1346",
                                "T1347", "T1348", "T1349", "T1350", "T1351", "T1352"};
  for (const char* n : namen) befund.push_back({n, 1});
  schreibe(ordner() + "cmddat2.fct", tabelle(befund, {{"1"}, {"2"}}));
}

// Every message box and modal dialog (error dialogs included) is answered at once.
struct Stumm : platform::MessageBoxService, platform::DialogRunner {
  platform::MsgResult show(const platform::MsgRequest&) override {
    return platform::MsgResult::OK;
  }
  int runModal(QDialog& d) override {
    d.hide();
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  static Stumm stumm;
  platform::setMessageBoxService(&stumm);
  platform::setDialogRunner(&stumm);
  check(QDir().mkpath(ordner()));
  platform::setProgramFolder(ordner());
  setze_sperrtest([] { return true; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setze_datenbank_zurueck();
  schreibe_tabellen();
  dbpfad = ordner();
  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"}) {
    const QString name = QString::fromLatin1(t);
    datenbank().oeffne_datenbank(name, ordner() + name.toLower() + ".fct");
    datenbank().erster_satz(name);
  }
  const QString datei = ordner() + "patient.ini";
  schreibe(datei, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

  vdds_ini = cIniFile();
  setze_kommandozeile(QStringList{datei});
  QString uebergabe = QStringLiteral("vorher");
  pruefe_kommandozeile(uebergabe);

  cIniFile ini;
  ini.setPath(datei);
  QStringList abschnitte;
  int32_t anzahl = 0;
  ini.EnumerateAllSections(abschnitte, anzahl);
  bool patient = false;
  for (const QString& a : abschnitte) patient = patient || a.toUpper() == QLatin1String("PATIENT");
  // Half a UTF-16 character: the file is not written rather than damaged.
  const bool halb = (size % 2 == 1) && size >= 2 &&
                    ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
  const int32_t personen = datenbank().anzahl_datensaetze(QStringLiteral("PERSON"));
  check(personen == 2 || personen == 3);
  const QByteArray eingabe(reinterpret_cast<const char*>(data), qsizetype(size));
  const bool bom = eingabe.startsWith("\xFF\xFE") || eingabe.startsWith("\xFE\xFF");
  if (!patient && !bom && eingabe.contains('\0')) {
    for (const bool le : {true, false}) {
      if (!platform::privateProfileTextHasSection(aus_utf16(eingabe, le), "Patient")) continue;
      check(personen == 2 && uebergabe.isEmpty());
      if (size % 2 == 0) {
        // Read back as the writer would: the same text behind a byte-order mark.
        const QString text = aus_utf16(lies_datei(datei), le);
        QByteArray mit_bom = "\xFF\xFE";
        for (const QChar c : text) {
          mit_bom += char(c.unicode() & 0xFF);
          mit_bom += char(c.unicode() >> 8);
        }
        const QString kopie = ordner() + "utf16.ini";
        schreibe(kopie, mit_bom);
        cIniFile u;
        u.setPath(kopie);
        u.setSection(QStringLiteral("Patient"));
        u.setKey(QStringLiteral("READY"));
        check(u.Value() == QLatin1String("1"));
        u.setKey(QStringLiteral("ERRORLEVEL"));
        check(u.Value() == QLatin1String("1"));
      } else {
        check(lies_datei(datei) == eingabe);
      }
      break;
    }
  }
  if (patient && !halb) {
    ini.setSection(QStringLiteral("Patient"));
    ini.setDefault(QString());
    // A name holding a plain letter is a name by any reading.
    bool benannt = false;
    for (const char* schluessel : {"LASTNAME", "FIRSTNAME"}) {
      ini.setKey(QString::fromLatin1(schluessel));
      for (const QChar c : ini.Value()) benannt = benannt || (c.unicode() < 0x80 && c.isLetter());
    }
    ini.setKey(QStringLiteral("READY"));
    check(ini.Value() == QLatin1String("1"));
    ini.setKey(QStringLiteral("ERRORLEVEL"));
    const QString errorlevel = ini.Value();
    if (errorlevel == QLatin1String("1")) {
      check(!benannt && personen == 2 && uebergabe.isEmpty());
    } else {
      check(errorlevel == QLatin1String("0"));
      check(!uebergabe.isEmpty() && uebergabe == pateintrag());
    }
  }
  return 0;
}
