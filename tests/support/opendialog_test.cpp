/*
 * Tests ShowOpenDialog and its helpers namensfilter and StripNulls. Filters arrive as caption and
 * pattern pairs separated by NUL characters, which namensfilter turns into Qt name filters.
 * ShowOpenDialog shows a QFileDialog through the fixture's ScriptedDialogRunner, where each test
 * queues one step that inspects the dialog and accepts or rejects it. The remembered filter
 * position is reset before and after every test so no run sees another's choice.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fixtures/platform_doubles.h"
#include "platform/app.h"
#include "platform/dialog_runner.h"
#include "support/ShowOpenDialog.h"

namespace {

const QChar NUL(0);

QString datenbankfilter() {
  return QStringLiteral("Trelvano Datenbank (per*.fct)") + NUL + "per*.fct" + NUL +
         "All Files (*.*)" + NUL + "*.*" + NUL;
}

// Reads the captions from the dialog's filter combo box, found by its object name; the list stays
// empty when there is no such box.
QStringList typenliste(QFileDialog& d) {
  QStringList l;
  if (auto* box = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
    for (int i = 0; i < box->count(); ++i) l << box->itemText(i);
  return l;
}

// "Öffnen": QFileDialog::accept() checks the chosen name the way the button does.
void oeffnen(QFileDialog& d) { static_cast<QDialog&>(d).accept(); }

class OpenDialogTest : public ::testing::Test {
 protected:
  // The empty person.fct gives the dialog an existing file to accept.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ShowOpenDialog_zuruecksetzen();
    QFile f(tmp.path() + "/person.fct");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  void TearDown() override { ShowOpenDialog_zuruecksetzen(); }

  // One dialog run: step inspects the dialog and ends it.
  QString zeige(QString filter, QString ordner, QString titel,
                std::function<void(QFileDialog&)> step, int32_t flags = 5) {
    // The reference dynamic_cast throws std::bad_cast if the runner hands over a dialog that is
    // not a QFileDialog.
    runner.then([step](QDialog& d) { step(dynamic_cast<QFileDialog&>(d)); });
    return ShowOpenDialog(filter, flags, ordner, titel);
  }

  QTemporaryDir tmp;
  platform::ScriptedDialogRunner runner;
};

TEST(Namensfilter, PairsBecomeQtFilters) {
  struct Fall {
    QString filter;
    QStringList erwartet;
  } faelle[] = {
      {datenbankfilter(), {"Trelvano Datenbank (per*.fct) (per*.fct)", "All Files (*.*) (*)"}},
      {QStringLiteral("Bilder") + NUL + "*.bmp;*.JPG; *.*" + NUL, {"Bilder (*.bmp *.JPG *)"}},
      // Without the closing NUL the last pair still counts.
      {QStringLiteral("Texte") + NUL + "*.txt", {"Texte (*.txt)"}},
      // An empty caption or pattern ends the list, as a double NUL does.
      {QStringLiteral("A") + NUL + "*.a" + NUL + NUL + "B" + NUL + "*.b" + NUL, {"A (*.a)"}},
      {QStringLiteral("A") + NUL + NUL, {}},
      {QStringLiteral("nur Text"), {}},
      {QString(), {}},
  };
  // The filter text holds NULs, so its size rather than its content identifies a failing row.
  for (const Fall& f : faelle) EXPECT_EQ(namensfilter(f.filter), f.erwartet) << f.filter.size();
}

TEST(StripNullsTest, CutsAtTheFirstNul) {
  // Everything from the first NUL on is dropped; text without a NUL keeps its trailing blanks, and
  // a leading NUL leaves empty text.
  EXPECT_EQ(StripNulls(QStringLiteral("/a/b") + NUL + "   " + NUL), QStringLiteral("/a/b"));
  EXPECT_EQ(StripNulls(QStringLiteral("/a/b  ")), QStringLiteral("/a/b  "));
  EXPECT_EQ(StripNulls(QString(NUL) + "x"), QString(""));
}

// Empty filter, folder and title are replaced by defaults and written back into the caller's
// variables; the dialog has no parent and uses Qt's own widget rather than the native one, which
// also lets typenliste find its combo box.
TEST_F(OpenDialogTest, EmptyArgumentsGetDefaultsWrittenBack) {
  QString filter, ordner, titel;
  int32_t flags = 0;
  QStringList typen;
  QString gezeigt_titel, gezeigt_ordner;
  bool hat_owner = true, nativ = true;
  runner.then([&](QDialog& d) {
    auto& fd = dynamic_cast<QFileDialog&>(d);
    typen = typenliste(fd);
    gezeigt_titel = fd.windowTitle();
    gezeigt_ordner = fd.directory().absolutePath();
    hat_owner = fd.parentWidget() != nullptr;
    nativ = !fd.testOption(QFileDialog::DontUseNativeDialog);
    fd.reject();
  });
  // Rejecting the dialog yields a null QString.
  EXPECT_EQ(ShowOpenDialog(filter, flags, ordner, titel), QString());
  EXPECT_EQ(filter, QStringLiteral("All Files (*.*)") + NUL + "*.*" + NUL);
  EXPECT_EQ(ordner, QStringLiteral("/"));
  EXPECT_EQ(titel, platform::appTitle());
  EXPECT_EQ(typen, QStringList{"All Files (*.*)"});
  EXPECT_EQ(gezeigt_titel, platform::appTitle());
  EXPECT_EQ(gezeigt_ordner, QStringLiteral("/"));
  EXPECT_FALSE(hat_owner);
  EXPECT_FALSE(nativ);
}

TEST_F(OpenDialogTest, StartUpUseShowsCaptionsAndReturnsTheChosenPath) {
  QStringList typen;
  QString gezeigt_ordner, gezeigt_titel;
  bool nur_lesen = false;
  QString ergebnis = zeige(datenbankfilter(), tmp.path(),
                           QStringLiteral("Bitte wählen Sie die Datenbankperson aus"),
                           [&](QFileDialog& d) {
                             typen = typenliste(d);
                             gezeigt_ordner = d.directory().absolutePath();
                             gezeigt_titel = d.windowTitle();
                             nur_lesen = d.testOption(QFileDialog::ReadOnly);
                             d.selectFile(tmp.path() + "/person.fct");
                             oeffnen(d);
                           });
  EXPECT_EQ(ergebnis, tmp.path() + "/person.fct");
  // The combo box shows the captions as given, without the patterns namensfilter appends to them.
  EXPECT_EQ(typen, (QStringList{"Trelvano Datenbank (per*.fct)", "All Files (*.*)"}));
  EXPECT_EQ(gezeigt_ordner, QDir(tmp.path()).absolutePath());
  EXPECT_EQ(gezeigt_titel, QStringLiteral("Bitte wählen Sie die Datenbankperson aus"));
  EXPECT_TRUE(nur_lesen);
}

TEST_F(OpenDialogTest, LongPathsComeBackWhole) {
  // Each appended segment is 48 characters long, blanks included, so the loop stops once the path
  // has at least 400 characters.
  QString ordner = tmp.path();
  while (ordner.size() < 400) ordner += "/ein_recht_langer_ordnername_mit_blanks und_mehr";
  ASSERT_TRUE(QDir().mkpath(ordner));
  const QString datei = ordner + "/person.fct";
  {
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QString ergebnis = zeige(QString(), ordner, QString(), [&](QFileDialog& d) {
    d.selectFile(datei);
    oeffnen(d);
  });
  EXPECT_EQ(ergebnis, datei);
}

TEST_F(OpenDialogTest, ChosenFilterIsPreselectedNextTimeButNotByACancel) {
  const QStringList qt = namensfilter(datenbankfilter());
  const QStringList gezeigt{"Trelvano Datenbank (per*.fct)", "All Files (*.*)"};
  QString erst, dann, danach;
  zeige(datenbankfilter(), tmp.path(), "t", [&](QFileDialog& d) {
    erst = d.selectedNameFilter();
    d.selectNameFilter(qt[1]);
    d.selectFile(tmp.path() + "/person.fct");
    oeffnen(d);
  });
  // The position counts from 1: opening with the second filter stores 2.
  EXPECT_EQ(ShowOpenDialog_filterindex(), 2);
  // Choosing the first filter and then cancelling stores nothing, so the third run still starts on
  // the second filter.
  zeige(datenbankfilter(), tmp.path(), "t", [&](QFileDialog& d) {
    dann = d.selectedNameFilter();
    d.selectNameFilter(qt[0]);
    d.reject();
  });
  zeige(datenbankfilter(), tmp.path(), "t", [&](QFileDialog& d) {
    danach = d.selectedNameFilter();
    d.reject();
  });
  // The dialog reports the caption as shown.
  EXPECT_EQ(erst, gezeigt[0]);
  EXPECT_EQ(dann, gezeigt[1]);
  EXPECT_EQ(danach, gezeigt[1]);
  // A shorter filter list than the remembered position starts at its first entry.
  QString einzeln;
  // An empty filter gives the one-entry default list, so the remembered position 2 is out of
  // range.
  zeige(QString(), tmp.path(), "t", [&](QFileDialog& d) {
    einzeln = d.selectedNameFilter();
    d.reject();
  });
  EXPECT_EQ(einzeln, QStringLiteral("All Files (*.*)"));
}

TEST_F(OpenDialogTest, CancelGivesEmptyTextAndReportsNothing) {
  QString ergebnis = zeige(datenbankfilter(), tmp.path(), "t", [](QFileDialog& d) {
    d.selectFile(QStringLiteral("person.fct"));
    d.reject();
  });
  EXPECT_EQ(ergebnis, QString());
  // The one title the runner recorded is the file dialog itself.
  EXPECT_EQ(runner.titles.size(), 1) << "no error dialog after a cancel";
}

}  // namespace
