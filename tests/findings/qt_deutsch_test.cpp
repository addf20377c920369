// After the start-up Qt's own dialogs speak German: the file-open dialog that asks for the
// tables shows German labels, buttons, dates, sizes and file types, whatever the
// environment's locale.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QTreeView>

#include "app/programmstart.h"
#include "fixtures/start_harness.h"
#include "support/frmError.h"

namespace {

class QtDeutsch : public StartHarness {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    // Templates that cannot all be copied: the start-up asks for the tables' folder.
    schreibeTabellen(programmordner() + "/", {}, {}, {});
    QFile::remove(programmordner() + "/cmddat2.fct");
  }
};

// The texts of the detail view's row for the file name: size, type, date. A text that does not
// show whole in the view (cut off by its column, or its column beyond the view's right edge)
// carries a note; so does a name that does not show whole.
QStringList zeile(QFileDialog& d, const QString& name) {
  auto* ansicht = d.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!ansicht) return {QStringLiteral("no detail view")};
  // The dialog lists the folder in the background.
  const QDeadlineTimer frist(10000);
  while (!frist.hasExpired()) {
    const QAbstractItemModel* m = ansicht->model();
    for (int r = 0; r < m->rowCount(ansicht->rootIndex()); ++r) {
      const QModelIndex i = m->index(r, 0, ansicht->rootIndex());
      QStringList texte;
      for (int spalte = 1; spalte <= 3; ++spalte) texte << i.siblingAtColumn(spalte).data().toString();
      if (i.data().toString() != name || texte.contains(QString())) continue;
      QCoreApplication::processEvents();
      // The view keeps a margin on either side of a cell's text; the name has its icon.
      const int rand = ansicht->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ansicht) + 1;
      const int sichtbar = ansicht->viewport()->width();
      QHeaderView* kopf = ansicht->header();
      for (int spalte = 0; spalte <= 3; ++spalte) {
        const QString text = spalte == 0 ? name : texte[spalte - 1];
        int breite = ansicht->fontMetrics().horizontalAdvance(text) + 2 * rand;
        if (spalte == 0) breite += ansicht->iconSize().width() + 2 * rand;
        QString notiz;
        if (kopf->sectionSize(spalte) < breite)
          notiz = QStringLiteral(" (cut off: %1 < %2 px)").arg(kopf->sectionSize(spalte)).arg(breite);
        else if (kopf->sectionViewportPosition(spalte) < 0 ||
                 kopf->sectionViewportPosition(spalte) + breite > sichtbar)
          notiz = QStringLiteral(" (beyond the view's edge: %1 + %2 > %3 px)")
                      .arg(kopf->sectionViewportPosition(spalte))
                      .arg(breite)
                      .arg(sichtbar);
        if (spalte == 0 && !notiz.isEmpty())
          texte << name + notiz;
        else if (spalte > 0)
          texte[spalte - 1] += notiz;
      }
      return texte;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return {QStringLiteral("no row for ") + name};
}

// Chooses the entry of the dialog's file type box with the keyboard, as a user does.
void waehleFilter(QFileDialog& d, const QString& titel) {
  auto* typen = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(typen, nullptr);
  const int ziel = typen->findText(titel);
  ASSERT_GE(ziel, 0) << titel.toStdString();
  typen->setFocus();
  while (typen->currentIndex() != ziel) {
    const int vorher = typen->currentIndex();
    const int taste = ziel > vorher ? Qt::Key_Down : Qt::Key_Up;
    QKeyEvent druck(QEvent::KeyPress, taste, Qt::NoModifier);
    QKeyEvent los(QEvent::KeyRelease, taste, Qt::NoModifier);
    QCoreApplication::sendEvent(typen, &druck);
    QCoreApplication::sendEvent(typen, &los);
    ASSERT_NE(typen->currentIndex(), vorher);
  }
  ASSERT_EQ(typen->currentText(), titel);
}

TEST_F(QtDeutsch, TheFileOpenDialogAndQtsButtonsAreGerman) {
  // A plain text file has the longest type ("Einfaches Textdokument") in the program folder.
  {
    QFile liesmich(programmordner() + "/liesmich.txt");
    ASSERT_TRUE(liesmich.open(QIODevice::WriteOnly));
    liesmich.write("Trelvano\n");
  }
  QString dateiname, suchen_in, abbrechen;
  QStringList person, alle_person, alle_liesmich;
  for (int i = 0; i < 8; ++i)
    dialoge.then([&](QDialog& d) {
      if (auto* fehler = qobject_cast<frmError*>(&d)) {
        fehler->cmdOK->click();
        return;
      }
      auto* f = qobject_cast<QFileDialog*>(&d);
      ASSERT_NE(f, nullptr) << d.windowTitle().toStdString();
      dateiname = f->labelText(QFileDialog::FileName);
      suchen_in = f->labelText(QFileDialog::LookIn);
      abbrechen = f->labelText(QFileDialog::Reject);
      if (person.isEmpty()) {
        person = zeile(*f, QStringLiteral("person.fct"));
        waehleFilter(*f, QStringLiteral("All Files (*.*)"));
        alle_liesmich = zeile(*f, QStringLiteral("liesmich.txt"));
        alle_person = zeile(*f, QStringLiteral("person.fct"));
      }
      f->reject();
    });
  boxen.answer(platform::MsgResult::OK);  // the tables are still missing: the program ends

  EXPECT_FALSE(Main(0));

  EXPECT_EQ(dateiname, "Datei&name:");
  EXPECT_EQ(suchen_in, "Suchen in:");
  EXPECT_EQ(abbrechen.remove('&'), "Abbrechen");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
  // The empty table template is smaller than a kibibyte.
  const qint64 groesse = QFileInfo(programmordner() + "/person.fct").size();
  ASSERT_LT(groesse, 1024);
  ASSERT_EQ(person.size(), 3) << person.join('|').toStdString();
  EXPECT_EQ(person[0].toStdString(), QStringLiteral("%1 Bytes").arg(groesse).toStdString());
  EXPECT_EQ(person[1].toStdString(), "unbekannt");
  EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d$").match(person[2]).hasMatch())
      << person[2].toStdString();
  // Under "All Files" the type column grew to "Einfaches Textdokument" and pushed the date off
  // the right edge.
  EXPECT_EQ(alle_person.join('|').toStdString(), person.join('|').toStdString());
  ASSERT_EQ(alle_liesmich.size(), 3) << alle_liesmich.join('|').toStdString();
  EXPECT_EQ(alle_liesmich[1].toStdString(), "Einfaches Textdokument");
  EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d$").match(alle_liesmich[2]).hasMatch())
      << alle_liesmich[2].toStdString();
}

// The same start-up in a process of its own under an English and a German environment.
TEST(QtDeutschUnterLang, TheFileOpenDialogIsGermanWhateverLangSays) {
  for (const char* lang : {"C.UTF-8", "de_DE.UTF-8"}) {
    SCOPED_TRACE(lang);
    QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LC_MESSAGES", "LANGUAGE"})
      umgebung.remove(QString::fromLatin1(name));
    umgebung.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    QProcess kind;
    kind.setProcessEnvironment(umgebung);
    kind.setProcessChannelMode(QProcess::MergedChannels);
    kind.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=QtDeutsch.TheFileOpenDialogAndQtsButtonsAreGerman")});
    ASSERT_TRUE(kind.waitForFinished(60000));
    const QString ausgabe = QString::fromLocal8Bit(kind.readAll());
    EXPECT_EQ(kind.exitCode(), 0) << ausgabe.toStdString();
    EXPECT_TRUE(ausgabe.contains("[  PASSED  ] 1 test.")) << ausgabe.toStdString();
  }
}

}  // namespace
