// Printing through a real CUPS scheduler of the test's own: what CUPS takes becomes a job,
// and a print it does not take is reported.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QComboBox>
#include <QLineEdit>
#include <memory>

#include "findings/befund.h"
#include "findings/patientendaten.h"
#include "fixtures/cups_server.h"
#include "fixtures/druck_harness.h"
#include "fixtures/pdf_text.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/printers.h"
#include "platform/richtextbox.h"
#include "printing/frmprintfenster.h"
#include "printing/frmprtdlg.h"
#include "support/frmError.h"

namespace {

class CupsDruckTest : public DruckHarness {
 protected:
  void SetUp() override {
    DruckHarness::SetUp();
    // Praxis, the default, takes jobs, Empfang has been refusing them all along; Labor takes
    // jobs too, and so does Buero, whose driver starts with Letter paper.
    cups = std::make_unique<CupsServer>(std::vector<CupsServer::Warteschlange>{
        {QStringLiteral("Praxis"), true, true},
        {QStringLiteral("Empfang"), false},
        {QStringLiteral("Labor")},
        {QStringLiteral("Buero"), true, false, QStringLiteral("Letter")}});
    if (!cups->laeuft()) GTEST_SKIP() << cups->fehler().toStdString();
    platform::setPrinterCatalog(nullptr);

    zeigePatientin(QString(), QStringLiteral("Eva"), QStringLiteral("Muster"));
    f->txtnotizen->setTextRTF("{\\rtf1 Kiefer knackt links.}");
    f->txtnotizen->saveFile(notizdatei());
  }

  void TearDown() override {
    schliesseDruck();
    platform::resetCurrentPrinter();
    cups.reset();
    DruckHarness::TearDown();
  }

  // The print dialog: `vorher` runs while it is open, then document 0 (findings sheet) or 1
  // (notes) is printed on the printer picked; `fehler` error reports are expected.
  void drucke(const QString& drucker, int dokument, int fehler = 0,
              std::function<void()> vorher = {}) {
    dialoge.then([=](QDialog& d) {
      auto* dlg = qobject_cast<frmprtdlg*>(&d);
      ASSERT_NE(dlg, nullptr) << d.windowTitle().toStdString();
      const int i = dlg->cbxprinters->findText(drucker);
      ASSERT_GE(i, 0) << drucker.toStdString();
      dlg->cbxprinters->setCurrentIndex(i);
      emit dlg->cbxprinters->activated(i);
      if (vorher) vorher();
      dlg->optwas[dokument]->setChecked(true);
      dlg->cmdOK->click();
    });
    for (int i = 0; i < fehler; ++i) {
      dialoge.then([this](QDialog& d) {
        auto* e = qobject_cast<frmError*>(&d);
        ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
        berichte << e->Details();
        e->cmdOK->click();
      });
    }
    zeige_druckdialog(true);
    warte();
    EXPECT_EQ(frmprtdlg::geladen(), nullptr);
  }

  std::unique_ptr<CupsServer> cups;
  QStringList berichte;
};

TEST_F(CupsDruckTest, WhatCupsTakesBecomesAJobOfTheQueue) {
  drucke(QStringLiteral("Praxis"), 0);
  drucke(QStringLiteral("Praxis"), 1);
  EXPECT_EQ(berichte, QStringList());
  const QStringList jobs = cups->auftraege(QStringLiteral("Praxis"));
  ASSERT_EQ(jobs.size(), 2);
  if (!hatPoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext) missing";
  const PdfText bogen = liesPdf(jobs[0]);
  EXPECT_TRUE(bogen.zeilen.contains(QStringLiteral("CMD-Kurzbefund nach Quendt/Morbeck")))
      << bogen.zeilen.join(QLatin1Char('|')).toStdString();
  EXPECT_NEAR(bogen.breite, 21.0, 0.05);
  const PdfText notizen = liesPdf(jobs[1]);
  EXPECT_EQ(notizen.zeilen.value(1), QStringLiteral("Kiefer knackt links."));
}

// The notes printed to a queue set up for Letter came out A4 (21.0 x 29.7 cm). They keep the
// printer's paper size, also after a findings sheet, which is laid out for A4.
TEST_F(CupsDruckTest, TheNotesKeepThePrintersPaperSizeTheFindingsSheetIsA4) {
  drucke(QStringLiteral("Buero"), 1);
  drucke(QStringLiteral("Buero"), 0);
  drucke(QStringLiteral("Buero"), 1);
  EXPECT_EQ(berichte, QStringList());
  const QStringList jobs = cups->auftraege(QStringLiteral("Buero"));
  ASSERT_EQ(jobs.size(), 3);
  if (!hatPoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext) missing";
  struct Seite {
    double breite, hoehe;
    const char* erste_zeile;
  } erwartet[] = {{21.59, 27.94, "Notizen zu Muster, Eva :"},
                  {21.0, 29.7, "CMD-Kurzbefund nach Quendt/Morbeck"},
                  {21.59, 27.94, "Notizen zu Muster, Eva :"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const PdfText pdf = liesPdf(jobs[i]);
    EXPECT_NEAR(pdf.breite, erwartet[i].breite, 0.05);
    EXPECT_NEAR(pdf.hoehe, erwartet[i].hoehe, 0.05);
    EXPECT_EQ(pdf.zeilen.value(0).toStdString(), erwartet[i].erste_zeile)
        << pdf.zeilen.join(QLatin1Char('|')).toStdString();
  }
}

// A4 chosen under "Eigenschaften" for the queue set up for Letter is the printer's paper from
// then on: the notes come out on it, before and after a findings sheet.
TEST_F(CupsDruckTest, ThePaperChosenUnderPropertiesIsKeptForTheNotes) {
  QString vorher_gezeigt, nachher_gezeigt;
  const auto a4_waehlen = [&] {
    dialoge.then([&](QDialog& d) {
      auto* seite = qobject_cast<QPageSetupDialog*>(&d);
      ASSERT_NE(seite, nullptr) << d.windowTitle().toStdString();
      QComboBox* groesse = nullptr;
      for (QComboBox* c : seite->findChildren<QComboBox*>())
        if (c->findText(QStringLiteral("A4")) >= 0) groesse = c;
      ASSERT_NE(groesse, nullptr);
      vorher_gezeigt = groesse->currentText();
      groesse->setCurrentIndex(groesse->findText(QStringLiteral("A4")));
      // Run as the program runs it: the dialog's own run gives the printer its choice.
      seite->hide();
      QTimer::singleShot(0, seite, &QDialog::accept);
      seite->exec();
    });
    frmprtdlg::geladen()->cmdPropert->click();
  };
  drucke(QStringLiteral("Buero"), 1, 0, a4_waehlen);
  drucke(QStringLiteral("Buero"), 0);
  drucke(QStringLiteral("Buero"), 1, 0, [&] {
    dialoge.then([&](QDialog& d) {
      auto* seite = qobject_cast<QPageSetupDialog*>(&d);
      ASSERT_NE(seite, nullptr) << d.windowTitle().toStdString();
      for (QComboBox* c : seite->findChildren<QComboBox*>())
        if (c->findText(QStringLiteral("A4")) >= 0) nachher_gezeigt = c->currentText();
      seite->reject();
    });
    frmprtdlg::geladen()->cmdPropert->click();
  });
  EXPECT_EQ(berichte, QStringList());
  EXPECT_EQ(vorher_gezeigt, QStringLiteral("Letter"));
  EXPECT_EQ(nachher_gezeigt, QStringLiteral("A4"));
  const QStringList jobs = cups->auftraege(QStringLiteral("Buero"));
  ASSERT_EQ(jobs.size(), 3);
  if (!hatPoppler()) GTEST_SKIP() << "poppler-utils (/usr/bin/pdftotext) missing";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const PdfText pdf = liesPdf(jobs[i]);
    EXPECT_NEAR(pdf.breite, 21.0, 0.05);
    EXPECT_NEAR(pdf.hoehe, 29.7, 0.05);
  }
}

// The queue refused the job, or the scheduler had gone since the dialog opened: the dialog
// closed without a word and nothing was printed.
TEST_F(CupsDruckTest, APrintCupsDoesNotTakeIsReported) {
  struct Fall {
    const char* was;
    const char* drucker;
    int dokument;
    std::function<void()> imDialog;
    const char* prozedur;
  } faelle[] = {
      {"queue refusing all along, findings sheet", "Empfang", 0, {},
       "Error in frmprintfenster: Sub Drucke"},
      {"queue refusing all along, notes", "Empfang", 1, {}, "Error in frmprtdlg: Sub cmdOK_Click"},
      {"queue refusing since the dialog opened", "Praxis", 0,
       [this] { ASSERT_TRUE(cups->weiseAb(QStringLiteral("Praxis"))); },
       "Error in frmprintfenster: Sub Drucke"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.was);
    berichte.clear();
    QElapsedTimer uhr;
    uhr.start();
    drucke(QString::fromUtf8(fall.drucker), fall.dokument, 1, fall.imDialog);
    EXPECT_LT(uhr.elapsed(), 5000);
    ASSERT_EQ(berichte.size(), 1);
    EXPECT_TRUE(berichte[0].startsWith(QStringLiteral("Error 482: Druckerfehler: Drucker ") +
                                       QString::fromUtf8(fall.drucker) + QStringLiteral("\r\n")))
        << berichte[0].toStdString();
    EXPECT_TRUE(berichte[0].contains(QStringLiteral("Procedure: ") +
                                     QString::fromUtf8(fall.prozedur)))
        << berichte[0].toStdString();
    EXPECT_EQ(frmprintfenster::geladen() != nullptr, fall.dokument == 0);
  }
  EXPECT_EQ(cups->auftraege(QStringLiteral("Empfang")), QStringList());
  EXPECT_EQ(cups->auftraege(QStringLiteral("Praxis")), QStringList());
}

TEST_F(CupsDruckTest, APrintAfterTheSchedulerWentAwayIsReported) {
  drucke(QStringLiteral("Praxis"), 0);  // the printer is open from here on
  ASSERT_EQ(cups->auftraege(QStringLiteral("Praxis")).size(), 1);
  QElapsedTimer uhr;
  uhr.start();
  drucke(QStringLiteral("Praxis"), 1, 1, [this] { cups->halteAn(); });
  EXPECT_LT(uhr.elapsed(), 5000);
  ASSERT_EQ(berichte.size(), 1);
  EXPECT_TRUE(berichte[0].startsWith(QStringLiteral("Error 482: Druckerfehler: Drucker Praxis\r\n")))
      << berichte[0].toStdString();
}

// The printer chosen in the dialog was removed before the next opening: the dialog showed the
// default printer, but OK printed to the removed one ("Druckerfehler: Drucker Labor") and
// "Eigenschaften" did nothing.
TEST_F(CupsDruckTest, APrinterRemovedSinceItWasChosenGivesWayToTheDefault) {
  dialoge.then([](QDialog& d) {
    auto* dlg = qobject_cast<frmprtdlg*>(&d);
    ASSERT_NE(dlg, nullptr) << d.windowTitle().toStdString();
    const int i = dlg->cbxprinters->findText(QStringLiteral("Labor"));
    ASSERT_GE(i, 0);
    dlg->cbxprinters->setCurrentIndex(i);
    emit dlg->cbxprinters->activated(i);
    dlg->cmdCANCEL->click();
  });
  zeige_druckdialog(true);
  warte();
  ASSERT_EQ(platform::currentPrinterName(), QStringLiteral("Labor"));
  ASSERT_TRUE(cups->entferne(QStringLiteral("Labor")));

  QString gezeigt, status, eigenschaften;
  dialoge.then([&](QDialog& d) {
    auto* dlg = qobject_cast<frmprtdlg*>(&d);
    ASSERT_NE(dlg, nullptr) << d.windowTitle().toStdString();
    gezeigt = dlg->cbxprinters->currentText();
    status = dlg->lblStatus->text();
    dlg->cmdPropert->click();
    dlg->cmdOK->click();
  });
  dialoge.then([&](QDialog& d) {
    auto* seite = qobject_cast<QPageSetupDialog*>(&d);
    ASSERT_NE(seite, nullptr) << d.windowTitle().toStdString();
    eigenschaften = seite->printer()->printerName();
    seite->reject();
  });
  zeige_druckdialog(true);
  warte();

  EXPECT_EQ(gezeigt, QStringLiteral("Praxis"));
  EXPECT_EQ(status, QStringLiteral("Standard Drucker"));
  EXPECT_EQ(eigenschaften, QStringLiteral("Praxis"));
  EXPECT_EQ(platform::currentPrinterName(), QStringLiteral("Praxis"));
  EXPECT_EQ(cups->auftraege(QStringLiteral("Praxis")).size(), 1);
}

}  // namespace
