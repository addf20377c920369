#pragma once
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "datastore/DB_Interface.h"
#include "datastore/semaphore.h"
#include "fixtures/platform_doubles.h"
#include "fixtures/table_builder.h"
#include "platform/app.h"
#include "platform/dialog_runner.h"
#include "support/frmError.h"

// A temporary folder for table files, a lock stand-in that each test sets, and the error
// dialogs of the error routine answered and recorded. An error dialog a test does not ask
// for fails it.
class DatastoreTest : public ::testing::Test {
 protected:
  struct Fehler {
    int nummer = 0;
    QString label;
  };

  void SetUp() override {
    ASSERT_TRUE(ordner.isValid());
    platform::setProgramFolder(ordner.path());
    installiere_sperre();
    sperre_frei();
  }
  void TearDown() override {
    setze_datenbank_zurueck();
    setze_sperrtest();
    semaphore_gesetzt = false;
    platform::setProgramFolder(QString());
    EXPECT_EQ(dialoge.unexpected, 0) << "unexpected error dialog";
  }

  QString pfad(const QString& name) const { return ordner.path() + QLatin1Char('/') + name; }
  static QByteArray lies(const QString& datei) {
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Lock states: nobody holds it (the next write takes it), this copy holds it, another
  // copy holds it. The stand-in follows the lock file's write rule.
  void sperre_frei() {
    semaphore_gesetzt = false;
    fremde_sperre = false;
  }
  void sperre_meine() {
    semaphore_gesetzt = true;
    fremde_sperre = false;
  }
  void sperre_fremd() {
    semaphore_gesetzt = false;
    fremde_sperre = true;
  }
  void installiere_sperre() {
    setze_sperrtest([this] {
      if (semaphore_gesetzt) return true;
      if (fremde_sperre) return false;
      return semaphore_gesetzt = true;
    });
  }

  // The next n error dialogs are expected: record number and procedure label, then close.
  void erwarte_fehler(int n = 1) {
    for (int i = 0; i < n; ++i)
      dialoge.then([this](QDialog& d) {
        auto* f = qobject_cast<frmError*>(&d);
        ASSERT_NE(f, nullptr);
        Fehler e;
        for (const QString& zeile : f->Details().split(QStringLiteral("\r\n"))) {
          if (e.nummer == 0 && zeile.startsWith(QLatin1String("Error ")))
            e.nummer = zeile.mid(6, zeile.indexOf(QLatin1Char(':')) - 6).toInt();
          if (zeile.startsWith(QLatin1String("Procedure: "))) e.label = zeile.mid(11);
        }
        fehler.push_back(e);
        d.hide();
      });
  }

  // PERSON, CMDDAT1 and CMDDAT2 with the given DATNUMMER per record, written to the folder.
  static TableBuilder person() {
    TableBuilder t;
    t.field("DATNUMMER", 10).field("NACHNAME", 40).field("VORNAME", 40).field("SERNR", 2);
    return t;
  }
  static TableBuilder cmddat1() {
    TableBuilder t;
    t.field("DATNUMMER", 10).field("TWWW11", 60);
    return t;
  }
  static TableBuilder cmddat2() {
    TableBuilder t;
    t.field("DATNUMMER", 10).field("T1341", 1).field("T1342", 1);
    return t;
  }
  // Opens the three tables in db and moves each to its first record.
  void oeffne(DB_Interface& db) {
    for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"}) {
      db.oeffne_datenbank(QLatin1String(t), pfad(QLatin1String(t).toString().toLower() + ".fct"));
      db.erster_satz(QLatin1String(t));
    }
  }
  void schreibe_tabellen(const TableBuilder& p, const TableBuilder& c1, const TableBuilder& c2) {
    ASSERT_TRUE(p.write(pfad("person.fct")));
    ASSERT_TRUE(c1.write(pfad("cmddat1.fct")));
    ASSERT_TRUE(c2.write(pfad("cmddat2.fct")));
  }

  QTemporaryDir ordner;
  platform::ScriptedDialogRunner dialoge;
  std::vector<Fehler> fehler;
  bool fremde_sperre = false;
};
