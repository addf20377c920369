// The header line that a changed examination date adds to the notes stands on a line of its
// own, whatever the notes' last paragraph holds; read back from the box and, through
// Debian's unrtf, from the notes file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>

#include "datastore/DB_Interface.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/richtextbox.h"

namespace {

class NotizkopfTest : public GuiHarness {};

// unrtf's text, one entry per line, after its header.
QStringList unrtf_zeilen(const QString& pfad) {
  const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
  if (unrtf.isEmpty()) return {};
  QProcess p;
  p.start(unrtf, {QStringLiteral("--text"), pfad});
  if (!p.waitForFinished(10000)) return {};
  const QString out = QString::fromLatin1(p.readAllStandardOutput());
  const QString marker = QStringLiteral("-----------------\n");
  const qsizetype at = out.indexOf(marker);
  if (at < 0) return {};
  return out.mid(at + marker.size()).split(QLatin1Char('\n'));
}

struct Notizen {
  const char* name;
  QString rtf_datei;  // a file from another program; empty: saved by the box from text
  QString text;
  QString letzte_zeile;
};

TEST_F(NotizkopfTest, TheHeaderOfAChangedExaminationDateStartsItsOwnLine) {
  const QString kopf = QStringLiteral("Notizen zum CMD-Kurzbefund vom 02.02.2010 :");
  const Notizen faelle[] = {
      {"typed without a final Enter", "", "Befund A.", "Befund A."},
      {"written by LibreOffice", QStringLiteral(TRELVANO_SHARED_FIXTURES "/rtf/libreoffice-notes.rtf"),
       "", QStringLiteral("\u0141\u00f3d\u017a \u2013 ein Zeichen au\u00dferhalb von Windows-1252.")},
  };
  for (const Notizen& n : faelle) {
    SCOPED_TRACE(n.name);
    for (const QString& alt : QDir(datenordner()).entryList({"*.rtf"}))
      QFile::remove(datenordner() + alt);
    schreibeTabellen({herr("1", "Muster")});  // examined on 01.02.2010
    oeffneTabellen();
    frmHaupt* f = zeigeFenster();
    fuelle_zeitpunktliste(f->lstzeitpunkt);
    fuelle_patientendaten();
    const QString datei = notizdatei();
    if (n.rtf_datei.isEmpty()) {
      platform::RichTextBox box;
      box.setText(n.text);
      box.saveFile(datei);
    } else {
      QFile::remove(datei);
      ASSERT_TRUE(QFile::copy(n.rtf_datei, datei));
    }
    fuelle_patientendaten();
    platform::RichTextBox* notiz = f->txtnotizen;
    ASSERT_TRUE(notiz->text().endsWith(n.letzte_zeile)) << notiz->text().toStdString();

    fokus(f->cbo_unt_tag);
    f->cbo_unt_tag->lineEdit()->selectAll();
    taste(Qt::Key_0, Qt::NoModifier, "0");
    taste(Qt::Key_2, Qt::NoModifier, "2");
    fokus(f->cmdpraxisdaten);
    f->mstmenu->setCurrentIndex(2);
    EXPECT_TRUE(notiz->text().endsWith(n.letzte_zeile + "\r\n" + kopf + " \r\n\r\n"))
        << notiz->text().toStdString();
    // A plain paragraph of its own, bold.
    const QTextBlock block = notiz->document()->findBlock(
        notiz->document()->toPlainText().lastIndexOf(kopf));
    EXPECT_EQ(block.text(), kopf + " ");
    EXPECT_EQ(block.textList(), nullptr);
    EXPECT_TRUE(block.begin().fragment().charFormat().font().bold());

    fokus(f->cmdpraxisdaten);  // leaving the notes saves them
    const QString gespeichert = notizdatei();
    ASSERT_TRUE(QFile::exists(gespeichert));
    const QStringList zeilen = unrtf_zeilen(gespeichert);
    ASSERT_FALSE(zeilen.isEmpty()) << "unrtf (Debian package unrtf) gave no text";
    qsizetype k = zeilen.indexOf(kopf + " ");
    if (k < 0) k = zeilen.indexOf(kopf);
    ASSERT_GT(k, 0) << zeilen.join("\n").toStdString();
    EXPECT_TRUE(zeilen[k - 1].endsWith(n.letzte_zeile.right(9))) << zeilen[k - 1].toStdString();
    zerstoere_hauptform();
    setze_datenbank_zurueck();
  }
}

// Straight from the year box to the notes: the header names the year as stored.
TEST_F(NotizkopfTest, TheHeaderNamesTheYearAsStored) {
  schreibeTabellen({herr("1", "Muster")});  // examined on 01.02.2010
  oeffneTabellen();
  frmHaupt* f = zeigeFenster();
  fuelle_zeitpunktliste(f->lstzeitpunkt);
  fuelle_patientendaten();
  fokus(f->cbo_unt_jahr);
  f->cbo_unt_jahr->lineEdit()->selectAll();
  taste(Qt::Key_2, Qt::NoModifier, "2");
  taste(Qt::Key_0, Qt::NoModifier, "0");
  f->mstmenu->setCurrentIndex(2);
  EXPECT_EQ(f->txtnotizen->text(), "Notizen zum CMD-Kurzbefund vom 01.02.2020 : \r\n\r\n");
  EXPECT_EQ(lies("person.fct")[0]["UNTDATUM"], "01022020");
}

}  // namespace
