/*
 * Checks the empty table templates shipped beside the program. Each required field must be present
 * and at least a given width, every field must be a character field with an upper-case name, and
 * there must be exactly one record, numbered 1, that is otherwise blank. A separate DBF reader,
 * dbfread run under Python, must see the same fields and values as dbases. On a new installation,
 * the first new patient must reuse that blank record.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "datastore_fixture.h"

namespace {

// One requirement: every field named must be at least mindestbreite wide in that table.
struct Pflicht {
  const char* tabelle;
  QStringList felder;
  int mindestbreite;
};

QString vorlage(const QString& name) {
  // For example, "PERSON" becomes person.fct in the program folder.
  return QStringLiteral(TRELVANO_PROGRAM_DIR "/") + name.toLower() + QStringLiteral(".fct");
}

}  // namespace

class TabellenvorlagenTest : public DatastoreTest {};

TEST_F(TabellenvorlagenTest, TemplatesHoldEveryFieldAndOneBlankSetNumberedOne) {
  const Pflicht pflicht[] = {
      {"PERSON", {"DATNUMMER"}, 10},
      {"PERSON", {"VORNAME", "NACHNAME", "STRASSE", "ORT"}, 40},
      {"PERSON", {"GEEHRTER", "ANREDE", "PLZ"}, 4},
      {"PERSON", {"PATNR"}, 20},
      {"PERSON", {"GEBDATUM", "UNTDATUM"}, 8},
      {"PERSON", {"SERNR"}, 2},
      {"CMDDAT1", {"DATNUMMER"}, 10},
      {"CMDDAT1", {"TWWW11"}, 60},
      {"CMDDAT2", {"DATNUMMER"}, 10},
      {"CMDDAT2",
       {"T1341", "T1342", "T1343", "T1344", "T1345", "T1346", "T1347", "T1348", "T1349",
        "T1350", "T1351", "T1352"},
       1},
  };
  for (const Pflicht& p : pflicht) {
    dbases d;
    d.FileOpen(vorlage(p.tabelle));
    for (const QString& feld : p.felder) {
      SCOPED_TRACE((QString::fromLatin1(p.tabelle) + " " + feld).toStdString());
      EXPECT_GE(d.FieldLength(d.feldnummer(feld)), p.mindestbreite);
    }
  }

  int namensbreite = 0;
  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"}) {
    SCOPED_TRACE(t);
    const QByteArray bytes = lies(vorlage(t));
    ASSERT_FALSE(bytes.isEmpty());
    // Checks a fixed byte of the file header.
    EXPECT_EQ(bytes[29], '\x03');
    dbases d;
    d.FileOpen(vorlage(t));
    ASSERT_EQ(d.NoRecords(), 1);
    EXPECT_EQ(d.FieldName(1), "DATNUMMER");
    d.Go(1);
    EXPECT_EQ(d.GetData(1), "1");
    for (int k = 1; k <= d.NoFields(); ++k) {
      EXPECT_EQ(d.FieldName(k), d.FieldName(k).toUpper());
      // Field descriptors are 32 bytes each and follow the 32-byte file header; byte 11 of a
      // descriptor holds the type letter. So field k's type sits at 32*k+11, for example byte 43
      // for field 1.
      EXPECT_EQ(bytes[32 * k + 11], 'C');
      if (k > 1) {
        EXPECT_EQ(d.GetData(k), "");
      }
    }
    if (QLatin1String(t) == QLatin1String("PERSON")) {
      namensbreite = d.FieldLength(d.feldnummer("NACHNAME"));
    } else if (QLatin1String(t) == QLatin1String("CMDDAT1")) {
      // The longest notes file name: surname, two dates yyyyMMdd and ".rtf".
      EXPECT_EQ(d.FieldLength(d.feldnummer("TWWW11")), namensbreite + 20);
    }
  }
}

TEST_F(TabellenvorlagenTest, DbfreadReadsTheTemplates) {
  const QString skript = QStringLiteral(
      "import json, sys\n"
      "from dbfread import DBF\n"
      "out = {}\n"
      "for p in sys.argv[1:]:\n"
      "    t = DBF(p, encoding='cp1252', load=True)\n"
      "    out[p] = {'fields': [[f.name, f.type, f.length] for f in t.fields],\n"
      "              'records': [list(r.values()) for r in t.records]}\n"
      "print(json.dumps(out))\n");
  QStringList argumente{QStringLiteral("-c"), skript};
  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"}) argumente << vorlage(t);
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"), argumente);
  ASSERT_TRUE(py.waitForFinished(30000));
  // A non-zero exit, for example when dbfread is not installed, prints the script's stderr.
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  const QJsonObject alle = QJsonDocument::fromJson(py.readAllStandardOutput()).object();

  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"}) {
    SCOPED_TRACE(t);
    // The script keys its output by the path exactly as passed, so the same vorlage() call finds
    // each entry.
    const QJsonObject j = alle[vorlage(t)].toObject();
    dbases d;
    d.FileOpen(vorlage(t));
    d.Go(1);
    const QJsonArray felder = j["fields"].toArray();
    ASSERT_EQ(felder.size(), d.NoFields());
    for (int k = 1; k <= d.NoFields(); ++k) {
      // The JSON field list is zero-based, while dbases numbers fields from 1.
      const QJsonArray f = felder[k - 1].toArray();
      EXPECT_EQ(f[0].toString(), d.FieldName(k));
      EXPECT_EQ(f[1].toString(), "C");
      EXPECT_EQ(f[2].toInt(), d.FieldLength(k));
    }
    const QJsonArray saetze = j["records"].toArray();
    ASSERT_EQ(saetze.size(), 1);
    for (int k = 1; k <= d.NoFields(); ++k)
      EXPECT_EQ(saetze[0].toArray()[k - 1].toString(), d.GetData(k));
  }
}

// A new installation: the first new patient reuses the blank set 1.
TEST_F(TabellenvorlagenTest, FirstNewPatientTakesTheTemplateSet) {
  for (const char* t : {"person", "cmddat1", "cmddat2"})
    ASSERT_TRUE(QFile::copy(vorlage(t), pfad(QString::fromLatin1(t) + ".fct")));
  sperre_meine();
  DB_Interface db;
  oeffne(db);
  // Succeeds without appending: each table still holds its one template record, numbered 1.
  ASSERT_TRUE(db.setze_auf_leeren_datensatz());
  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"}) {
    EXPECT_EQ(db.anzahl_datensaetze(t), 1);
    EXPECT_EQ(db.hole_datum(t, "DATNUMMER"), "1");
  }
}
