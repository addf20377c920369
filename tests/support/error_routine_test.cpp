/*
 * Drives the error routine through the fixture's melde and melde_fehler and checks what it
 * produces: the byte-exact log entry after the header, the dialog's caption, icon, buttons and
 * details, the hooks run on continuing or aborting, and the bug-report link. The fixture's dialog
 * runner hands each dialog to the lambda queued with dialoge.then, which must close it; ereignisse
 * lists the hooks run, in order. Later tests cover a blocked log, a report raised from inside the
 * routine, the real modal show and two path helpers.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include "platform/cp1252.h"
#include "platform/version.h"
#include "support/ErrorFunction.h"
#include "support_fixture.h"

namespace {

// The header the log always begins with; Location is the program folder as given, so each test
// compares against its own temporary folder.
QByteArray kopf(const QString& ordner) {
  return "===================== General Information =====================\r\n"
         "AppName: Trelvano\r\n"
         "Version: 2.1.0\r\n"
         "Location: " +
         ordner.toUtf8() +
         "\r\n"
         "===================== End General Information =================\r\n"
         "\r\n";
}

using ErrorRoutineTest = SupportTest;

TEST_F(ErrorRoutineTest, LogIsByteExactWithHeaderSolutionAndInformationMessage) {
  // The section and key are read as given, and the solution bytes are not UTF-8, matching the
  // CP1252 encoding in which the whole log is compared.
  schreibe("error.dat", "[Errors]\r\n13=Bitte die Datei pr\xFC" "fen.\r\n");
  bestaetige();
  melde_fehler(platform::RuntimeError(13, QStringLiteral("Typen unverträglich"),
                                      QStringLiteral("Trelvano"), 2),
               QStringLiteral("Module1: Sub fuelle_befund"));
  // The first entry carries the fixture clock's time; setting the clock before the second entry
  // shows that each entry takes the time at which it is written.
  uhr.set(QDateTime(QDate(2024, 12, 31), QTime(9, 5, 0)));
  bestaetige();
  // Number 0 is logged as an information message, with an empty source and no solution frame.
  melde(0, QStringLiteral("Sicherung für Müller fertig"), QStringLiteral("frmHaupt.Sichern"));

  const QByteArray erwartet =
      kopf(ordner.path()) +
      "Error 13: Typen unvertr\xE4glich\r\n"
      "!============Error Information/Solution =============!\r\n"
      "Bitte die Datei pr\xFC" "fen.\r\n"
      "!============End of Information/Solution ============!\r\n"
      "Last DLL Error: 2\r\n"
      "Error Source: Trelvano\r\n"
      "Procedure: Module1: Sub fuelle_befund\r\n"
      "Date: 05.03.2024 Time: 14:07:09\r\n"
      "\r\n"
      "\r\n"
      "Information Message : Sicherung f\xFCr M\xFCller fertig\r\n"
      "Last DLL Error: 0\r\n"
      "Error Source: \r\n"
      "Procedure: frmHaupt.Sichern\r\n"
      "Date: 31.12.2024 Time: 09:05:00\r\n"
      "\r\n"
      "\r\n";
  EXPECT_EQ(lies("Errorlog.txt"), erwartet);
  // The dialog shows the same block.
  ASSERT_EQ(details.size(), 2);
  const qsizetype block2 = erwartet.indexOf("Information Message");
  // The dialog text is compared after CP1252 conversion; the four bytes dropped are the two empty
  // CRLF lines that close each log entry, which the dialog does not show.
  EXPECT_EQ(platform::toCp1252(details[1]), erwartet.mid(block2, erwartet.size() - block2 - 4));
  EXPECT_EQ(dialoge.unexpected + dialoge.leftOpen, 0);
}

// What each error looks like in the dialog and whether it reaches the log.
TEST_F(ErrorRoutineTest, ClassesDecideCaptionIconLogOkAndAbbruch) {
  struct Fall {
    int32_t nummer;
    const char* text;
    const char* caption;
    int icon;  // visible imgImage
    // icon is the index of the one visible image; protokolliert says whether an entry follows the
    // header, ok whether O&K is enabled, and abbruch whether &Abbruch is shown.
    bool protokolliert, ok, abbruch;
  };
  // 53, 76, 70 and 32755 are of the information class and are not logged; the other numbers are
  // logged as errors. Error 7 and the text "Out of Memory" disable O&K whatever the class, and the
  // text match is case sensitive, so the lowercase variant keeps O&K.
  const Fall faelle[] = {
      {53, "Datei nicht gefunden", "Information", 2, false, true, false},
      {76, "Pfad nicht gefunden", "Information", 2, false, true, false},
      {70, "Zugriff verweigert", "Information", 2, false, true, false},
      {32755, "Abbrechen wurde gewählt.", "Information", 2, false, true, false},
      {55, "Datei bereits geöffnet", "Fehler", 0, true, true, true},
      {66, "Anwendungs- oder objektdefinierter Fehler", "Fehler", 0, true, true, true},
      {75, "Fehler beim Zugriff auf Pfad/Datei", "Fehler", 0, true, true, true},
      {0, "Hinweis", "Fehler", 0, true, true, true},
      {7, "Nicht genügend Speicher", "Fehler", 0, true, false, true},
      {13, "Out of Memory", "Fehler", 0, true, false, true},
      {13, "out of memory", "Fehler", 0, true, true, true},
      // Fatal by its text but of the information class: "&Abbruch" stays the way out.
      {61, "Out of Memory", "Information", 2, false, false, true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.nummer << " " << f.text);
    // Removing the log each round shows that the header is written anew even for an error that is
    // not logged.
    QFile::remove(pfad("Errorlog.txt"));
    ereignisse.clear();
    bool gesehen = false;
    dialoge.then([&](QDialog& d) {
      auto& e = static_cast<frmError&>(d);
      gesehen = true;
      EXPECT_EQ(e.windowTitle(), QString::fromLatin1(f.caption));
      for (int i = 0; i < 3; ++i) EXPECT_EQ(!e.imgImage[i]->isHidden(), i == f.icon) << i;
      EXPECT_EQ(e.cmdOK->isEnabled(), f.ok);
      EXPECT_EQ(!e.cmdExit->isHidden(), f.abbruch);
      EXPECT_FALSE(e.cmdDetails->isHidden());
      EXPECT_FALSE(e.cmdbugreport->isHidden());
      EXPECT_EQ(e.txtMsg->toPlainText(), QString::fromUtf8(f.text));
      EXPECT_EQ(e.height(), frmError::kHoeheKlein);
      // Escape / the close box continue like "O&K", but not past a fatal error.
      e.reject();
      // reject leaves the dialog open only for the rows with O&K disabled, so those rows are
      // closed through &Abbruch.
      if (e.isVisible()) e.cmdExit->click();
    });
    melde(f.nummer, QString::fromUtf8(f.text));
    EXPECT_TRUE(gesehen);
    const QByteArray log = lies("Errorlog.txt");
    EXPECT_TRUE(log.startsWith(kopf(ordner.path())));
    EXPECT_EQ(log.contains("Procedure: Module1: Sub test"), f.protokolliert);
    if (!f.protokolliert) {
      EXPECT_EQ(log, kopf(ordner.path()));
    }
    const QStringList erwartet =
        f.ok ? QStringList{"sperre"} : QStringList{"sperre", "dateien", "sperre", "ende"};
    EXPECT_EQ(ereignisse, erwartet);
  }
  EXPECT_EQ(dialoge.unexpected + dialoge.leftOpen, 0);
}

TEST_F(ErrorRoutineTest, AbbruchClosesTablesReleasesLockThenEndsTheProcess) {
  dialoge.then([](QDialog& d) { static_cast<frmError&>(d).cmdExit->click(); });
  melde(5, QStringLiteral("Invalid procedure call or argument"));
  EXPECT_EQ(ereignisse, (QStringList{"sperre", "dateien", "sperre", "ende"}));
}

// Without a test hook "&Abbruch" really ends the process, after closing the tables.
TEST_F(ErrorRoutineTest, AbbruchWithoutHookEndsTheProcess) {
  // With the end hook cleared, programm_abbrechen really exits. The tables hook writes a file
  // because the fast death test runs the call in a child process whose memory the parent does not
  // see.
  setze_programmende_hook({});
  setze_dateien_schliessen_hook([this] { schreibe("geschlossen", "ja"); });
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(programm_abbrechen(), testing::ExitedWithCode(0), "");
  EXPECT_EQ(lies("geschlossen"), "ja");
}

TEST_F(ErrorRoutineTest, BlockedLogGivesOneDialogWithANoteAndNoRecursion) {
  // A folder under the log's name makes it impossible to open the log as a file.
  ASSERT_TRUE(QDir(ordner.path()).mkdir("Errorlog.txt"));
  bestaetige();
  testing::internal::CaptureStderr();
  melde(5, QStringLiteral("Invalid procedure call or argument"));
  const std::string fehlerausgabe = testing::internal::GetCapturedStderr();

  // There is still just one dialog; the write failure goes into its details and to standard error
  // rather than raising a second report.
  EXPECT_EQ(dialoge.titles, QStringList{"Fehler"});
  EXPECT_EQ(dialoge.unexpected, 0);
  ASSERT_EQ(details.size(), 1);
  EXPECT_TRUE(details[0].startsWith("Error 5: Invalid procedure call or argument\r\n"));
  EXPECT_TRUE(details[0].contains("Das Fehlerprotokoll konnte nicht geschrieben werden"));
  EXPECT_NE(fehlerausgabe.find("Errorlog.txt"), std::string::npos);
  EXPECT_TRUE(QFileInfo(pfad("Errorlog.txt")).isDir());
}

// The lock hook runs inside the routine; an ordinary error it reports itself is logged and
// written to standard error, but gets no second dialog and does not re-enter the hook.
TEST_F(ErrorRoutineTest, ReportFromInsideTheRoutineIsLoggedWithoutSecondDialog) {
  int aufrufe = 0;
  setze_sperre_freigeben_hook([&] {
    ++aufrufe;
    // The hook raises error 75 while the routine is still handling error 5; aufrufe staying at 1
    // shows that the inner report did not run the hook again.
    schritt(QStringLiteral("Modul3: Function loesche_semaphore"),
            [] { platform::throwError(75); });
  });
  bestaetige();
  testing::internal::CaptureStderr();
  melde(5, QStringLiteral("Invalid procedure call or argument"));
  const std::string fehlerausgabe = testing::internal::GetCapturedStderr();

  EXPECT_EQ(aufrufe, 1);
  EXPECT_EQ(dialoge.titles, QStringList{"Fehler"});
  ASSERT_EQ(details.size(), 1);
  EXPECT_TRUE(details[0].startsWith("Error 5: Invalid procedure call or argument\r\n"));
  EXPECT_FALSE(fehlerroutine_aktiv());
  const QByteArray log = lies("Errorlog.txt");
  // The inner entry precedes its own procedure line, and the outer error is logged as well.
  const qsizetype innen = log.indexOf("Error 75: Fehler beim Zugriff auf Pfad/Datei\r\n");
  ASSERT_GE(innen, 0) << log.constData();
  EXPECT_GT(log.indexOf("Procedure: Modul3: Function loesche_semaphore\r\n", innen), innen);
  EXPECT_TRUE(log.contains("Procedure: Module1: Sub test\r\n"));
  EXPECT_NE(fehlerausgabe.find("Error 75: Fehler beim Zugriff auf Pfad/Datei"), std::string::npos);
  EXPECT_NE(fehlerausgabe.find("Procedure: Modul3: Function loesche_semaphore"), std::string::npos);
}

TEST_F(ErrorRoutineTest, SolutionComesFromErrorDat) {
  struct Fall {
    QByteArray errorDat;  // empty: no file
    QString loesung;      // expected, empty: no solution lines
  };
  const QByteArray lang = QByteArray(600, 'x');
  // The cases are: no file, a different number, a match, a lower-case section name, and a
  // 600-character value of which 499 characters come through.
  const Fall faelle[] = {
      {"", ""},
      {"[Errors]\r\n54=andere\r\n", ""},
      {"[Errors]\r\n53=Datei fehlt: neu anlegen\r\n", "Datei fehlt: neu anlegen"},
      {"[errors]\r\n53=klein geschrieben\r\n", "klein geschrieben"},
      {"[Errors]\r\n53=" + lang + "\r\n", QString(499, 'x')},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.errorDat.left(40).toStdString());
    QFile::remove(pfad("error.dat"));
    if (!f.errorDat.isEmpty()) schreibe("error.dat", f.errorDat);
    details.clear();
    bestaetige();
    melde(53, QStringLiteral("File not found"));
    ASSERT_EQ(details.size(), 1);
    const QString rahmen =
        QStringLiteral("File not found\r\n!============Error Information/Solution =============!\r\n") +
        f.loesung + QStringLiteral("\r\n!============End of Information/Solution ============!\r\n");
    // Without a solution the frame lines are left out altogether rather than written empty.
    if (f.loesung.isEmpty()) {
      EXPECT_FALSE(details[0].contains("Solution"));
    } else {
      EXPECT_TRUE(details[0].contains(rahmen)) << details[0].toStdString();
    }
  }
}

TEST_F(ErrorRoutineTest, BugreportLinkIsPercentEncodedAndDialogStaysOpen) {
  dialoge.then([](QDialog& d) {
    auto& e = static_cast<frmError&>(d);
    e.cmdbugreport->click();
    EXPECT_TRUE(e.isVisible());
    e.cmdOK->click();
  });
  // The &, # and ? in the message must be percent-encoded in the body so they do not cut the
  // mailto query short.
  melde(5, QStringLiteral("Pfad & Datei #1 ?"), QStringLiteral("Module1: Sub x"));

  QString ordnerKodiert = ordner.path();
  // The slashes of the program folder are encoded too, as %2F, in the attachment path.
  ordnerKodiert.replace("/", "%2F");
  const QString erwartet =
      QStringLiteral("mailto:") + QString::fromLatin1(platform::kBugreportAddress) +
      "?Subject=trelvano%20Fehlerbericht%20%21"
      "&Body=Guten%20Tag%2C%0D%0ADas%20Programm%20Trelvano%20in%20der%20Version%20%202.%201"
      "%20hat%20einen%20Fehler%20verursacht.%0D%0A%0D%0A%0D%0A%0D%0A"
      "Error%205%3A%20Pfad%20%26%20Datei%20%231%20%3F%0D%0A"
      "Last%20DLL%20Error%3A%200%0D%0A"
      "Error%20Source%3A%20%0D%0A"
      "Procedure%3A%20Module1%3A%20Sub%20x%0D%0A"
      "Date%3A%2005.03.2024%20Time%3A%2014%3A07%3A09%0D%0A"
      "%0D%0A%0D%0AMit%20freundlichem%20Gru%C3%9F%0D%0A%0D%0AIhr%20Anwender"
      "&Attach=" +
      ordnerKodiert + "%2FErrorlog.txt";
  ASSERT_EQ(links.links.size(), 1);
  EXPECT_EQ(links.links[0], erwartet);
}

TEST_F(ErrorRoutineTest, DetailsButtonTogglesHeightCaptionAndDetailsBox) {
  dialoge.then([](QDialog& d) {
    auto& e = static_cast<frmError&>(d);
    const auto zustand = [&] {
      return std::make_tuple(e.height(), e.cmdDetails->text(), !e.txtDetails->isHidden());
    };
    // 119 and 225 are the collapsed and expanded heights; the arrows in the button's caption point
    // the way the next click will toggle.
    EXPECT_EQ(zustand(), std::make_tuple(119, QString("D&etails >>"), false));
    e.cmdDetails->click();
    EXPECT_EQ(zustand(), std::make_tuple(225, QString("<< D&etails"), true));
    e.cmdDetails->click();
    EXPECT_EQ(zustand(), std::make_tuple(119, QString("D&etails >>"), false));
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.cmdOK->isDefault());
    e.cmdOK->click();
  });
  melde(5, QStringLiteral("Invalid procedure call or argument"));
  EXPECT_EQ(dialoge.unexpected + dialoge.leftOpen, 0);
}

// The real modal show, with no event loop running: found as the active modal widget.
TEST_F(ErrorRoutineTest, RealModalDialogReturnsOnOk) {
  // Without a runner the dialog is shown for real and blocks in its own modal loop, so a timer
  // polls every 20 ms for it as the active modal widget.
  platform::setDialogRunner(nullptr);
  QString titel;
  bool modal = false;
  QElapsedTimer uhrzeit;
  uhrzeit.start();
  QTimer abfrage;
  abfrage.setInterval(20);
  QObject::connect(&abfrage, &QTimer::timeout, [&] {
    if (auto* e = qobject_cast<frmError*>(QApplication::activeModalWidget())) {
      abfrage.stop();
      titel = e->windowTitle();
      modal = e->isModal() && e->parentWidget() == nullptr;
      e->cmdOK->click();
    } else if (uhrzeit.elapsed() > 10000) {
      // After ten seconds, any error dialog is hidden so that the blocking show returns and the
      // test fails instead of hanging.
      abfrage.stop();
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<frmError*>(w)) w->hide();
      ADD_FAILURE() << "no modal error dialog appeared";
    }
  });
  abfrage.start();
  melde(5, QStringLiteral("Invalid procedure call or argument"));
  EXPECT_EQ(titel, "Fehler");
  EXPECT_TRUE(modal);
  EXPECT_FALSE(abfrage.isActive());
  platform::setDialogRunner(&dialoge);
}

TEST(ErrorFunctionTest, CorrectPathAndVersion) {
  const std::pair<QString, QString> faelle[] = {
      {"/daten/praxis", "/daten/praxis/"}, {"/daten/praxis/", "/daten/praxis/"}, {"", "/"}};
  for (const auto& [ein, aus] : faelle) {
    const QString arg = ein;
    // CorrectPath appends one slash only when it is missing, turns an empty path into "/", and
    // leaves its argument unchanged.
    EXPECT_EQ(CorrectPath(arg), aus);
    EXPECT_EQ(arg, ein);
  }
  EXPECT_EQ(GetVersion(), "2.1.0");
}

}  // namespace
