// What the error dialog says when a file operation fails: the German wording of the error and
// the file concerned, in the message and in the log's details block.
#include <sys/mount.h>

#include <QFileInfo>
#include <QPlainTextEdit>
#include <cerrno>
#include <cstring>

#include "support/helpers.h"
#include "support_fixture.h"

namespace {

class DeutscheMeldung : public SupportTest {
 protected:
  void TearDown() override {
    for (const QString& m : mounts_) ::umount2(QFile::encodeName(m).constData(), MNT_DETACH);
    SupportTest::TearDown();
  }

  // A folder on a small tmpfs of its own; empty when mounting is not possible here.
  QString platte(const QString& name, const char* optionen) {
    const QString p = pfad(name);
    if (!QDir().mkpath(p)) return QString();
    if (::mount("tmpfs", QFile::encodeName(p).constData(), "tmpfs", 0, optionen) != 0)
      return QString();
    mounts_ << p;
    return p;
  }

  // The message and caption of the next error dialog, which it then closes with "O&K".
  void merke() {
    dialoge.then([this](QDialog& d) {
      auto* f = qobject_cast<frmError*>(&d);
      ASSERT_NE(f, nullptr);
      meldung = f->txtMsg->toPlainText();
      titel = f->windowTitle();
      details << f->Details();
      f->cmdOK->click();
    });
  }

  QStringList mounts_;
  QString meldung, titel;
};

TEST_F(DeutscheMeldung, FailedCopiesNameTheFileInGerman) {
  schreibe("vorlage.fct", QByteArray(20000, 'v'));
  const QString nurLesen = platte("nurlesen", "size=64k");
  const QString voll = platte("voll", "size=16k");
  if (nurLesen.isEmpty() || voll.isEmpty()) GTEST_SKIP() << "no tmpfs mount: " << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, QFile::encodeName(nurLesen).constData(), nullptr,
                    MS_REMOUNT | MS_RDONLY, nullptr),
            0)
      << std::strerror(errno);

  struct Fall {
    const char* was;
    QString quelle, ziel, betroffen;
    int nummer;
    const char* text;
  };
  const Fall faelle[] = {
      {"missing file", pfad("fehlt.fct"), pfad("person.fct"), pfad("fehlt.fct"), 53,
       "Datei nicht gefunden"},
      {"missing folder", pfad("vorlage.fct"), pfad("fehlt/person.fct"), pfad("fehlt/person.fct"),
       76, "Pfad nicht gefunden"},
      {"no permission", pfad("vorlage.fct"), nurLesen + "/person.fct", nurLesen + "/person.fct",
       70, "Zugriff verweigert"},
      {"full disk", pfad("vorlage.fct"), voll + "/person.fct", voll + "/person.fct", 61,
       "Datenträger voll"},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    details.clear();
    merke();
    CopyFile(f.quelle, f.ziel);
    ASSERT_EQ(details.size(), 1);
    const QString erwartet = QString::fromUtf8(f.text) + QStringLiteral(": ") + f.betroffen;
    EXPECT_EQ(meldung, erwartet);
    EXPECT_EQ(titel, "Information");
    EXPECT_TRUE(details[0].startsWith(QStringLiteral("Error %1: ").arg(f.nummer) + erwartet +
                                      QStringLiteral("\r\n")))
        << details[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(f.ziel));
  }

  // A copy that succeeds shows nothing.
  CopyFile(pfad("vorlage.fct"), pfad("kopie.fct"));
  EXPECT_EQ(lies("kopie.fct").size(), 20000);
  EXPECT_EQ(dialoge.unexpected + dialoge.leftOpen, 0);
}

// An error of the logged class names its file in the log too; the log keeps its layout.
TEST_F(DeutscheMeldung, LoggedErrorNamesTheFileInTheLog) {
  ASSERT_TRUE(QDir().mkpath(pfad("ordner.fct")));
  merke();
  CopyFile(pfad("ordner.fct"), pfad("person.fct"));
  EXPECT_EQ(titel, "Fehler");
  EXPECT_EQ(meldung, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei: ") + pfad("ordner.fct"));
  const QByteArray log = lies("Errorlog.txt");
  EXPECT_TRUE(log.contains("\r\n\r\nError 75: Fehler beim Zugriff auf Pfad/Datei: " +
                           QFile::encodeName(pfad("ordner.fct")) + "\r\nLast DLL Error: "))
      << log.constData();
}

}  // namespace
