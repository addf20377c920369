// Lines wider than the printable area, printed to PDF through the real window and read back
// with pdftotext -bbox: every character is on the sheet and none beyond the printable edge.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>

#include "findings/befund.h"
#include "findings/patientendaten.h"
#include "fixtures/druck_harness.h"
#include "fixtures/pdf_text.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/printers.h"
#include "platform/richtextbox.h"
#include "printing/frmprtdlg.h"

namespace {

QString ohneLeerraum(QString s) {
  s.remove(QRegularExpression(QStringLiteral("\\s")));
  return s;
}

class DruckrandTest : public DruckHarness {
 protected:
  void SetUp() override {
    DruckHarness::SetUp();
    // Randlos prints on the whole sheet; Praxis keeps 18 points (6.35 mm) free all round.
    ASSERT_NO_FATAL_FAILURE(pdfDrucker({{QStringLiteral("Randlos"), QStringLiteral("file:"), 0.0},
                                        {QStringLiteral("Praxis"), QStringLiteral("file:"), 6.35}},
                                       QStringLiteral("Praxis")));
    zeigePatientin(QStringLiteral("Prof. Dr. med. dent."), QStringLiteral("Anna-Katharina Maria"),
                   QStringLiteral("Schulze-Frankenfeld"));
  }

  // Prints document 0 (findings sheet) or 1 (notes) through the dialog; returns the file.
  QString drucke(int dokument) {
    const qsizetype vorher = katalog->documents.size();
    dialoge.then([dokument](QDialog& d) {
      auto* dlg = qobject_cast<frmprtdlg*>(&d);
      ASSERT_NE(dlg, nullptr);
      dlg->optwas[dokument]->setChecked(true);
      dlg->cmdOK->click();
    });
    zeige_druckdialog(true);
    warte();
    return katalog->documents.size() > vorher ? katalog->documents.last() : QString();
  }

  // Every word of the page ends at the printable area's right edge at the latest.
  static void nichtsUeberDenRand(const PdfText& pdf, double rand) {
    for (const PdfText::Wort& w : pdf.woerter)
      EXPECT_LE(w.x1, pdf.breite - rand + 0.02) << w.text.toStdString();
  }
};

TEST_F(DruckrandTest, NotesLinesWiderThanThePrintableAreaGoOnInTheNextLine) {
  if (!hatPoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext) missing";
  QString grossbuchstaben;  // A to Z, A to Z, A to R: 70 capitals, the rule leaves them whole
  for (int i = 0; i < 70; ++i) grossbuchstaben += QChar(u'A' + i % 26);
  const QString sondierung = QStringLiteral("Sondierung:\t3\t2\t3\t4\t2\t3\t2\t2");
  const QString satz = QStringLiteral(
      "WWWWW MMMMM WWWWW MMMMM WWWWW MMMMM WWWWW MMMMM WWWWW MMMMM WWW");  // 63 characters
  const QString notizen = grossbuchstaben + QStringLiteral("\r\n") + sondierung +
                          QStringLiteral("\r\n") + satz;
  f->txtnotizen->setText(notizen);
  f->txtnotizen->saveFile(notizdatei());

  for (const char* drucker : {"Praxis", "Randlos"}) {
    SCOPED_TRACE(drucker);
    platform::setCurrentPrinter(QString::fromUtf8(drucker));
    const double rand = QByteArray(drucker) == "Praxis" ? 0.635 : 0.0;
    const PdfText pdf = liesPdf(drucke(1));
    const QString kopf =
        QStringLiteral("Notizen zu Prof. Dr. med. dent. Schulze-Frankenfeld, Anna-Katharina Maria :");
    EXPECT_EQ(pdf.zeichen(), ohneLeerraum(kopf + notizen)) << pdf.zeilen.join(u'|').toStdString();
    nichtsUeberDenRand(pdf, rand);
    // The capitals go on at the left edge; the words are broken at blanks, none inside.
    QStringList woerter;
    for (const PdfText::Wort& w : pdf.woerter) {
      woerter << w.text;
      if (w.text.endsWith(QStringLiteral("PQR"))) {
        EXPECT_NEAR(w.x0, rand + 1.5, 0.05);
      }
    }
    EXPECT_EQ(woerter.count(QStringLiteral("WWWWW")), 5);
    EXPECT_EQ(woerter.count(QStringLiteral("MMMMM")), 5);
    EXPECT_EQ(woerter.count(QStringLiteral("WWW")), 1);
  }
}

TEST_F(DruckrandTest, FindingsSheetPatientLineWiderThanThePrintableAreaGoesOnInTheNextLine) {
  if (!hatPoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext) missing";
  for (const char* drucker : {"Praxis", "Randlos"}) {
    SCOPED_TRACE(drucker);
    platform::setCurrentPrinter(QString::fromUtf8(drucker));
    const double rand = QByteArray(drucker) == "Praxis" ? 0.635 : 0.0;
    const PdfText pdf = liesPdf(drucke(0));
    EXPECT_TRUE(pdf.zeichen().contains(ohneLeerraum(QStringLiteral(
        "Patientin Schulze-Frankenfeld, Prof. Dr. med. dent. Anna-Katharina Maria, geb. "
        "05.03.1960Auswertung:"))))
        << pdf.zeilen.join(u'|').toStdString();
    nichtsUeberDenRand(pdf, rand);
    EXPECT_EQ(pdf.seiten, 1);
  }
}

TEST_F(DruckrandTest, AWordLongerThanALineIsBrokenOnceAtThePrintableWidth) {
  if (!hatPoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext) missing";
  QString wort;  // 300 characters without a blank
  for (int i = 0; i < 300; ++i) wort += QChar(u'0' + i % 10);
  f->txtnotizen->setText(wort + QStringLiteral(" Ende"));
  f->txtnotizen->saveFile(notizdatei());

  for (const char* drucker : {"Praxis", "Randlos"}) {
    SCOPED_TRACE(drucker);
    platform::setCurrentPrinter(QString::fromUtf8(drucker));
    const double rand = QByteArray(drucker) == "Praxis" ? 0.635 : 0.0;
    const PdfText pdf = liesPdf(drucke(1));
    const QString alles = pdf.zeilen.join(u'|');
    // The pieces of the word: the words below the heading, up to "Ende".
    std::vector<PdfText::Wort> stuecke;
    bool unter_kopf = false;
    for (const PdfText::Wort& w : pdf.woerter) {
      if (w.text == QLatin1String(":")) {
        unter_kopf = true;
        continue;
      }
      if (unter_kopf && w.text != QLatin1String("Ende")) stuecke.push_back(w);
    }
    ASSERT_GE(stuecke.size(), 2u) << alles.toStdString();
    QString zusammen;
    for (const PdfText::Wort& w : stuecke) zusammen += w.text;
    EXPECT_EQ(zusammen, wort) << alles.toStdString();
    // Every piece but the last fills its line: a digit more (0.24 cm at 12 points) would
    // have run past the printable edge; the last one is what is left over.
    const double rechts = pdf.breite - rand;
    for (size_t i = 0; i < stuecke.size(); ++i) {
      const PdfText::Wort& w = stuecke[i];
      EXPECT_NEAR(w.x0, rand + 1.5, 0.05) << w.text.toStdString();
      EXPECT_LE(w.x1, rechts + 0.02) << w.text.toStdString();
      if (i + 1 < stuecke.size()) {
        EXPECT_GT(w.x1, rechts - 0.3) << alles.toStdString();
      }
      if (i > 0) {
        EXPECT_GT(w.y0, stuecke[i - 1].y0) << "one piece a line";
      }
    }
    EXPECT_LT(stuecke.back().text.size(), stuecke.front().text.size());
  }
}

}  // namespace
