// After the start-up Qt's own dialogs speak German: the file-open dialog that asks for the
// tables shows German labels and buttons.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>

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

TEST_F(QtDeutsch, TheFileOpenDialogAndQtsButtonsAreGerman) {
  QString dateiname, suchen_in, abbrechen;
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
      f->reject();
    });
  boxen.answer(platform::MsgResult::OK);  // the tables are still missing: the program ends

  EXPECT_FALSE(Main(0));

  EXPECT_EQ(dateiname, "Datei&name:");
  EXPECT_EQ(suchen_in, "Suchen in:");
  EXPECT_EQ(abbrechen.remove('&'), "Abbrechen");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

}  // namespace
