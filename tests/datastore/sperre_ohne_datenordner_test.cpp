// Without a data folder there is no lock file: nothing is opened or created (an empty data
// path once put the lock file at the file-system root), writes are refused, and nothing is
// said by the lock itself.
#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "datastore/dbpfad.h"
#include "datastore/semaphore.h"
#include "fixtures/platform_doubles.h"
#include "fixtures/scripted_messagebox.h"
#include "platform/app.h"
#include "platform/dialog_runner.h"
#include "platform/open_fault.h"
#include "support/ShowErrMsg.h"
#include "support/frmError.h"

namespace {

TEST(SperreOhneDatenordner, NothingIsOpenedOrCreated) {
  QTemporaryDir programm;
  ASSERT_TRUE(programm.isValid());
  platform::setProgramFolder(programm.path());
  ScriptedMessageBoxes boxen;  // any box fails the test
  platform::ScriptedDialogRunner dialoge;
  // Every file opened outside the program folder (where the error routine reads error.dat).
  QByteArrayList geoeffnet;
  const QByteArray eigene = QFile::encodeName(programm.path()) + '/';
  platform::setOpenFault([&](const QByteArray& pfad, int) {
    if (!pfad.startsWith(eigene)) geoeffnet << pfad;
    return 0;
  });
  verdrahte_sperre();

  for (const char* leer : {"", "  "}) {
    SCOPED_TRACE(leer);
    dbpfad = QString::fromLatin1(leer);
    EXPECT_TRUE(semaphore_belegt());
    EXPECT_FALSE(setze_semaphore());
    EXPECT_FALSE(darf_schreiben_sperre());
    nimm_sperre_des_datenordners(true);
    // The error routine releases and takes again only a lock this copy holds.
    dialoge.then([](QDialog& d) { qobject_cast<frmError*>(&d)->cmdOK->click(); });
    melde_fehler(platform::RuntimeError(53), QStringLiteral("Test"));
    loesche_semaphore();
    EXPECT_FALSE(semaphore_gesetzt);
    EXPECT_EQ(dbpfad, QString::fromLatin1(leer)) << "not completed to the root";
  }
  EXPECT_TRUE(geoeffnet.isEmpty()) << geoeffnet.join(' ').toStdString();
  EXPECT_TRUE(boxen.requests().empty());
  EXPECT_EQ(dialoge.unexpected, 0);

  platform::setOpenFault({});
  setze_sperre_freigeben_hook({});
  setze_sperre_wiedernehmen_hook({});
  fremde_sperre_gesehen = false;
  dbpfad.clear();
  platform::setProgramFolder(QString());
}

}  // namespace
