/*
 * Tests for how initialisiere_work_together settles the data folder. It reads the pointer file
 * dbpfad.ini beside the program, or uses the default folder beside the install folder. It copies
 * the templates for missing tables, runs a first-start conversion, records itself in the settings
 * and falls back to a drive search. The fixture installs a program below a temporary root. Each
 * test prepares files, calls the routine, then checks the global dbpfad, the files, the pointer's
 * exact bytes and the procedure labels of any error dialogs. TearDown resets the global hooks so
 * no test leaks into the next.
 */
#include "datastore/datenort.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include "datastore/dbpfad.h"
#include "fixtures/platform_doubles.h"
#include "fixtures/scripted_messagebox.h"
#include "platform/app.h"
#include "platform/dialog_runner.h"
#include "platform/settings.h"
#include "support/frmError.h"
#include "support/helpers.h"

namespace {

// A program installed in <root>/inst/Trelvano with its three templates; the default data
// folder is then <root>/inst/Morvask_Patientendaten/.
class DatenortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    richte_ein(root.path());
  }
  // Installs the program below r.
  void richte_ein(const QString& r) {
    // prog(), zeiger() and standard() all derive from R, so a test can call richte_ein again with
    // a fresh root and every path moves with it.
    R = r;
    ASSERT_TRUE(QDir().mkpath(prog()));
    platform::setProgramFolder(prog());
    platform::setSettingsFolder(R + "/settings");
    // Each template holds "Vorlage <name>", so a copied template can be told apart from a table a
    // test wrote itself.
    for (const char* t : {"person", "cmddat1", "cmddat2"})
      schreibe(prog() + "/" + t + ".fct", QByteArray("Vorlage ") + t);
    // dbpfad is global and would otherwise still hold the folder of a previous run.
    dbpfad.clear();
  }
  void TearDown() override {
    // The conversion hook, the drive search hooks and the trace flag are global state set by
    // single tests, so each is reset here.
    setze_konvertierung({});
    setze_laufwerkssuche({}, {});
    meldungen_an = false;
    dbpfad.clear();
    platform::setSettingsFolder(QString());
    platform::setProgramFolder(QString());
    EXPECT_EQ(dialoge.unexpected, 0) << "unexpected error dialog";
  }

  QString prog() const { return R + "/inst/Trelvano"; }
  QString zeiger() const { return prog() + "/dbpfad.ini"; }
  QString standard() const { return R + "/inst/Morvask_Patientendaten/"; }

  static void schreibe(const QString& datei, const QByteArray& inhalt) {
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << datei.toStdString();
    f.write(inhalt);
  }
  // nullopt tells a missing file from an empty one; callers turn it into markers such as "(keine)"
  // with value_or.
  static std::optional<QByteArray> lies(const QString& datei) {
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
  }
  static QByteArray hash(const QString& datei) {
    // A missing file hashes as "-", so comparing two hashes also fails when the file was deleted.
    return QCryptographicHash::hash(lies(datei).value_or("-"), QCryptographicHash::Sha256);
  }
  static mode_t modus(const QString& datei) {
    struct stat st {};
    // Only the permission bits are kept; 0 when stat fails.
    return ::stat(QFile::encodeName(datei).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
  }

  // The next n error dialogs: record the procedure label and close.
  void erwarte_fehler(int n = 1) {
    // Each pass queues one handler for one dialog; a dialog beyond those queued counts as
    // unexpected and fails the test in TearDown.
    for (int i = 0; i < n; ++i)
      dialoge.then([this](QDialog& d) {
        auto* f = qobject_cast<frmError*>(&d);
        ASSERT_NE(f, nullptr);
        // The detail text is split on CRLF; the label is what follows "Procedure: ", 11 characters
        // in.
        for (const QString& zeile : f->Details().split(QStringLiteral("\r\n")))
          if (zeile.startsWith(QLatin1String("Procedure: "))) labels << zeile.mid(11);
        d.hide();
      });
  }

  QTemporaryDir root;
  QString R;
  platform::ScriptedDialogRunner dialoge;
  QStringList labels;
};

struct Zeigerfall {
  const char* name;
  const char* zeiger;                   // pointer file content, %R for the root; nullptr: no file
  std::vector<const char*> mit_person;  // folders (below the root) holding a person.fct
  const char* dbpfad;                   // expected, below the root
  const char* zeiger_danach;            // expected pointer bytes; nullptr: as before
  bool standard_angelegt;
  const char* fehlerlabel;  // nullptr: no error reported
};

// One fresh root per case; e.g. the pointer "%R/d/Daten/" yields dbpfad
// %R/d/Morvask_Patientendaten/, and %R/d/Daten/person.fct is left untouched.
TEST_F(DatenortTest, Zeigerzustaende) {
  const Zeigerfall faelle[] = {
      {"kein Zeiger",
       nullptr,
       {},
       "/inst/Morvask_Patientendaten/",
       "\"%R/inst/Morvask_Patientendaten/\"\r\n",
       true,
       nullptr},
      {"Zeiger auf Datenordner",
       "\"%R/praxis/Morvask_Patientendaten/\"\r\n",
       {"/praxis/Morvask_Patientendaten"},
       "/praxis/Morvask_Patientendaten/",
       nullptr,
       false,
       nullptr},
      {"Zeiger ohne Schraegstrich",
       "\"%R/praxis/Morvask_Patientendaten\"\r\n",
       {"/praxis/Morvask_Patientendaten"},
       "/praxis/Morvask_Patientendaten/",
       nullptr,
       false,
       nullptr},
      {"Zeiger auf Daten",
       "\"%R/d/Daten/\"\r\n",
       {"/d/Daten"},
       "/d/Morvask_Patientendaten/",
       nullptr,
       false,
       nullptr},
      // A pointer that names the default data folder itself asks nothing when its tables are
      // gone: the templates come back there.
      {"Zeiger auf leeren Standardordner",
       "\"%R/inst/Morvask_Patientendaten/\"\r\n",
       {},
       "/inst/Morvask_Patientendaten/",
       nullptr,
       true,
       nullptr},
      {"Windows-1252",
       "\"%R/m\xfcller/Morvask_Patientendaten/\"\r\n",
       {"/müller/Morvask_Patientendaten"},
       "/müller/Morvask_Patientendaten/",
       nullptr,
       false,
       nullptr},
      {"Komma in Anfuehrungszeichen",
       "\"%R/a,b/Morvask_Patientendaten/\"\r\n",
       {"/a,b/Morvask_Patientendaten"},
       "/a,b/Morvask_Patientendaten/",
       nullptr,
       false,
       nullptr},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    QTemporaryDir fallroot;
    richte_ein(fallroot.path());
    // %R is replaced in the file system's 8-bit encoding, so the pointer bytes match what the
    // routine writes and reads back.
    auto ersetze = [&](const char* t) { return QByteArray(t).replace("%R", QFile::encodeName(R)); };
    if (f.zeiger) schreibe(zeiger(), ersetze(f.zeiger));
    for (const char* o : f.mit_person) {
      ASSERT_TRUE(QDir().mkpath(R + o));
      schreibe(R + o + "/person.fct", "Patienten");
    }
    // Handlers must be queued before the call, because they run while the dialog is shown.
    if (f.fehlerlabel) erwarte_fehler();
    labels.clear();

    initialisiere_work_together();

    EXPECT_EQ(dbpfad, R + f.dbpfad);
    for (const char* t : {"person.fct", "cmddat1.fct", "cmddat2.fct"})
      EXPECT_TRUE(QFileInfo(dbpfad + t).isFile()) << t;
    EXPECT_EQ(QFileInfo(standard()).isDir(), f.standard_angelegt);
    // When zeiger_danach is null the pointer must be byte for byte as written; in "kein Zeiger"
    // both are null, so a written pointer is compared with the default folder's line.
    EXPECT_EQ(lies(zeiger()).value_or("(keine)"),
              ersetze(f.zeiger_danach ? f.zeiger_danach : f.zeiger));
    EXPECT_EQ(labels, f.fehlerlabel ? QStringList{f.fehlerlabel} : QStringList{});
    // Folders of the pointer that only named a base stay as they were.
    for (const char* o : f.mit_person)
      EXPECT_EQ(lies(R + o + "/person.fct").value_or(""), "Patienten");
  }
}

// A pointer to a data folder whose tables carry upper-case names, as copied from Windows:
// the pointer counts, and no template is copied beside a table of any spelling.
TEST_F(DatenortTest, TabellenInGrossbuchstaben) {
  const QString praxis = R + "/praxis/Morvask_Patientendaten/";
  ASSERT_TRUE(QDir().mkpath(praxis));
  schreibe(praxis + "PERSON.FCT", "Patienten");
  schreibe(praxis + "Cmddat1.Fct", "Befunde 1");
  schreibe(zeiger(), "\"" + QFile::encodeName(praxis) + "\"\r\n");

  initialisiere_work_together();

  EXPECT_EQ(dbpfad, praxis);
  // QDir::Name sorts by case, so upper-case names come first; only cmddat2, missing in every
  // spelling, received a template.
  EXPECT_EQ(QDir(praxis).entryList(QDir::Files, QDir::Name),
            QStringList({"Cmddat1.Fct", "PERSON.FCT", "cmddat2.fct"}));
  EXPECT_EQ(lies(praxis + "PERSON.FCT").value_or(""), "Patienten");
  EXPECT_EQ(lies(praxis + "cmddat2.fct").value_or(""), "Vorlage cmddat2");
  // The default folder is never created while the pointer's folder is usable.
  EXPECT_FALSE(QFileInfo(standard()).exists());
}

// A relative pointer counts from the program folder, whatever folder the program is started
// from; the data folder is then known by its full path.
TEST_F(DatenortTest, RelativerZeigerVomProgrammordnerAus) {
  const QString praxis = R + "/inst/praxis/Morvask_Patientendaten/";
  ASSERT_TRUE(QDir().mkpath(praxis));
  schreibe(praxis + "person.fct", "Patienten");
  const QByteArray zeile = "\"../praxis/Morvask_Patientendaten/\"\r\n";
  schreibe(zeiger(), zeile);
  const QString vorher = QDir::currentPath();
  // The same relative pointer, started from three current folders, must resolve the same way. From
  // "/" it would give "/praxis/...", which the last check rules out.
  for (const QString& start : {prog(), QStringLiteral("/"), R}) {
    SCOPED_TRACE(start.toStdString());
    ASSERT_TRUE(QDir::setCurrent(start));
    ScriptedMessageBoxes boxen;  // no question: the pointer's folder is reachable
    dbpfad.clear();
    QString gelesen;
    // hole_dbpfad_datei reports whether the pointer's folder is reachable and returns it as a full
    // path.
    const bool erreichbar = hole_dbpfad_datei(gelesen);
    initialisiere_work_together();
    // The current folder is restored right after the calls, so later iterations and tests do not
    // start elsewhere.
    QDir::setCurrent(vorher);
    EXPECT_TRUE(erreichbar);
    EXPECT_EQ(gelesen, praxis);
    EXPECT_EQ(dbpfad, praxis);
    EXPECT_EQ(lies(praxis + "person.fct").value_or(""), "Patienten");
    // The pointer keeps its relative form; only dbpfad holds the full path.
    EXPECT_EQ(lies(zeiger()).value_or(""), zeile);
    EXPECT_FALSE(QFileInfo::exists(standard()));
    EXPECT_FALSE(QFileInfo::exists("/praxis"));
  }
}

TEST_F(DatenortTest, ZeigerdateiInWindows1252) {
  QTemporaryDir fallroot;
  // A root with a non-ASCII letter: the pointer written for the default folder stores that part as
  // the single byte \xe4, not as UTF-8.
  richte_ein(fallroot.path() + "/Zahnärzte");
  initialisiere_work_together();
  EXPECT_EQ(dbpfad, R + "/inst/Morvask_Patientendaten/");
  EXPECT_EQ(lies(zeiger()).value_or(""), "\"" + QFile::encodeName(fallroot.path()) +
                                             "/Zahn\xe4rzte/inst/Morvask_Patientendaten/\"\r\n");
}

TEST_F(DatenortTest, VorlagenNurFuerFehlendeTabellen) {
  ASSERT_TRUE(QDir().mkpath(standard()));
  schreibe(standard() + "person.fct", "echte Patienten");
  // An existing read-only table keeps its content, but afterwards owner and group may write it.
  ASSERT_EQ(::chmod(QFile::encodeName(standard() + "person.fct").constData(), 0444), 0);
  const QByteArray vorher = hash(standard() + "person.fct");
  // A read-only template must still yield a writable copy.
  ASSERT_EQ(::chmod(QFile::encodeName(prog() + "/cmddat1.fct").constData(), 0444), 0);

  initialisiere_work_together();

  EXPECT_EQ(hash(standard() + "person.fct"), vorher) << "an existing table was replaced";
  EXPECT_EQ(modus(standard() + "person.fct") & 0660, 0660u) << "owner and group may write";
  EXPECT_EQ(lies(standard() + "cmddat1.fct").value_or(""), "Vorlage cmddat1");
  EXPECT_EQ(modus(standard() + "cmddat1.fct") & 0660, 0660u) << "copy of a read-only template";
  EXPECT_EQ(lies(standard() + "cmddat2.fct").value_or(""), "Vorlage cmddat2");
  // No temporary copy is left behind.
  EXPECT_EQ(QDir(standard()).entryList(QDir::Files | QDir::Hidden).size(), 3);

  // A second start changes nothing.
  const QByteArray c1 = hash(standard() + "cmddat1.fct");
  // A table changed after the first start must not be replaced by a template on the second.
  schreibe(standard() + "cmddat2.fct", "geaendert");
  initialisiere_work_together();
  EXPECT_EQ(hash(standard() + "cmddat1.fct"), c1);
  EXPECT_EQ(lies(standard() + "cmddat2.fct").value_or(""), "geaendert");
}

TEST_F(DatenortTest, FehlendeVorlageWirdGemeldet) {
  // With one template gone, the others are still copied and only the missing one is reported,
  // labelled "Sub CopyFile".
  ASSERT_TRUE(QFile::remove(prog() + "/cmddat2.fct"));
  erwarte_fehler();
  initialisiere_work_together();
  EXPECT_EQ(labels, QStringList{"Error in y_work_together: Sub CopyFile"});
  EXPECT_TRUE(QFileInfo(standard() + "cmddat1.fct").isFile());
  EXPECT_FALSE(QFileInfo::exists(standard() + "cmddat2.fct"));
}

TEST_F(DatenortTest, FirsttimeStartetKonvertierungEinmal) {
  int laeufe = 0;
  bool tabellen_da = false;
  // The hook counts runs and checks that person.fct is already in dbpfad when it runs.
  setze_konvertierung([&] {
    ++laeufe;
    tabellen_da = QFileInfo(dbpfad + "person.fct").isFile();
    return true;
  });
  // firsttime.ini triggers the conversion and is removed afterwards, so the second start does not
  // run it again.
  schreibe(prog() + "/firsttime.ini", "");
  initialisiere_work_together();
  EXPECT_EQ(laeufe, 1);
  EXPECT_TRUE(tabellen_da) << "the conversion runs after the templates are copied";
  EXPECT_FALSE(QFileInfo::exists(prog() + "/firsttime.ini"));
  initialisiere_work_together();
  EXPECT_EQ(laeufe, 1);
}

TEST_F(DatenortTest, VersionsvergleichNachHauptUndNebennummer) {
  struct Fall {
    const char* gespeichert;
    int major, minor;
    bool neuer;
  };
  // True when the running major.minor is newer than the stored string. Parts compare as numbers:
  // "1.9" is older than 1.10, while "1.10" and "1.11" are not. An unreadable "abc" and a padded "
  // 1.9 " count as older. "1.9.7" against 2.0 is decided by the major number alone.
  const Fall faelle[] = {
      {"0", 1, 10, true},  // nothing stored: the default
      {"1.2", 1, 10, true},   {"1.9", 1, 10, true},   {"1.10", 1, 10, false},
      {"1.11", 1, 10, false}, {"2", 1, 10, false},    {"abc", 1, 10, true},
      {"1.9", 1, 9, false},   {" 1.9 ", 1, 10, true}, {"1.9.7", 2, 0, true},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(ist_neuere_version(f.gespeichert, f.major, f.minor), f.neuer)
        << f.gespeichert << " vs " << f.major << "." << f.minor;
}

TEST_F(DatenortTest, TraegtSichFuerGeschwisterEin) {
  const QString app = "Morvask", abschnitt = "Settings";
  const QString version =
      QString::number(platform::versionMajor()) + "." + QString::number(platform::versionMinor());
  // A first start writes the version, the title and the program folder under "Morvask"/"Settings".
  initialisiere_work_together();
  EXPECT_EQ(platform::getSetting(app, abschnitt, "TRELVANO"), version);
  EXPECT_EQ(platform::getSetting(app, abschnitt, "TRELVANONAME"), platform::appTitle());
  EXPECT_EQ(platform::getSetting(app, abschnitt, "TRELVANOPATH"), prog());

  // A newer sibling entry is left alone.
  platform::saveSetting(app, abschnitt, "TRELVANO", "99.0");
  // With a stored version newer than the running one, neither the version nor the path is
  // overwritten.
  platform::saveSetting(app, abschnitt, "TRELVANOPATH", "/anderswo");
  initialisiere_work_together();
  EXPECT_EQ(platform::getSetting(app, abschnitt, "TRELVANO"), "99.0");
  EXPECT_EQ(platform::getSetting(app, abschnitt, "TRELVANOPATH"), "/anderswo");
}

TEST_F(DatenortTest, SpurenDesSchritts) {
  ScriptedMessageBoxes boxen;
  boxen.allowAny();
  // meldungen_an makes each step show a message; allowAny answers them all, and the list fixes
  // their order and texts.
  meldungen_an = true;
  initialisiere_work_together();
  QStringList texte;
  for (const auto& r : boxen.requests()) texte << r.text;
  const QString b = R + "/inst";
  EXPECT_EQ(texte, (QStringList{"init_work_together", "Erstelle_Datenverzeichnis",
                                "Verzeichnis Eigene Dateien " + b + "/", "Pfad redigiert " + b,
                                "Pfad zu prüfen:" + b + "/Morvask_Patientendaten/", "nicht da",
                                "Ich lege das Verzeichnis an:  " + b + "/Morvask_Patientendaten/",
                                "MakeDIR: " + b + "/Morvask_Patientendaten",
                                "DBPFAD  " + b + "/Morvask_Patientendaten/",
                                "Prüfung auf Konvertierung"}));
}

TEST_F(DatenortTest, OrdnerNichtAnlegbarFaelltAufSucheZurueck) {
  // A file in the way of the data folder: creating it fails and is reported.
  ASSERT_TRUE(QDir().mkpath(R + "/inst"));
  // A file named like the default folder makes creating it fail, which is reported as "Sub
  // MakeDIR".
  schreibe(R + "/inst/Morvask_Patientendaten", "kein Ordner");

  ASSERT_TRUE(QDir().mkpath(R + "/gefunden/Morvask_Patientendaten"));
  // The first hook returns a found data folder, the second the first fixed drive; "/darf-nicht"
  // must not be used while a folder was found.
  setze_laufwerkssuche([&] { return R + "/gefunden/Morvask_Patientendaten/"; },
                       [] { return QStringLiteral("/darf-nicht"); });
  erwarte_fehler();
  ScriptedMessageBoxes boxen;
  // Exactly one question is asked, whether to use the found folder, and Yes accepts it.
  boxen.answer(platform::MsgResult::Yes);  // use the folder found
  initialisiere_work_together();
  EXPECT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(labels, QStringList{"Error in y_work_together: Sub MakeDIR"});
  EXPECT_EQ(dbpfad, R + "/gefunden/Morvask_Patientendaten/");
  EXPECT_TRUE(QFileInfo(dbpfad + "cmddat1.fct").isFile());

  // Nothing found: the data folder goes onto the first fixed drive; the pointer (written
  // before anything completes dbpfad) holds it without the trailing "/".
  ASSERT_TRUE(QFile::remove(zeiger()));
  ASSERT_TRUE(QDir().mkpath(R + "/platte"));
  // The search finds nothing, so the data folder is created on the fixed drive %R/platte.
  setze_laufwerkssuche([] { return QString(""); }, [&] { return R + "/platte"; });
  labels.clear();
  erwarte_fehler();
  initialisiere_work_together();
  EXPECT_EQ(labels, QStringList{"Error in y_work_together: Sub MakeDIR"});
  EXPECT_EQ(dbpfad, R + "/platte/Morvask_Patientendaten/");
  EXPECT_TRUE(QFileInfo(dbpfad + "person.fct").isFile());
  EXPECT_EQ(lies(zeiger()).value_or(""),
            "\"" + QFile::encodeName(R) + "/platte/Morvask_Patientendaten\"\r\n");
}

}  // namespace
