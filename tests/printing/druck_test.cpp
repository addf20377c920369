// The print dialog, the findings sheet and the notes printout, printed to PDF through the real
// main window and read back with poppler's pdftotext and pdftoppm.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>

#include "datastore/DB_Interface.h"
#include "findings/befund.h"
#include "findings/patientendaten.h"
#include "fixtures/druck_harness.h"
#include "fixtures/pdf_text.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/menues.h"
#include "platform/printers.h"
#include "platform/richtextbox.h"
#include "printing/frmprintfenster.h"
#include "printing/frmprtdlg.h"
#include "support/frmError.h"

// Failure messages show texts, not code units.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
// Makes gtest print QStringList values in failure messages as quoted, comma-separated texts, for
// example the page lines compared below.
[[maybe_unused]] static void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{\"" << l.join(QStringLiteral("\", \"")).toStdString() << "\"}";
}

namespace {

using Pdf = PdfText;
using Wort = PdfText::Wort;

// Builds the full path of a poppler tool. Only /usr/bin is looked at, and ohnePoppler checks the
// same place.
QString poppler(const char* programm) {
  return QStringLiteral("/usr/bin/") + QLatin1String(programm);
}

// Runs a program to its end, 30 s at most, and records a failure with its stderr on timeout or a
// non-zero exit. It returns stdout in every case, so callers still get whatever the program wrote.
QByteArray starte(const QString& programm, const QStringList& argumente) {
  QProcess p;
  p.start(programm, argumente);
  EXPECT_TRUE(p.waitForFinished(30000)) << programm.toStdString();
  EXPECT_EQ(p.exitCode(), 0) << programm.toStdString() << ": "
                             << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

// The page as a grey picture at 100 dpi.
QImage seitenbild(const QString& datei, const QString& ordner) {
  // With -singlefile, pdftoppm renders only the first page and writes it as ziel.png with no page
  // number, which is the name the next line reads.
  const QString ziel = ordner + QStringLiteral("/seite");
  starte(poppler("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                               QStringLiteral("-png"), QStringLiteral("-singlefile"), datei, ziel});
  // The picture is converted to 8-bit grey so pixel comparisons work the same whatever format the
  // file had.
  return QImage(ziel + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// Dark pixels in a rectangle of a picture.
int dunkle(const QImage& bild, const QRect& r) {
  // Any format is accepted. A pixel counts as dark when its grey value is below 128, and both the
  // bottom and right edges of r are included, so a 2x2 black rectangle gives 4.
  const QImage grau = bild.convertToFormat(QImage::Format_Grayscale8);
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += qGray(grau.pixel(x, y)) < 128;
  return n;
}

// The inside of item k's box in the composed sticker, in its pixels.
QRect kasteninneres(int k) {
  // Each inside is a 20x20 square at sticker column 420, starting one row below the item's value
  // in oben, then scaled by aufkleber_faktor. With a factor of 2, item 0 gives QRect(840, 154, 40,
  // 40).
  const int f = aufkleber_faktor;
  const int oben[] = {76, 117, 157, 198, 239, 279};
  return QRect(420 * f, (oben[k] + 1) * f, 20 * f, 20 * f);
}

// The fixture shows a patient in the real main window and uses three PDF-writing printers from a
// test catalogue. Each successful printout appends its file to katalog->documents, which is how
// drucke finds what was printed.
class DruckTest : public DruckHarness {
 protected:
  void SetUp() override {
    DruckHarness::SetUp();
    // Buero: printable area 20 x 28.7 cm; Empfang: the whole Letter sheet, no port value.
    ASSERT_NO_FATAL_FAILURE(pdfDrucker(
        {{QStringLiteral("Buero"), QStringLiteral("usb://Buero/Laser"), 5.0},
         {QStringLiteral("Empfang"), QString(), 0.0, QPageSize::Letter},
         {QStringLiteral("Kaputt"), QStringLiteral("lpd://kaputt"), 0.0, QPageSize::A4, true}},
        QStringLiteral("Buero")));
    // This patient produces the line "Patientin Muster, Dr. Eva, geb. 05.03.1960" that the sheet
    // tests expect.
    zeigePatientin(QStringLiteral("Dr."), QStringLiteral("Eva"), QStringLiteral("Muster"));
  }

  // seitenbild needs pdftoppm and pdffonts is looked for there too; tests that read PDFs skip when
  // either tool is missing.
  bool ohnePoppler() const {
    return !QFile::exists(poppler("pdftotext")) || !QFile::exists(poppler("pdftoppm"));
  }

  // Opens the dialog modally, lets `schritt` work on it; the step must close it. `fehler`
  // error reports are expected while it runs.
  void imDialog(std::function<void(frmprtdlg&)> schritt, int fehler = 0) {
    // Handlers are queued before the dialog opens. Each dialog that appears goes to the next
    // handler in line: first this step, then one handler per expected error report.
    dialoge.then([schritt](QDialog& d) {
      auto* dlg = qobject_cast<frmprtdlg*>(&d);
      ASSERT_NE(dlg, nullptr) << d.windowTitle().toStdString();
      schritt(*dlg);
    });
    for (int i = 0; i < fehler; ++i) erwarteFehler();
    zeige_druckdialog(true);
    warte();
    // Checks that the step really closed the dialog.
    EXPECT_EQ(frmprtdlg::geladen(), nullptr);
  }

  // The user picks a printer from the box.
  static void waehle(frmprtdlg& d, const QString& drucker) {
    // The ASSERT returns from this helper only; callers keep running.
    const int i = d.cbxprinters->findText(drucker);
    ASSERT_GE(i, 0);
    d.cbxprinters->setCurrentIndex(i);
    // setCurrentIndex alone does not emit activated. The dialog updates its status and port labels
    // on that signal, as if a user had picked the printer, so the signal is emitted by hand.
    emit d.cbxprinters->activated(i);
  }

  // Prints document 0 (findings sheet) or 1 (notes) on the current printer; returns the file.
  QString drucke(int dokument, int fehler = 0) {
    // The document count is taken before printing, so a failed print, which adds no file, returns
    // an empty path rather than an older file.
    const qsizetype vorher = katalog->documents.size();
    imDialog(
        [dokument](frmprtdlg& d) {
          // The chosen document must be selectable; the notes, for example, need their file.
          EXPECT_TRUE(d.optwas[dokument]->isEnabled());
          d.optwas[dokument]->setChecked(true);
          d.cmdOK->click();
        },
        fehler);
    return katalog->documents.size() > vorher ? katalog->documents.last() : QString();
  }

  // The check boxes as the user left them; the write-back is not what these tests look at.
  void kreuze(std::initializer_list<int> angekreuzt) {
    // wird_gefuellt stays set while the boxes change, so the changes are made as a fill rather
    // than as user edits.
    wird_gefuellt = true;
    // All befundpunkte boxes are cleared first, so only the listed items end up ticked.
    for (int k = 0; k < befundpunkte; ++k) f->chkmnu[k]->setChecked(false);
    for (int k : angekreuzt) f->chkmnu[k]->setChecked(true);
    wird_gefuellt = false;
  }

  // The notes box holds rtf and its file exists, so that "Notizen" can be chosen.
  void notizen(const QByteArray& rtf) {
    // Saving to notizdatei creates the notes file for the examination, and the dialog enables the
    // notes option only when that file exists.
    f->txtnotizen->setTextRTF(rtf);
    f->txtnotizen->saveFile(notizdatei());
  }

  // Every error report: the error dialog's details; the dialog is closed with "O&K".
  void erwarteFehler() {
    // Each expected report is one queued handler. It collects the error dialog's details, which
    // tests match against texts such as "Error 482: ...".
    dialoge.then([this](QDialog& d) {
      auto* e = qobject_cast<frmError*>(&d);
      ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
      fehler << e->Details();
      e->cmdOK->click();
    });
  }

  // Holds the details of every error report, in the order the reports were shown.
  QStringList fehler;
};

// ---------------------------------------------------------------------------------------
// Print dialog

TEST_F(DruckTest, DialogListsPrintersAndTheChoiceHoldsForTheRunAlsoWhenCancelled) {
  imDialog([this](frmprtdlg& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Drucken des CMD-Befundes"));
    // The three catalogue printers appear in the order SetUp gave them.
    ASSERT_EQ(d.cbxprinters->count(), 3);
    EXPECT_EQ(d.cbxprinters->itemText(2), QStringLiteral("Kaputt"));
    EXPECT_EQ(d.cbxprinters->currentText(), QStringLiteral("Buero"));
    // The printer the dialog opens on is labelled "Standard Drucker". After a pick, the default
    // shows "Standarddrucker; Bereit" and any other printer "Bereit".
    EXPECT_EQ(d.lblStatus->text(), QStringLiteral("Standard Drucker"));
    EXPECT_EQ(d.lblPort->text(), QStringLiteral("usb://Buero/Laser"));
    EXPECT_TRUE(d.optwas[0]->isChecked());
    EXPECT_FALSE(d.optwas[2]->isEnabled());
    bildschirmfoto(&d, QStringLiteral("druckdialog"));

    waehle(d, QStringLiteral("Empfang"));
    EXPECT_EQ(d.lblStatus->text(), QStringLiteral("Bereit"));
    // Empfang was set up without a port value, so the label shows its placeholder text.
    EXPECT_EQ(d.lblPort->text(), QStringLiteral("--Not String--"));
    waehle(d, QStringLiteral("Buero"));
    EXPECT_EQ(d.lblStatus->text(), QStringLiteral("Standarddrucker; Bereit"));
    EXPECT_EQ(d.lblPort->text(), QStringLiteral("usb://Buero/Laser"));

    waehle(d, QStringLiteral("Empfang"));
    d.cmdPropert->click();  // the driver's dialog of the printer just chosen
    waehle(d, QStringLiteral("Kaputt"));
    d.cmdPropert->click();  // cannot be opened: nothing shown, no message
    waehle(d, QStringLiteral("Empfang"));
    d.cmdCANCEL->click();
  });
  // Only Empfang's page setup was recorded; Kaputt's could not be opened and left no entry.
  EXPECT_EQ(katalog->properties, QStringList{QStringLiteral("Empfang")});
  // Even after Abbruch, the last printer picked stays current for the rest of the run.
  EXPECT_EQ(platform::currentPrinterName(), QStringLiteral("Empfang"));

  // The next opening starts from that printer, and printouts go to it.
  imDialog([](frmprtdlg& d) {
    EXPECT_EQ(d.cbxprinters->currentText(), QStringLiteral("Empfang"));
    // standarddrucker holds the printer the dialog opened on, which is now the one picked before.
    EXPECT_EQ(d.standarddrucker, QStringLiteral("Empfang"));
    EXPECT_EQ(d.lblStatus->text(), QStringLiteral("Standard Drucker"));
    d.close();  // the close box: as Abbruch
  });
  // Neither cancelling nor closing the dialog printed anything.
  EXPECT_EQ(katalog->documents, QStringList());
  // File names start with the printer's name, so this shows the print went to Empfang.
  EXPECT_TRUE(QFileInfo(drucke(0)).fileName().startsWith(QStringLiteral("Empfang-")));
}

TEST_F(DruckTest, NoPrinterInstalledGivesTheMessageAndNoDialog) {
  // An empty catalogue with no default and a reset current printer leaves no printer at all.
  katalog->entries.clear();
  katalog->defaultName.clear();
  platform::resetCurrentPrinter();
  // The message box double answers OK and records the request checked below.
  boxen.answer(platform::MsgResult::OK);
  zeige_druckdialog(true);
  warte();
  ASSERT_EQ(boxen.requests().size(), 1u);
  const platform::MsgRequest& r = boxen.requests()[0];
  EXPECT_EQ(r.text,
            QStringLiteral("Achtung! Es ist anscheinend kein Standard- Drucker installiert. "
                           "Deshalb wird der Druckdialog geschlossen. Bitte installieren "
                           "Sie erst den entsprechenden Druckertreiber."));
  EXPECT_EQ(r.title, QStringLiteral("Schwerwiegender Fehler"));
  EXPECT_EQ(r.icon, platform::MsgIcon::Critical);
  EXPECT_EQ(r.buttons, platform::MsgButtons::OK);
  // No dialog was shown at all, neither modal nor modeless.
  EXPECT_TRUE(dialoge.titles.isEmpty());
  EXPECT_EQ(frmprtdlg::geladen(), nullptr);
}

TEST_F(DruckTest, NotesCanBeChosenOnlyWhenTheExaminationsNotesFileExists) {
  notizen("{\\rtf1 Kiefer knackt.}");
  struct Fall {
    const char* nachname;
    bool waehlbar;
  } faelle[] = {{"Muster", true}, {"  Muster ", true}, {"Mustermann", false}};
  // The test expects the surname's outer blanks to be ignored when the notes file is looked up: "
  // Muster " finds Muster's file, but "Mustermann" does not.
  for (const Fall& fall : faelle) {
    f->txt_nachname->setText(QString::fromUtf8(fall.nachname));
    imDialog([&](frmprtdlg& d) {
      EXPECT_EQ(d.optwas[1]->isEnabled(), fall.waehlbar) << fall.nachname;
      d.cmdCANCEL->click();
    });
  }
}

// setze_druckdialog installs the function the menu calls. The menu opens the dialog modeless,
// outside the queue, so no title is recorded.
TEST_F(DruckTest, MenuOpensTheDialogModelessAndThePrintButtonsModal) {
  // As the start-up wires it.
  setze_druckdialog(zeige_druckdialog);
  f->mnudrucken->trigger();
  frmprtdlg* d = frmprtdlg::geladen();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(dialoge.titles.isEmpty());
  f->mstmenu->setCurrentIndex(1);
  // While the modeless dialog is loaded, a print button brings it to the front instead of opening
  // a second one.
  klick(f->cmdprint[0]);  // the open dialog comes to the front; no second one
  EXPECT_EQ(frmprtdlg::geladen(), d);
  EXPECT_TRUE(dialoge.titles.isEmpty());
  d->cmdCANCEL->click();
  warte();
  EXPECT_EQ(frmprtdlg::geladen(), nullptr);

  // The notes tab's button: modal; the sheet leaves the window on "Kurzbefund".
  f->mstmenu->setCurrentIndex(2);
  // The notes tab's button opens the dialog modally, so a queued handler has to press OK.
  dialoge.then([](QDialog& dlg) { qobject_cast<frmprtdlg*>(&dlg)->cmdOK->click(); });
  klick(f->cmdprint[1]);
  EXPECT_EQ(dialoge.titles, QStringList{QStringLiteral("Drucken des CMD-Befundes")});
  EXPECT_EQ(f->mstmenu->currentIndex(), 1);
  EXPECT_EQ(katalog->documents.size(), 1);
}

// zeige_druckdialog(false) returns with the dialog still open, so the window can change before OK.
// The printout must show the first name typed after opening.
TEST_F(DruckTest, ModelessDialogPrintsTheWindowAsItIsAtOk) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  zeige_druckdialog(false);
  frmprtdlg* d = frmprtdlg::geladen();
  ASSERT_NE(d, nullptr);
  f->txt_vorname->setText(QStringLiteral("Eva-Maria"));
  d->cmdOK->click();
  warte();
  EXPECT_EQ(frmprtdlg::geladen(), nullptr);
  ASSERT_EQ(katalog->documents.size(), 1);
  EXPECT_TRUE(
      liesPdf(katalog->documents[0])
          .zeilen.contains(QStringLiteral("Patientin Muster, Dr. Eva-Maria, geb. 05.03.1960")));
}

// The dialog opened from the menu stays open while a date is typed in the main window: OK
// judges that date before anything is printed. A refused date prints nothing and leaves the
// dialog open; corrected, what is printed is what is stored.
TEST_F(DruckTest, ADateTypedBesideTheOpenDialogIsJudgedBeforeAnythingIsPrinted) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  struct Fall {
    const char* name;
    bool untersuchung;
    int dokument;
    const char *tag, *monat;  // corrected to these
    QString gedruckt;         // the printed line naming the date
    const char* gespeichert;
  };
  // In each case the impossible date 31.04 is typed into one date pair and then corrected.
  // gedruckt is a printed line that shows the date, and gespeichert is the stored value, day,
  // month and year with no dots.
  const Fall faelle[] = {
      {"birth date, findings sheet", false, 0, "30", "4",
       "Patientin Muster, Dr. Eva, geb. 30.04.1960", "30041960"},
      {"examination date, findings sheet", true, 0, "3", "04", "vom 03.04.2010", "03042010"},
      {"birth date, notes", false, 1, "30", "04", "Notizen zu Dr. Muster, Eva :", "30041960"},
  };
  setze_druckdialog(zeige_druckdialog);
  // Types the way a user does: focus the box, select its text, then send one key event per
  // character so the edit handlers run.
  auto tippe = [](QComboBox* box, const QString& text) {
    fokus(box);
    box->lineEdit()->selectAll();
    for (QChar c : text) taste(c.unicode(), Qt::NoModifier, QString(c));
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    // Each case starts from a fresh main window and database, so a date stored in one case cannot
    // carry over to the next.
    schliesseDruck();
    setze_druckdialog(zeige_druckdialog);
    zerstoere_hauptform();
    setze_datenbank_zurueck();
    // The notes saved under the corrected date by the case before.
    for (const QString& alt : QDir(datenordner()).entryList({"*.rtf"}))
      QFile::remove(datenordner() + alt);
    zeigePatientin(QStringLiteral("Dr."), QStringLiteral("Eva"), QStringLiteral("Muster"));
    if (fall.dokument == 1) notizen("{\\rtf1\\ansi Befund\\par\n}");
    const char* feld = fall.untersuchung ? "UNTDATUM" : "GEBDATUM";
    // The stored value before typing, used to prove that the refused date is not written.
    const QString vorher = lies("person.fct")[0][feld];
    QComboBox* tag = fall.untersuchung ? f->cbo_unt_tag : f->cbo_geb_tag;
    QComboBox* monat = fall.untersuchung ? f->cbo_unt_monat : f->cbo_geb_monat;

    f->mnudrucken->trigger();
    frmprtdlg* d = frmprtdlg::geladen();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isModal());
    d->optwas[fall.dokument]->setChecked(true);
    // Tab leaves the day box before the month is typed, just as a user moves between fields.
    tippe(tag, "31");
    taste(Qt::Key_Tab);
    tippe(monat, "04");
    const size_t meldungen = boxen.requests().size();
    // This is the answer to the refusal message expected on the next click.
    boxen.answer(platform::MsgResult::OK);
    klick(d->cmdOK);
    // Exactly one message appears, and it names the refused day and month.
    ASSERT_EQ(boxen.requests().size(), meldungen + 1);
    EXPECT_TRUE(boxen.requests().back().text.contains("\"31.04.")) << boxen.requests().back().text.toStdString();
    // The streamed text is only evaluated on failure, which is exactly when a document exists to
    // read.
    EXPECT_TRUE(katalog->documents.isEmpty())
        << liesPdf(katalog->documents[0]).zeilen.join(" | ").toStdString();
    // The dialog stays open so the date can be corrected.
    ASSERT_EQ(frmprtdlg::geladen(), d);
    EXPECT_EQ(lies("person.fct")[0][feld], vorher);

    tippe(tag, fall.tag);
    taste(Qt::Key_Tab);
    tippe(monat, fall.monat);
    klick(d->cmdOK);
    // No further message appears, so the corrected date passed.
    EXPECT_EQ(boxen.requests().size(), meldungen + 1);
    EXPECT_EQ(frmprtdlg::geladen(), nullptr);
    ASSERT_EQ(katalog->documents.size(), 1);
    EXPECT_TRUE(liesPdf(katalog->documents[0]).zeilen.contains(fall.gedruckt))
        << liesPdf(katalog->documents[0]).zeilen.join(" | ").toStdString();
    // The date that was printed is also the date now stored.
    EXPECT_EQ(lies("person.fct")[0][feld], fall.gespeichert);
    // The list is cleared so the next case's count starts from zero.
    katalog->documents.clear();
  }
}


// A record whose surname has just been emptied is not stored, yet a date typed beside it is
// still judged: the sheet never shows a day the calendar lacks.
TEST_F(DruckTest, ADateTypedBesideAnEmptiedNameIsJudgedToo) {
  setze_druckdialog(zeige_druckdialog);
  f->mnudrucken->trigger();
  frmprtdlg* d = frmprtdlg::geladen();
  ASSERT_NE(d, nullptr);
  fokus(f->txt_nachname);
  f->txt_nachname->selectAll();
  // Backspace over the selected text empties the surname.
  taste(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
  // Uses the same per-key typing as tippe in the test above.
  for (auto [box, text] : {std::pair{f->cbo_geb_tag, QStringLiteral("31")},
                           std::pair{f->cbo_geb_monat, QStringLiteral("04")}}) {
    fokus(box);
    box->lineEdit()->selectAll();
    for (QChar c : text) taste(c.unicode(), Qt::NoModifier, QString(c));
  }
  const size_t meldungen = boxen.requests().size();
  boxen.answer(platform::MsgResult::OK);
  klick(d->cmdOK);
  ASSERT_EQ(boxen.requests().size(), meldungen + 1);
  // The year comes from the stored 1960, so the refused date reads "31.04.1960".
  EXPECT_TRUE(boxen.requests().back().text.startsWith("\"31.04.1960\" ist kein gültiges Datum"))
      << boxen.requests().back().text.toStdString();
  EXPECT_TRUE(katalog->documents.isEmpty())
      << liesPdf(katalog->documents[0]).zeilen.join(" | ").toStdString();
  EXPECT_EQ(frmprtdlg::geladen(), d);
  // After the refusal the boxes show the stored date 05.03 again.
  EXPECT_EQ(f->cbo_geb_tag->currentText() + "." + f->cbo_geb_monat->currentText(), "05.03");
  EXPECT_EQ(lies("person.fct")[0]["GEBDATUM"], "05031960");
}
// ---------------------------------------------------------------------------------------
// Findings sheet

TEST_F(DruckTest, FindingsSheetOnA4FromTheTopLeftOfThePrintableArea) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  // Buero's printable area is 20 x 28.7 cm with 0.5 cm around it: the left edge is 2.5 cm in
  // and the title 5.5 cm down. Empfang prints on the whole (Letter) sheet, which the findings
  // sheet turns into A4: 2 and 5 cm.
  struct Fall {
    const char* drucker;
    double links, oben;
    double papierbreite, papierhoehe;  // the printer's own
  } faelle[] = {{"Buero", 0.5 + 2.5, 0.5 + 5.5, 21.0, 29.7}, {"Empfang", 2.0, 5.0, 21.59, 27.94}};
  kreuze({0, 2});
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.drucker);
    // setCurrentPrinter skips the picking, and the dialog then opens on this printer.
    platform::setCurrentPrinter(QString::fromUtf8(fall.drucker));
    // Starting on tab 2 shows that printing the sheet switches to tab 1.
    f->mstmenu->setCurrentIndex(2);
    const Pdf pdf = liesPdf(drucke(0));
    EXPECT_EQ(f->mstmenu->currentIndex(), 1);

    EXPECT_EQ(pdf.seiten, 1);
    // The page is A4, 21.0 x 29.7 cm, even on Empfang's Letter paper.
    EXPECT_NEAR(pdf.breite, 21.0, 0.01);
    EXPECT_NEAR(pdf.hoehe, 29.7, 0.01);
    const QStringList erwartet = {
        QStringLiteral("CMD-Kurzbefund nach Quendt/Morbeck"),
        QStringLiteral("vom 01.02.2010"),
        QStringLiteral("Patientin Muster, Dr. Eva, geb. 05.03.1960"),
        QStringLiteral("Auswertung:"),
        QStringLiteral(
            "Das Vorliegen einer behandlungswürdigen Craniomandibulären Dysfunktion (CMD)"),
        QStringLiteral("ist wahrscheinlich!")};
    EXPECT_EQ(pdf.zeilen, erwartet);

    // wort returns the first word with this text, or null. Its x0 and y0 are the top-left corner
    // and y1 the bottom, all in centimetres from the sheet's corner.
    const Wort* titel = pdf.wort(QStringLiteral("CMD-Kurzbefund"));
    const Wort* patient = pdf.wort(QStringLiteral("Patientin"));
    const Wort* auswertung = pdf.wort(QStringLiteral("Auswertung:"));
    ASSERT_TRUE(titel && patient && auswertung);
    EXPECT_NEAR(titel->x0, fall.links, 0.05);
    EXPECT_NEAR(titel->y0, fall.oben, 0.1);
    EXPECT_NEAR(patient->x0, fall.links, 0.05);
    // The 6.66 cm high picture lies between the patient line and "Auswertung: ".
    EXPECT_GT(auswertung->y0 - patient->y1, 6.66);
    EXPECT_LT(auswertung->y0 - patient->y1, 8.0);
  }
}

// "Eigenschaften" opens the driver's page setup on the printer; landscape chosen there once
// gave a landscape sheet, its left margin negative and the verdict line off the page. Both
// layouts are portrait: the findings sheet on A4, the notes on the printer's paper.
TEST_F(DruckTest, LandscapeFromThePageSetupStillPrintsPortraitA4) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  // Every page setup opened through the catalogue turns the printer to landscape.
  katalog->pageSetup = [](QPrinter& p) { p.setPageOrientation(QPageLayout::Landscape); };
  notizen("{\\rtf1 Kiefer knackt.}");
  kreuze({0, 2, 4});
  struct Fall {
    const char* drucker;
    double links, oben;
    double papierbreite, papierhoehe;  // the printer's own
  } faelle[] = {{"Buero", 0.5 + 2.5, 0.5 + 5.5, 21.0, 29.7}, {"Empfang", 2.0, 5.0, 21.59, 27.94}};
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.drucker);
    // Picks the printer and opens its page setup, then cancels, which leaves the printer in
    // landscape for the print that follows.
    auto querformat = [&] {
      imDialog([&](frmprtdlg& d) {
        waehle(d, QString::fromUtf8(fall.drucker));
        d.cmdPropert->click();
        d.cmdCANCEL->click();
      });
      ASSERT_EQ(platform::printer().orientation(), QPageLayout::Landscape);
    };
    querformat();
    const Pdf notiz = liesPdf(drucke(1));
    // The notes are portrait on the printer's own paper, not turned to landscape.
    EXPECT_NEAR(notiz.breite, fall.papierbreite, 0.01);
    EXPECT_NEAR(notiz.hoehe, fall.papierhoehe, 0.01);
    EXPECT_EQ(notiz.zeilen.value(1), QStringLiteral("Kiefer knackt."));

    querformat();
    const Pdf bogen = liesPdf(drucke(0));
    EXPECT_EQ(bogen.seiten, 1);
    EXPECT_NEAR(bogen.breite, 21.0, 0.01);
    EXPECT_NEAR(bogen.hoehe, 29.7, 0.01);
    const Wort* titel = bogen.wort(QStringLiteral("CMD-Kurzbefund"));
    ASSERT_NE(titel, nullptr);
    EXPECT_NEAR(titel->x0, fall.links, 0.05);
    EXPECT_NEAR(titel->y0, fall.oben, 0.1);
    // With items 0, 2 and 4 ticked, the verdict line is still on the page.
    EXPECT_EQ(bogen.zeilen.value(5), QStringLiteral("ist sehr wahrscheinlich!"));
  }
}

TEST_F(DruckTest, VerdictAndCrossesFollowTheTickedBoxes) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  struct Fall {
    std::vector<int> angekreuzt;
    bool halb1;  // box 1 half ticked: neither crossed nor counted
    const char* urteil;
  } faelle[] = {{{}, false, "ist unwahrscheinlich!"},
                {{3}, false, "ist unwahrscheinlich!"},
                {{0, 4}, false, "ist wahrscheinlich!"},
                {{0, 5}, true, "ist wahrscheinlich!"},
                {{0, 1, 2, 3, 4, 5}, false, "ist sehr wahrscheinlich!"}};
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.urteil);
    wird_gefuellt = true;
    for (int k = 0; k < befundpunkte; ++k) {
      // Only box 1, and only in the half-ticked case, is made tristate, so PartiallyChecked can be
      // set on it; every other box goes back to two states.
      f->chkmnu[k]->setTristate(k == 1 && fall.halb1);
      f->chkmnu[k]->setCheckState(Qt::Unchecked);
    }
    for (int k : fall.angekreuzt) f->chkmnu[k]->setCheckState(Qt::Checked);
    if (fall.halb1) f->chkmnu[1]->setCheckState(Qt::PartiallyChecked);
    wird_gefuellt = false;

    const Pdf pdf = liesPdf(drucke(0));
    EXPECT_EQ(pdf.zeilen.value(5), QString::fromUtf8(fall.urteil));

    // frmprintfenster stays loaded after printing, and its composed sticker picture shows the
    // crosses.
    const frmprintfenster* r = frmprintfenster::geladen();
    ASSERT_NE(r, nullptr);  // stays loaded after the sheet
    for (int k = 0; k < befundpunkte; ++k) {
      // Box 1 is never in the list in the half-ticked case, so it must stay clean.
      const bool kreuz =
          std::find(fall.angekreuzt.begin(), fall.angekreuzt.end(), k) != fall.angekreuzt.end();
      // Any dark pixel inside a box counts as a cross; the Aufkleber test shows the empty sticker
      // has none there.
      EXPECT_EQ(dunkle(r->aufkleber(), kasteninneres(k)) > 0, kreuz) << "box " << k;
    }
  }
}

TEST_F(DruckTest, CrossesLandInTheItemBoxesOnThePage) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  // One crossed item against none: the verdict stays the same, so the pages differ only in
  // the cross. Buero's picture starts 3 cm from the sheet's left edge and is 10 cm wide; the
  // cross spans sticker columns 425 to 437 of 482.
  kreuze({});
  // The page with nothing crossed is the reference that each crossed page is compared with.
  const QImage leer = seitenbild(drucke(0), pdfs.path());
  std::vector<QRect> kreuzflaechen;
  for (int k : {0, 5}) {
    kreuze({k});
    const QImage mit = seitenbild(drucke(0), pdfs.path());
    ASSERT_EQ(mit.size(), leer.size());
    QRect r;
    for (int y = 0; y < mit.height(); ++y)
      for (int x = 0; x < mit.width(); ++x)
        if (std::abs(qGray(mit.pixel(x, y)) - qGray(leer.pixel(x, y))) > 60) r |= QRect(x, y, 1, 1);
    ASSERT_FALSE(r.isEmpty()) << "item " << k;
    kreuzflaechen.push_back(r);
    // 100 dpi is about 39.37 pixels per cm. Column 425 of 482 across 10 cm lies 3 + 8.82 ≈ 11.82
    // cm in, column 438 lies ≈ 12.09 cm in, 15 of 321 rows over 6.66 cm are ≈ 0.31 cm, and rows 79
    // to 282 are ≈ 4.21 cm apart.
    const double cm = 100 / 2.54;
    EXPECT_NEAR(r.left() / cm, 3.0 + 425.0 / 482 * 10, 0.06) << "item " << k;
    EXPECT_NEAR(r.right() / cm, 3.0 + 438.0 / 482 * 10, 0.06) << "item " << k;
    EXPECT_NEAR(r.height() / cm, 15.0 / 321 * 6.66, 0.06) << "item " << k;
  }
  // Items 0 and 5 lie 282 - 79 sticker rows apart.
  EXPECT_NEAR((kreuzflaechen[1].top() - kreuzflaechen[0].top()) / (100 / 2.54),
              (282.0 - 79) / 321 * 6.66, 0.05);
}

TEST_F(DruckTest, PatientLineAsBuiltFromTheBoxes) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  struct Fall {
    int anrede;  // -1 neither option
    const char *titel, *tag, *monat, *jahr, *zeile;
  } faelle[] = {
      {1, "", "05", "03", "1960", "Patient Muster, Eva, geb. 05.03.1960"},
      {-1, "Dr.", "05", "03", "1960", "Patient Muster, Dr. Eva, geb. 05.03.1960"},
      {0, "", "", "", "", "Patientin Muster, Eva, geb. . ."},
      {0, "Prof. ", "5", "3", " 1975", "Patientin Muster, Prof. Eva, geb. 5.3.1975"},
      {0, "Dr.", "05", "03", "19605", "Patientin Muster, Dr. Eva, geb. 05.03.1960"},
  };
  // Blank date parts still print their dots. The outer blanks of "Prof. " and " 1975" are dropped,
  // and the year "19605" prints as 1960.
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.zeile);
    wird_gefuellt = true;
    if (fall.anrede < 0) {
      // A group of auto-exclusive radio buttons cannot be left with none checked, so exclusivity
      // is turned off to clear them and then turned back on.
      for (QRadioButton* o : f->opt_herrfrau) o->setAutoExclusive(false), o->setChecked(false);
      for (QRadioButton* o : f->opt_herrfrau) o->setAutoExclusive(true);
    } else {
      f->opt_herrfrau[fall.anrede]->setChecked(true);
    }
    f->txt_titel->setText(QString::fromUtf8(fall.titel));
    f->cbo_geb_tag->setEditText(QString::fromUtf8(fall.tag));
    f->cbo_geb_monat->setEditText(QString::fromUtf8(fall.monat));
    f->cbo_geb_jahr->setEditText(QString::fromUtf8(fall.jahr));
    wird_gefuellt = false;
    const Pdf pdf = liesPdf(drucke(0));
    EXPECT_EQ(pdf.zeilen.value(2), QString::fromUtf8(fall.zeile));
  }
}

// ---------------------------------------------------------------------------------------
// Notes printout

TEST_F(DruckTest, NotesPrintLineByLineInTwelvePointAndLeaveTheBoxAsItWas) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  // One word of exactly 70 characters: over 55 but not over 70, so it prints unbroken.
  const QString siebzig =
      QStringLiteral("Siebzig") + QString(62, QLatin1Char('x')) + QStringLiteral("!");
  // The box holds bold 20-point Arial (fs40 counts half-points), leading blanks, an empty
  // paragraph, the 70-character word, and 89 characters of 9-letter words. Each of those words
  // plus a blank is 10 characters; the sixth takes the line to 60, past 55, so the break falls
  // after "Lambdamyn".
  notizen(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs40\\b Befund fett\\b0\\par\n"
                     "   eingerueckt   \\par\n\\par\n") +
          siebzig.toLatin1() +
          "\\par\nAlphabeta Gammadelt Epsilonzz Zetaetath Iotakappa Lambdamyn Nyxixomik "
          "Rhosigmat}");
  // The box's RTF before printing, used to show that the printout leaves it untouched.
  const QByteArray vorher = f->txtnotizen->textRTF();
  // Empfang is picked because its Letter sheet (21.59 x 27.94 cm) shows that the notes keep the
  // printer's paper.
  platform::setCurrentPrinter(QStringLiteral("Empfang"));  // Letter: the notes keep it

  const Pdf pdf = liesPdf(drucke(1));
  EXPECT_EQ(f->txtnotizen->textRTF(), vorher);
  EXPECT_EQ(frmprintfenster::geladen(), nullptr);
  // No temporary RTF is left behind in the program folder.
  EXPECT_FALSE(QFile::exists(programmordner() + QStringLiteral("/tempo.rtf")));

  EXPECT_NEAR(pdf.breite, 21.59, 0.01);
  EXPECT_NEAR(pdf.hoehe, 27.94, 0.01);
  EXPECT_EQ(pdf.zeilen,
            (QStringList{
                QStringLiteral("Notizen zu Dr. Muster, Eva :"),
                QStringLiteral("Befund fett"),
                QStringLiteral("eingerueckt"),
                siebzig,
                QStringLiteral("Alphabeta Gammadelt Epsilonzz Zetaetath Iotakappa Lambdamyn"),
                QStringLiteral("Nyxixomik Rhosigmat"),
            }));
  const Wort* kopf = pdf.wort(QStringLiteral("Notizen"));
  const Wort* befund = pdf.wort(QStringLiteral("Befund"));
  const Wort* eingerueckt = pdf.wort(QStringLiteral("eingerueckt"));
  const Wort* alpha = pdf.wort(QStringLiteral("Alphabeta"));
  ASSERT_TRUE(kopf && befund && eingerueckt && alpha);
  // The notes start 1.5 cm from the left and 2.5 cm from the top of the sheet.
  EXPECT_NEAR(kopf->x0, 1.5, 0.05);
  EXPECT_NEAR(kopf->y0, 2.5, 0.1);
  EXPECT_NEAR(eingerueckt->x0, 1.5, 0.05);  // blanks at the start do not show
  // One empty 14-point line below the heading; the empty paragraph is an empty line too.
  const double zeile12 = eingerueckt->y0 - befund->y0;
  // zeile12 is the pitch of one 12-point line, measured between two plain lines. From the heading
  // to the first line there must be more than two 14-point pitches, the heading and one empty
  // line, with a 5% tolerance.
  EXPECT_GT(befund->y0 - kopf->y0, 2 * zeile12 * 14 / 12 * 0.95);
  // The empty paragraph lies between "eingerueckt" and the 70-character line, so they are exactly
  // two pitches apart.
  EXPECT_NEAR(pdf.wort(siebzig)->y0 - eingerueckt->y0, 2 * zeile12, 0.02);
  // 12 points and not bold, whatever the box had: the same height as the plain lines.
  EXPECT_NEAR(befund->y1 - befund->y0, alpha->y1 - alpha->y0, 0.01);
  const QString schriften =
      QString::fromUtf8(starte(poppler("pdffonts"), {katalog->documents.last()}));
  // The whole file uses exactly one bold font; the bold run in the box did not add another.
  EXPECT_EQ(schriften.count(QStringLiteral("Bold")), 1) << schriften.toStdString();
}

// The findings sheet is A4 on any printer; the notes after it keep the printer's paper.
TEST_F(DruckTest, NotesAfterAFindingsSheetKeepThePrintersPaper) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  notizen("{\\rtf1 Kiefer knackt.}");
  platform::setCurrentPrinter(QStringLiteral("Empfang"));
  // The sheet is A4 wide at 21.0 cm, and the notes that follow are back on Letter.
  EXPECT_NEAR(liesPdf(drucke(0)).breite, 21.0, 0.01);
  const Pdf pdf = liesPdf(drucke(1));
  EXPECT_NEAR(pdf.breite, 21.59, 0.01);
  EXPECT_NEAR(pdf.hoehe, 27.94, 0.01);
  EXPECT_EQ(pdf.zeilen.value(1), QStringLiteral("Kiefer knackt."));
}

TEST_F(DruckTest, NotesLongerThanThePageGoOnTheNextPage) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  QByteArray rtf = "{\\rtf1 ";
  // 80 paragraphs plus the heading make 81 lines, more than one page holds.
  for (int i = 1; i <= 80; ++i) rtf += "Zeile " + QByteArray::number(i) + "\\par\n";
  notizen(rtf + "}");
  const Pdf pdf = liesPdf(drucke(1));
  EXPECT_EQ(pdf.seiten, 2);
  ASSERT_EQ(pdf.zeilen.size(), 81);
  EXPECT_EQ(pdf.zeilen.last(), QStringLiteral("Zeile 80"));
  // No word reaches the bottom 0.5 cm of the sheet, so lines move to page two before the edge.
  for (const Wort& w : pdf.woerter) EXPECT_LT(w.y1, pdf.hoehe - 0.5) << w.text.toStdString();
}

// Every pass of the breaking rule adds an empty line at the end; on a new page those would
// be blank sheets. Paragraphs of 3,288 and 29,599 characters gave 3 and 19 pages, the last 1
// and 9 of them blank.
TEST_F(DruckTest, LongParagraphsPrintNoBlankSheets) {
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  // No "ff", "fi" or "fl": pdftotext would read them back as ligatures.
  const char* woerter[] = {"Kiefergelenk", "knackt", "beim", "Mundschluss", "links,",
                           "Mundweite", "eingeschraenkt", "auf", "38", "mm;", "Palpation",
                           "des", "Masseters", "schmerzhaft", "rechts."};
  // A fixed seed for a linear congruential generator, so the paragraphs are the same on every run.
  quint32 zufall = 1;
  for (const int laenge : {3288, 29599}) {
    SCOPED_TRACE(laenge);
    QString absatz;
    while (absatz.size() < laenge) {
      zufall = zufall * 1103515245u + 12345u;
      // (zufall >> 16) % 15 picks one of the 15 words.
      absatz += QString::fromLatin1(woerter[(zufall >> 16) % 15]) + QLatin1Char(' ');
    }
    // The paragraph is exactly laenge characters long and ends in 'x' rather than a blank.
    absatz.truncate(laenge - 1);
    absatz += QLatin1Char('x');
    notizen("{\\rtf1 " + absatz.toLatin1() + "}");

    QStringList textzeilen;
    // The expected lines come from the breaking function itself, trimmed and with empty lines
    // dropped; after the heading, the PDF must match them one for one.
    for (const QString& z : brich_notizen_um(absatz + QStringLiteral("\r\n")).split(u'\n'))
      if (!z.trimmed().isEmpty()) textzeilen << z.trimmed();
    const QString datei = drucke(1);
    const Pdf pdf = liesPdf(datei);
    ASSERT_EQ(pdf.zeilen.size(), textzeilen.size() + 1);
    for (qsizetype i = 0; i < textzeilen.size(); ++i)
      ASSERT_EQ(pdf.zeilen[i + 1], textzeilen[i]) << "line " << i;

    // Every page, the last one too, holds text, and the pages before the last are full.
    std::vector<int> zeilen_je_seite;
    for (int seite = 1; seite <= pdf.seiten; ++seite) {
      const QString nummer = QString::number(seite);
      const QString text = QString::fromUtf8(
          starte(poppler("pdftotext"), {QStringLiteral("-f"), nummer, QStringLiteral("-l"),
                                        nummer, QStringLiteral("-layout"), datei,
                                        QStringLiteral("-")}));
      // Counts the non-empty -layout lines of one page.
      zeilen_je_seite.push_back(int(text.split(u'\n', Qt::SkipEmptyParts).size()));
      EXPECT_FALSE(text.trimmed().isEmpty()) << "page " << seite;
    }
    ASSERT_GE(pdf.seiten, 2);
    // erste is the number of text lines on page 1 without the heading; volle is a full page, taken
    // from page 2.
    const int erste = zeilen_je_seite[0] - 1, volle = zeilen_je_seite[1];
    const int n = int(textzeilen.size());
    // The first page plus the rest rounded up to full pages. For example, n = 100, erste = 50 and
    // volle = 52 give 1 + (50 + 51) / 52 = 2 pages.
    EXPECT_EQ(pdf.seiten, 1 + (n - erste + volle - 1) / volle);
  }
}

TEST_F(DruckTest, BlankOrOneCharacterNotesPrintNothing) {
  // One box holds only blanks, the other a single character with blanks around it.
  for (const char* rtf : {"{\\rtf1    }", "{\\rtf1  x }"}) {
    notizen(rtf);
    drucke(1);
    // Nothing is printed, and the print window is not loaded either.
    EXPECT_EQ(katalog->documents, QStringList()) << rtf;
    EXPECT_EQ(frmprintfenster::geladen(), nullptr);
  }
}

// ---------------------------------------------------------------------------------------
// A printer that fails

TEST_F(DruckTest, FailingPrinterIsReportedOnceAndNothingIsLost) {
  notizen("{\\rtf1 Kiefer {\\b knackt} links.\\par Zweite Zeile}");
  // The notes file's bytes and the box's RTF before printing, to show that a failed print changes
  // neither.
  const QByteArray notizdatei_vorher = bytes(QFileInfo(notizdatei()).fileName());
  const QByteArray box_vorher = f->txtnotizen->textRTF();
  platform::setCurrentPrinter(QStringLiteral("Kaputt"));

  // Printing the sheet on Kaputt gives one report, naming the printer and frmprintfenster's
  // procedure.
  drucke(0, 1);
  ASSERT_EQ(fehler.size(), 1);
  EXPECT_TRUE(fehler[0].startsWith(QStringLiteral("Error 482: Druckerfehler: Drucker Kaputt\r\n")));
  EXPECT_TRUE(
      fehler[0].contains(QStringLiteral("Procedure: Error in frmprintfenster: Sub Drucke\r\n")));
  EXPECT_EQ(f->mstmenu->currentIndex(), 1);

  // The notes fail inside the dialog's OK handler instead, which gives a different procedure in
  // the report.
  drucke(1, 1);
  ASSERT_EQ(fehler.size(), 2);
  EXPECT_TRUE(
      fehler[1].contains(QStringLiteral("Procedure: Error in frmprtdlg: Sub cmdOK_Click\r\n")));
  EXPECT_EQ(f->txtnotizen->textRTF(), box_vorher);
  EXPECT_EQ(bytes(QFileInfo(notizdatei()).fileName()), notizdatei_vorher);
  // After the failure neither window is left loaded.
  EXPECT_EQ(frmprintfenster::geladen(), nullptr);
  EXPECT_EQ(frmprtdlg::geladen(), nullptr);

  // Another printer takes the same notes at once.
  if (ohnePoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext, pdftoppm) missing";
  platform::setCurrentPrinter(QStringLiteral("Buero"));
  const Pdf pdf = liesPdf(drucke(1));
  EXPECT_EQ(pdf.zeilen.mid(1),
            (QStringList{QStringLiteral("Kiefer knackt links."), QStringLiteral("Zweite Zeile")}));
}

// ---------------------------------------------------------------------------------------
// Pieces without the window

TEST(CupsDrucker, UnknownPrinterHasNoPortAndCannotBeOpened) {
  // setPrinterCatalog(nullptr) drops any test catalogue. The catalogue returned then must give an
  // empty port for an empty or unknown name and throw when asked to open one.
  platform::setPrinterCatalog(nullptr);
  platform::PrinterCatalog& cups = platform::printerCatalog();
  EXPECT_EQ(cups.port(QString()), QStringLiteral(""));
  EXPECT_EQ(cups.port(QStringLiteral("trelvano-gibt-es-nicht")), QStringLiteral(""));
  EXPECT_THROW(cups.open(QStringLiteral("trelvano-gibt-es-nicht")), platform::RuntimeError);
}

TEST(Notizumbruch, BreaksLongParagraphsAfterTheWordThatPasses55) {
  // Builds n words of laenge letters each, every word a different letter, joined by single blanks;
  // woerter(8, 9) is 89 characters.
  auto woerter = [](int n, int laenge) {
    QStringList w;
    for (int i = 0; i < n; ++i) w << QString(laenge, QChar(u'a' + i));
    return w.join(QLatin1Char(' '));
  };
  const QString crlf = QStringLiteral("\r\n");
  struct Fall {
    QString absatz;
    QStringList zeilen;  // printed, blanks trimmed
  } faelle[] = {
      {QString(70, QLatin1Char('z')), {QString(70, QLatin1Char('z'))}},
      {woerter(8, 9), {woerter(6, 9), woerter(8, 9).mid(60)}},
      {QString(50, QLatin1Char('a')) + QStringLiteral(" ") + QString(20, QLatin1Char('b')),
       {QString(50, QLatin1Char('a')), QString(20, QLatin1Char('b'))}},
      {QString(55, QLatin1Char('w')) + QStringLiteral(" cc dd ee ff gg hh"),
       {QString(55, QLatin1Char('w')), QStringLiteral("cc dd ee ff gg hh")}},
      {QString(100, QLatin1Char('x')),
       {QString(70, QLatin1Char('x')), QString(30, QLatin1Char('x'))}},
      {QStringLiteral("kurz   mit  Blanks"), {QStringLiteral("kurz   mit  Blanks")}},
  };
  // Traced cases follow. Fifty a's and twenty b's reach 72 with the b's, so the break moves in
  // front of them. Fifty-five w's plus a blank make 56, so the break falls after that word. A
  // single 100-letter word is cut hard at 70.
  for (const Fall& fall : faelle) {
    QStringList gedruckt = brich_notizen_um(fall.absatz + crlf).split(crlf);
    for (QString& z : gedruckt) z = z.trimmed();
    while (!gedruckt.isEmpty() && gedruckt.last().isEmpty()) gedruckt.removeLast();
    EXPECT_EQ(gedruckt, fall.zeilen) << fall.absatz.toStdString();
  }
  // 71 characters are broken.
  EXPECT_GT(brich_notizen_um(QString(35, QLatin1Char('a')) + QStringLiteral(" ") +
                             QString(35, QLatin1Char('b')))
                .count(crlf),
            1);
}

TEST(Notizumbruch, EndsForAnyTextAndKeepsEveryWord) {
  // Words of every length, runs of blanks included: the rule ends, no line is longer than 70
  // characters, and the words come out in their order.
  quint32 zufall = 12345;
  // Same generator as above, with its own seed, so the 300 texts are the same on every run.
  auto naechste = [&](int bis) {
    zufall = zufall * 1103515245u + 12345u;
    return int((zufall >> 16) % quint32(bis));
  };
  for (int fall = 0; fall < 300; ++fall) {
    QString text;
    const int absaetze = 1 + naechste(3);
    for (int a = 0; a < absaetze; ++a) {
      if (a) text += QStringLiteral("\r\n");
      const int n = naechste(25);
      for (int w = 0; w < n; ++w) {
        text += QString(naechste(3) == 0 ? 2 : 1, QLatin1Char(' '));
        // Words are shorter than 20 letters in two of three cases and shorter than 90 in the
        // third, so words longer than a line occur too.
        text += QString(naechste(fall % 3 ? 20 : 90), QChar(u'a' + naechste(26)));
      }
    }
    const QString s = brich_notizen_um(text + QStringLiteral("\r\n"));
    for (const QString& zeile : s.split(QStringLiteral("\r\n")))
      ASSERT_LE(zeile.size(), 70) << text.toStdString();
    auto zeichen = [](QString t) {
      t.remove(QLatin1Char(' '));
      t.remove(QLatin1Char('\r'));
      t.remove(QLatin1Char('\n'));
      return t;
    };
    // With blanks and line ends removed, the letters come out the same and in the same order: no
    // word character is lost or added.
    ASSERT_EQ(zeichen(s), zeichen(text)) << text.toStdString();
  }
}

// The breaking rule as written, pass by pass, with the way out where it would not end.
QString nach_der_regel(QString s) {
  // One pass splits s at CRLF and rebuilds it line by line. A line over 70 characters is rebuilt
  // from its words, each followed by a blank, with a CRLF after the first word that takes it past
  // 55. Passes repeat while such a line was met, and because s ends in CRLF, each pass adds one
  // empty line at the end.
  const QString crlf = QStringLiteral("\r\n");
  const QChar blank = QLatin1Char(' ');
  bool umbruch = false;
  do {
    const QStringList zeilen = s.split(crlf);
    s.clear();
    umbruch = false;
    for (QString zeile : zeilen) {
      if (zeile.size() > 70) {
        const QString vorher = zeile;
        const QStringList woerter = zeile.split(blank);
        zeile.clear();
        // umbruch is reset for each long line. Any line over 70 characters is sure to pass 55, so
        // a pass that meets one always sets umbruch again, and another pass follows.
        umbruch = false;
        qsizetype bei = -1;
        for (qsizetype i = 0; i < woerter.size(); ++i) {
          zeile += woerter[i] + blank;
          if (!umbruch && zeile.size() > 55) {
            umbruch = true;
            zeile += crlf;
            bei = i;
          }
        }
        // A break after column 70 means the word that passed 55 ran past 70 itself. The break then
        // moves in front of that word, or, when it is the first word, the line is cut hard at 70.
        if (zeile.indexOf(crlf) > 70) {
          if (bei > 0)
            zeile = woerter.mid(0, bei).join(blank) + blank + crlf +
                    woerter.mid(bei).join(blank) + blank;
          else
            zeile = vorher.left(70) + crlf + vorher.mid(70);
        }
      }
      // Every line gets a CRLF, including the empty last one, which is where each pass's extra
      // empty line comes from.
      s += zeile + crlf;
    }
  } while (umbruch);
  return s;
}

// Compares the fast function with the pass-by-pass rule on 3000 random texts, then times one long
// text.
TEST(Notizumbruch, GivesTheLinesOfThePassesInLinearTime) {
  quint32 zufall = 4711;
  auto naechste = [&](int bis) {
    zufall = zufall * 1103515245u + 12345u;
    return int((zufall >> 16) % quint32(bis));
  };
  for (int fall = 0; fall < 3000; ++fall) {
    QString text;
    const int absaetze = 1 + naechste(4);
    for (int a = 0; a < absaetze; ++a) {
      if (a) text += QStringLiteral("\r\n");
      const int n = naechste(fall % 2 ? 12 : 60);
      for (int w = 0; w < n; ++w) {
        // Words are mostly separated by one blank and sometimes by up to four (1 + 0..3), and some
        // paragraphs begin with blanks.
        if (w || naechste(4) == 0) text += QString(1 + (naechste(5) == 0) * naechste(4), u' ');
        // One word in ten has up to 99 letters; the rest have up to 11.
        const int laenge = naechste(10) == 0 ? naechste(100) : naechste(12);
        for (int i = 0; i < laenge; ++i)
          text += naechste(300) == 0 ? QChar(u"\r\n\t"[naechste(3)]) : QChar(u'a' + naechste(26));
      }
      // Some paragraphs end with up to 119 blanks.
      if (naechste(4) == 0) text += QString(naechste(120), u' ');
    }
    text += QStringLiteral("\r\n");
    // The output must match exactly, trailing empty lines included.
    ASSERT_EQ(brich_notizen_um(text), nach_der_regel(text)) << text.toStdString();
  }

  // 300,000 characters took half a minute while the cost grew with the square of the length.
  QString lang;
  while (lang.size() < 300000) lang += QStringLiteral("Kiefergelenk knackt beim Oeffnen links ");
  QElapsedTimer uhr;
  uhr.start();
  // At about 300,000 characters, cost that grows with the square of the length would go far past
  // the 3 s limit.
  const QString s = brich_notizen_um(lang + QStringLiteral("\r\n"));
  EXPECT_LT(uhr.elapsed(), 3000);
  // Lines of at most 70 characters mean more than 300000 / 70 = 4285 line ends.
  EXPECT_GT(s.count(QStringLiteral("\r\n")), 300000 / 70);
}

// Every cross is stamped onto a copy of the empty sticker. Each changed pixel must lie both in its
// cross's rectangle at the scaled position and inside that item's box, and it may only get darker.
TEST(Aufkleber, CrossesDarkenOnlyTheInsideOfTheirBoxes) {
  const QImage leer = aufkleber_bild();
  EXPECT_EQ(leer.size(), QSize(482, 321) * aufkleber_faktor);
  QImage bild = leer;
  const QImage kreuz = kreuz_bild();
  for (int k = 0; k < befundpunkte; ++k) {
    EXPECT_EQ(dunkle(leer, kasteninneres(k)), 0) << k;
    stemple_kreuz(bild, kreuz, kreuz_position(k).x(), kreuz_position(k).y());
  }
  const int f = aufkleber_faktor;
  for (int y = 0; y < bild.height(); ++y) {
    for (int x = 0; x < bild.width(); ++x) {
      if (bild.pixel(x, y) == leer.pixel(x, y)) continue;
      bool imKasten = false;
      for (int k = 0; k < befundpunkte; ++k)
        imKasten |= QRect(kreuz_position(k) * f, kreuz.size()).contains(x, y) &&
                    kasteninneres(k).contains(x, y);
      // Reports the offending pixel in unscaled sticker coordinates.
      ASSERT_TRUE(imKasten) << x / f << "," << y / f;
      ASSERT_LE(qGray(bild.pixel(x, y)), qGray(leer.pixel(x, y)));
    }
  }
  // Each inside, 400 * f * f pixels in all, must hold more than 20 * f * f dark pixels.
  for (int k = 0; k < befundpunkte; ++k) EXPECT_GT(dunkle(bild, kasteninneres(k)), 20 * f * f) << k;
}

}  // namespace
