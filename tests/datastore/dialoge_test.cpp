/*
 * Tests the data-folder dialog, which writes the pointer file dbpfad.ini, and the lock-removal
 * dialog, which deletes the lock file sem.fct. The fixture builds a temporary root with two fixed
 * drives and the program folder, and replaces the program-end hook with a flag. Scripted message
 * boxes hand out queued answers in order and record every request, so each test checks text,
 * title, icon and buttons. Tests open a dialog with zeigen(), work its widgets, then check the
 * pointer file and the message sequence. LockRemovalTest adds a probe for whether sem.fct could be
 * locked now, and an optional holder standing for another running copy.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>

#include "datastore/datenort.h"
#include "datastore/dbpfad.h"
#include "datastore/frmDatenbankpfad.h"
#include "datastore/frmloesch_semaphore.h"
#include "datastore/semaphore.h"
#include "fixtures/platform_doubles.h"
#include "fixtures/scripted_messagebox.h"
#include "fixtures/sperrhalter.h"
#include "platform/app.h"
#include "platform/drives.h"
#include "support/ShowErrMsg.h"

// gtest uses these overloads to print QString and QStringList values as quoted UTF-8 text in
// failed expectations.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
[[maybe_unused]] static void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (const QString& s : l) *os << " \"" << s.toStdString() << '"';
  *os << " }";
}

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// Two drives <root>/C and <root>/D; the program in <root>/C/Programme/Trelvano.
class DialogeTest : public ::testing::Test {
 protected:
  // The program folder must be set before any dialog opens. The hook replaces the real program
  // end, so a Yes to the restart question only sets beendet and the test process keeps running.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    R = tmp.path();
    ASSERT_TRUE(QDir().mkpath(prog()));
    platform::setProgramFolder(prog());
    laufwerke.set({{R + "/C", platform::DriveType::Fixed, true},
                   {R + "/D", platform::DriveType::Fixed, true}});
    setze_programmende_hook([this] { beendet = true; });
  }
  // Both dialogs are unloaded first. Then pending deferred deletes are flushed, so widgets queued
  // for deletion are really gone before the next test opens its own.
  void TearDown() override {
    frmDatenbankpfad::entladen();
    frmloesch_semaphore::entladen();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setze_programmende_hook({});
    platform::setProgramFolder(QString());
  }

  QString prog() const { return R + "/C/Programme/Trelvano"; }
  QString zeiger() const { return prog() + "/dbpfad.ini"; }
  // Creates the parent folders first. The default empty content makes a bare file, which is enough
  // to mark a table as present.
  static void schreibe(const QString& datei, const QByteArray& inhalt = "") {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(datei).path()));
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
  }
  // A missing or unreadable file yields "fehlt", so it compares unequal to any pointer line the
  // tests expect.
  static QByteArray lies(const QString& datei) {
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("fehlt");
  }
  static void pruefe(const platform::MsgRequest& m, const QString& text, const QString& titel,
                     MsgIcon icon, MsgButtons knoepfe = MsgButtons::OK) {
    EXPECT_EQ(m.text, text);
    EXPECT_EQ(m.title, titel);
    EXPECT_EQ(m.icon, icon);
    EXPECT_EQ(m.buttons, knoepfe);
  }
  // Yes to this question ends the program through the hook; No keeps it running.
  void pruefe_neustartfrage(const platform::MsgRequest& m) {
    pruefe(m,
           "Die Änderung wird erst wirksam, wenn Sie das Programm beenden und neu starten. \r"
           "Soll das Programm nun beendet werden?",
           "Programm beenden", MsgIcon::Question, MsgButtons::YesNo);
  }

  QTemporaryDir tmp;
  QString R;
  platform::FixedDriveList laufwerke;
  ScriptedMessageBoxes boxen;
  bool beendet = false;
};

TEST_F(DialogeTest, WarningBeforeTheDialogs) {
  // The answers are used in order: the first call gets Yes and returns true, the second gets No
  // and returns false.
  boxen.answer(MsgResult::Yes).answer(MsgResult::No);
  EXPECT_TRUE(netzwerk_warnung());
  EXPECT_FALSE(netzwerk_warnung());
  for (const auto& m : boxen.requests()) {
    pruefe(m,
           "Bitte benutzen Sie diese Option nur, wenn Sie den Umgang beherrschen. \r"
           "Patientendateninkonsistenz oder -verlust können die Folge sein. \r"
           "Wollen Sie fortfahren?",
           "Datenbankpfad andern", MsgIcon::Exclamation, MsgButtons::YesNo);
    EXPECT_EQ(m.defaultButton, 2);
  }
}

// Opening shows the pointer's folder when it holds the table, else the program's parent. A
// relative pointer counts from the program folder.
TEST_F(DialogeTest, DataFolderDialogOpensAtThePointerOrBesideTheProgram) {
  const QString ordner = R + "/D/Praxis/Morvask_Patientendaten/";
  schreibe(ordner + "person.fct");
  schreibe(ordner + "pfad.fct");
  schreibe(ordner + "cmddat1.fct");
  schreibe(ordner + "Protokoll.FCT");
  // Pointer line format: the folder in double quotes, ending in CR LF.
  schreibe(zeiger(), "\"" + ordner.toUtf8() + "\"\r\n");

  frmDatenbankpfad& f = frmDatenbankpfad::zeigen();
  EXPECT_EQ(f.windowTitle(), "Datenbankpfad manuell setzen");
  EXPECT_FALSE(f.isModal());
  EXPECT_EQ(f.drvbox->currentData().toString(), R + "/D");
  EXPECT_EQ(f.dirbox->pfad(), ordner);
  EXPECT_EQ(f.lblPfadname->text(), ordner + "person.fct");
  QStringList dateien;
  for (int i = 0; i < f.filebox->count(); ++i) dateien << f.filebox->item(i)->text();
  // cmddat1.fct lies in the folder but is not expected in the list, while Protokoll.FCT is,
  // despite its upper-case extension.
  EXPECT_EQ(dateien, QStringList({"person.fct", "pfad.fct", "Protokoll.FCT"}));
  frmDatenbankpfad::entladen();

  // The same folder named relative to the program folder, with the program started elsewhere.
  schreibe(zeiger(), "\"../../../D/Praxis/Morvask_Patientendaten/\"\r\n");
  const QString vorher = QDir::currentPath();
  // The working directory is moved to "/", so resolving against it would miss. The folder is still
  // found, because R/C/Programme/Trelvano plus ../../.. gives R, and R plus
  // D/Praxis/Morvask_Patientendaten/ gives ordner.
  ASSERT_TRUE(QDir::setCurrent("/"));
  frmDatenbankpfad& r = frmDatenbankpfad::zeigen();
  QDir::setCurrent(vorher);
  EXPECT_EQ(r.dirbox->pfad(), ordner);
  EXPECT_EQ(r.lblPfadname->text(), ordner + "person.fct");
  frmDatenbankpfad::entladen();

  // A pointer to a folder without the table, or an empty pointer file.
  for (const QByteArray& inhalt :
       {QByteArray("\"" + R.toUtf8() + "/D/leer/\"\r\n"), QByteArray()}) {
    schreibe(zeiger(), inhalt);
    frmDatenbankpfad& g = frmDatenbankpfad::zeigen();
    // Fallback: drive C, the program folder's parent R/C/Programme/, and an empty label because no
    // table was found.
    EXPECT_EQ(g.drvbox->currentData().toString(), R + "/C");
    EXPECT_EQ(g.dirbox->pfad(), R + "/C/Programme/");
    EXPECT_EQ(g.lblPfadname->text(), "");
    frmDatenbankpfad::entladen();
  }
  // None of these openings shows a message box.
  EXPECT_TRUE(boxen.requests().empty());
}

// Picking a folder through the drive and folder lists, then OK: the pointer file holds the
// folder in quotes; Yes ends the program at once, No keeps it running.
TEST_F(DialogeTest, PickingAFolderWritesThePointerFile) {
  const QString ordner = R + "/D/Praxis/Morvask_Patientendaten/";
  schreibe(ordner + "person.fct");

  // Each round resets the pointer and the end flag, so No and Yes are checked on the same starting
  // state.
  for (MsgResult antwort : {MsgResult::No, MsgResult::Yes}) {
    schreibe(zeiger(), "\"/alt/\"\r\n");
    beendet = false;
    frmDatenbankpfad& f = frmDatenbankpfad::zeigen();
    // Choosing drive D resets the folder list to that drive's root.
    f.drvbox->setCurrentIndex(f.drvbox->findData(R + "/D"));
    EXPECT_EQ(f.dirbox->pfad(), R + "/D/");
    for (const char* schritt : {"Praxis", "Morvask_Patientendaten"}) {
      // Folder entries are matched by their ending, and the last match is taken. Emitting
      // itemActivated stands in for the user's double-click.
      const auto treffer = f.dirbox->findItems(schritt, Qt::MatchEndsWith);
      ASSERT_FALSE(treffer.isEmpty()) << schritt;
      emit f.dirbox->itemActivated(treffer.back());
    }
    EXPECT_EQ(f.lblPfadname->text(), ordner + "person.fct");

    const size_t vorher = boxen.requests().size();
    // OK answers the success notice; the second answer goes to the restart question.
    boxen.answer(MsgResult::OK).answer(antwort);
    f.cmdOK->click();
    EXPECT_EQ(lies(zeiger()), "\"" + ordner.toUtf8() + "\"\r\n");
    ASSERT_EQ(boxen.requests().size(), vorher + 2);
    pruefe(boxen.requests()[vorher], "Der gewählte Pfad wurde erfolgreich gesichert!",
           "Datenbankpfad erfolgreich gesichert", MsgIcon::Exclamation);
    pruefe_neustartfrage(boxen.requests()[vorher + 1]);
    // After a save the dialog is unloaded, whatever the restart answer.
    EXPECT_EQ(frmDatenbankpfad::geladen(), nullptr);
    EXPECT_EQ(beendet, antwort == MsgResult::Yes);
  }
}

// Without the table in the folder, OK saves nothing and only asks about the restart; a
// folder the pointer line cannot carry is not saved and says so.
TEST_F(DialogeTest, NothingSavedForAFolderWithoutTheTableOrWithAQuote) {
  schreibe(R + "/D/leer/x.txt");
  // The pointer line wraps the folder in double quotes, so a folder name containing a quote cannot
  // be written into it.
  schreibe(R + "/D/mit\"quote/person.fct");
  schreibe(zeiger(), "\"/alt/\"\r\n");

  frmDatenbankpfad& f = frmDatenbankpfad::zeigen();
  f.dirbox->setzePfad(R + "/D/leer/");
  EXPECT_EQ(f.lblPfadname->text(), "");
  boxen.answer(MsgResult::No);
  f.cmdOK->click();
  // With no table there is no success notice, only the restart question.
  ASSERT_EQ(boxen.requests().size(), 1u);
  pruefe_neustartfrage(boxen.requests()[0]);
  EXPECT_EQ(lies(zeiger()), "\"/alt/\"\r\n");

  frmDatenbankpfad& g = frmDatenbankpfad::zeigen();
  // Given without a trailing slash, the label still joins folder and table name with '/'.
  g.dirbox->setzePfad(R + "/D/mit\"quote");
  EXPECT_EQ(g.lblPfadname->text(), R + "/D/mit\"quote/person.fct");
  boxen.answer(MsgResult::OK);
  g.cmdOK->click();
  // Nothing saved, so no restart to ask for: the dialog stays for another choice.
  ASSERT_EQ(boxen.requests().size(), 2u);
  pruefe(boxen.requests()[1],
         "Der gewählte Pfad konnte nicht gesichert werden!\rDer Pfad enthält ein Zeichen, das die "
         "Datei dbpfad.ini nicht aufnehmen kann. Bitte wählen Sie einen anderen Ordner.",
         "Datenbankpfad", MsgIcon::Critical);
  EXPECT_EQ(lies(zeiger()), "\"/alt/\"\r\n");
  // The dialog stays loaded after the refused save.
  EXPECT_EQ(frmDatenbankpfad::geladen(), &g);

  // Cancel unloads the dialog without ending the program.
  g.cmdabbruch->click();
  EXPECT_EQ(frmDatenbankpfad::geladen(), nullptr);
  EXPECT_FALSE(beendet);
}

// A folder holding the table but named otherwise: the next start would use the data folder
// beside it, so before saving the dialog names that folder. No goes back to the lists with
// nothing saved; Yes saves as usual, and the folder named is the one the next start takes.
TEST_F(DialogeTest, OtherFolderNameWarnsWhichFolderTheNextStartUses) {
  // Each case gives the chosen folder below D, whether the standard-named folder beside it holds
  // data, and a phrase the warning must contain. The third case differs from the standard name
  // only in letter case, which is why the lookup below matches case-sensitively.
  struct Fall {
    const char* gewaehlt;  // below <root>/D
    bool naechster_mit_daten;
    const char* folge;
  } faelle[] = {
      {"Praxis/Daten", false,
       "und legt dort leere Datenbanken an; die Daten im gewählten Ordner werden nicht benutzt."},
      {"Praxis/Daten", true, "nicht die im gewählten Ordner."},
      {"Praxis/morvask_patientendaten", false, "und legt dort leere Datenbanken an;"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(std::string(fall.gewaehlt) + (fall.naechster_mit_daten ? " mit Daten" : ""));
    // D is wiped each round, so a previous case's folders cannot satisfy this one.
    QDir(R + "/D").removeRecursively();
    const QString ordner = R + "/D/" + fall.gewaehlt + "/";
    const QString naechster = R + "/D/Praxis/Morvask_Patientendaten/";
    schreibe(ordner + "PERSON.FCT");
    if (fall.naechster_mit_daten) schreibe(naechster + "PERSON.FCT");
    schreibe(zeiger(), "\"/alt/\"\r\n");
    const size_t vorher = boxen.requests().size();

    frmDatenbankpfad& f = frmDatenbankpfad::zeigen();
    f.drvbox->setCurrentIndex(f.drvbox->findData(R + "/D"));
    for (const QString& schritt : QString(fall.gewaehlt).split('/')) {
      const auto treffer =
          f.dirbox->findItems(" " + schritt, Qt::MatchEndsWith | Qt::MatchCaseSensitive);
      ASSERT_FALSE(treffer.isEmpty()) << schritt.toStdString();
      emit f.dirbox->itemActivated(treffer.back());
    }
    EXPECT_EQ(f.lblPfadname->text(), ordner + "PERSON.FCT");

    // No to the name warning returns to the lists, with nothing written and no further message.
    boxen.answer(MsgResult::No);
    f.cmdOK->click();
    ASSERT_EQ(boxen.requests().size(), vorher + 1);
    const platform::MsgRequest warnung = boxen.requests()[vorher];
    EXPECT_EQ(warnung.title, "Datenbankpfad manuell setzen");
    EXPECT_EQ(warnung.icon, MsgIcon::Exclamation);
    EXPECT_EQ(warnung.buttons, MsgButtons::YesNo);
    EXPECT_EQ(warnung.defaultButton, 2);
    EXPECT_TRUE(warnung.text.startsWith("Der gewählte Ordner " + ordner +
                                        " heißt nicht \"Morvask_Patientendaten\". \r"
                                        "Beim nächsten Start benutzt das Programm deshalb "))
        << warnung.text.toStdString();
    EXPECT_TRUE(warnung.text.contains(" Ordner " + naechster)) << warnung.text.toStdString();
    EXPECT_TRUE(warnung.text.contains(fall.folge)) << warnung.text.toStdString();
    EXPECT_TRUE(warnung.text.endsWith("\rWollen Sie den Pfad trotzdem speichern?"));
    EXPECT_EQ(frmDatenbankpfad::geladen(), &f) << "back to the lists";
    EXPECT_EQ(lies(zeiger()), "\"/alt/\"\r\n");

    // Yes to the repeated warning, OK to the success notice, No to the restart question: four
    // requests since vorher.
    boxen.answer(MsgResult::Yes).answer(MsgResult::OK).answer(MsgResult::No);
    f.cmdOK->click();
    ASSERT_EQ(boxen.requests().size(), vorher + 4);
    EXPECT_EQ(boxen.requests()[vorher + 1].text, warnung.text);
    pruefe_neustartfrage(boxen.requests()[vorher + 3]);
    EXPECT_EQ(lies(zeiger()), "\"" + ordner.toUtf8() + "\"\r\n");
    // The folder named in the warning is the one the next start would take: hole_eigene_dateien()
    // plus the standard name.
    EXPECT_EQ(hole_eigene_dateien() + "Morvask_Patientendaten/", naechster);
    EXPECT_FALSE(beendet);
  }

  // The data folder itself is saved without the warning.
  const QString ordner = R + "/D/Praxis/Morvask_Patientendaten/";
  schreibe(ordner + "person.fct");
  frmDatenbankpfad& f = frmDatenbankpfad::zeigen();
  f.dirbox->setzePfad(ordner);
  const size_t vorher = boxen.requests().size();
  boxen.answer(MsgResult::OK).answer(MsgResult::No);
  f.cmdOK->click();
  ASSERT_EQ(boxen.requests().size(), vorher + 2);
  EXPECT_EQ(boxen.requests()[vorher].title, "Datenbankpfad erfolgreich gesichert");
  EXPECT_EQ(lies(zeiger()), "\"" + ordner.toUtf8() + "\"\r\n");
}

class LockRemovalTest : public DialogeTest {
 protected:
  // Releases the process's own lock, clears the folder in use and drops any holder before the base
  // teardown unloads the dialogs.
  void TearDown() override {
    loesche_semaphore();
    dbpfad.clear();
    halter.reset();
    DialogeTest::TearDown();
  }
  QString daten() const { return R + "/D/Morvask_Patientendaten/"; }
  QString sem() const { return daten() + "sem.fct"; }
  // Whether a copy could take the lock now.
  bool frei() const {
    // With no lock file, nothing can be held, so the lock counts as free. Otherwise this tries an
    // open-file-description write lock over the whole file. Such locks conflict even with locks on
    // other descriptors in the same process, so the probe also sees this process's own lock.
    // Closing the descriptor drops the probe's lock.
    const int fd = ::open(QFile::encodeName(sem()).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    struct flock f {};
    f.l_type = F_WRLCK;
    f.l_whence = SEEK_SET;
    const bool ok = ::fcntl(fd, F_OFD_SETLK, &f) == 0;
    ::close(fd);
    return ok;
  }
  void klicke() {
    frmloesch_semaphore& f = frmloesch_semaphore::zeigen();
    EXPECT_EQ(f.windowTitle(), "Loesche Semaphore");
    EXPECT_EQ(f.cmddatenbank->text(), "Datenbank ensperren");
    f.cmddatenbank->click();
  }
  void erwarte_erfolg(size_t i) {
    ASSERT_GT(boxen.requests().size(), i);
    pruefe(boxen.requests()[i], "Datenbank erfolgreich entsperrt!", "Datenbank entsperren",
           MsgIcon::Exclamation);
  }
  // Exactly one message is shown, and the file survives still locked.
  void erwarte_gehalten() {
    ASSERT_EQ(boxen.requests().size(), 1u);
    pruefe(boxen.requests()[0],
           "Die Datenbank wird von einem laufenden Programm benutzt und kann nicht entsperrt "
           "werden!",
           "Datenbank manuell entsperren", MsgIcon::Critical);
    EXPECT_TRUE(QFile::exists(sem()));
    EXPECT_FALSE(frei());
  }

  // Optional, so a test can create a holder when needed and TearDown can release it.
  std::optional<Sperrhalter> halter;
};

TEST_F(LockRemovalTest, WithoutAUsablePointerNothingIsDeleted) {
  schreibe(sem());
  // Lock files in both the data folder and the program folder; neither may be deleted.
  schreibe(R + "/C/Programme/Trelvano/sem.fct");
  // No folder in use: whatever the pointer file says (nothing, empty, no absolute folder).
  for (const char* inhalt : {static_cast<const char*>(nullptr), "", "\"\"\r\n", "\"Daten/\"\r\n"}) {
    QFile::remove(zeiger());
    if (inhalt) schreibe(zeiger(), inhalt);
    boxen.answer(MsgResult::OK);
    klicke();
    pruefe(boxen.requests().back(), "Kein Datenbankpfad gesetzt!", "Datenbankpfad?",
           MsgIcon::Critical);
  }
  // One message per case, four in all.
  EXPECT_EQ(boxen.requests().size(), 4u);
  EXPECT_TRUE(QFile::exists(sem()));
  EXPECT_TRUE(QFile::exists(R + "/C/Programme/Trelvano/sem.fct"));
}

TEST_F(LockRemovalTest, StaleLockFileIsDeletedWithTheWarning) {
  schreibe(zeiger(), "\"" + daten().toUtf8() + "\"\r\n");
  schreibe(sem());
  // dbpfad is the folder in use; here it matches the pointer.
  dbpfad = daten();
  // The first answer goes to the warning about manual unlocking, the second to the success notice.
  boxen.answer(MsgResult::OK).answer(MsgResult::OK);
  klicke();
  EXPECT_FALSE(QFile::exists(sem()));
  ASSERT_EQ(boxen.requests().size(), 2u);
  pruefe(boxen.requests()[0],
         "Die Datenbank ist manuell entsperrt. Dies kann zu Inkonsistenzen führen!",
         "Datenbank manuell entsperren", MsgIcon::Critical);
  erwarte_erfolg(1);

  // No lock file: only the success message.
  boxen.answer(MsgResult::OK);
  // With the file already gone, a second click shows only the success notice.
  klicke();
  EXPECT_EQ(boxen.requests().size(), 3u);
  erwarte_erfolg(2);

  frmloesch_semaphore::geladen()->cmdENDE->click();
  EXPECT_EQ(frmloesch_semaphore::geladen(), nullptr);
}

// The lock is a running copy's open lock: its file is kept and the user is told.
TEST_F(LockRemovalTest, LockHeldByAnotherRunningCopyIsKept) {
  schreibe(zeiger(), "\"" + daten().toUtf8() + "\"\r\n");
  QDir().mkpath(daten());
  dbpfad = daten();
  // The holder takes the lock and must report holding it; otherwise the test would prove nothing.
  ASSERT_TRUE(halter.emplace(sem()).haelt());

  boxen.answer(MsgResult::OK);
  klicke();
  erwarte_gehalten();
}

TEST_F(LockRemovalTest, OwnLockIsKept) {
  schreibe(zeiger(), "\"" + daten().toUtf8() + "\"\r\n");
  QDir().mkpath(daten());
  dbpfad = daten();
  // The process's own lock is taken. The probe sees it as held, and the dialog refuses without
  // clearing semaphore_gesetzt.
  ASSERT_TRUE(setze_semaphore());
  boxen.answer(MsgResult::OK);
  klicke();
  erwarte_gehalten();
  EXPECT_TRUE(semaphore_gesetzt);
  frmloesch_semaphore::geladen()->cmdabbruch->click();
  EXPECT_EQ(frmloesch_semaphore::geladen(), nullptr);
}

// The pointer names another folder than the one in use (a folder of another name, or one
// chosen during this run): the dialog acts on the folder in use and says success only when
// its lock is free.
TEST_F(LockRemovalTest, ActsOnTheFolderInUseNotOnThePointers) {
  // The pointer names anderer with its own sem.fct, while dbpfad names daten(). The file in
  // anderer must survive both rounds.
  const QString anderer = R + "/D/Daten/";
  for (const bool lebt : {false, true}) {
    SCOPED_TRACE(lebt ? "live holder" : "no holder");
    schreibe(anderer + "person.fct");
    schreibe(anderer + "sem.fct");
    schreibe(zeiger(), "\"" + anderer.toUtf8() + "\"\r\n");
    schreibe(sem());
    dbpfad = daten();
    if (lebt) {
      ASSERT_TRUE(halter.emplace(sem()).haelt());
    }
    const size_t vorher = boxen.requests().size();
    boxen.answer(MsgResult::OK);
    // Only without a live holder does a second message, the success notice, follow the warning.
    if (!lebt) boxen.answer(MsgResult::OK);

    klicke();

    EXPECT_TRUE(QFile::exists(anderer + "sem.fct")) << "not the folder in use";
    if (lebt) {
      ASSERT_EQ(boxen.requests().size(), vorher + 1);
      pruefe(boxen.requests()[vorher],
             "Die Datenbank wird von einem laufenden Programm benutzt und kann nicht entsperrt "
             "werden!",
             "Datenbank manuell entsperren", MsgIcon::Critical);
      EXPECT_TRUE(QFile::exists(sem()));
      EXPECT_FALSE(frei());
    } else {
      EXPECT_FALSE(QFile::exists(sem()));
      ASSERT_EQ(boxen.requests().size(), vorher + 2);
      pruefe(boxen.requests()[vorher],
             "Die Datenbank ist manuell entsperrt. Dies kann zu Inkonsistenzen führen!",
             "Datenbank manuell entsperren", MsgIcon::Critical);
      erwarte_erfolg(vorher + 1);
    }
  }
}

}  // namespace
