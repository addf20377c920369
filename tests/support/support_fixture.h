#pragma once
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fixtures/platform_doubles.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/dialog_runner.h"
#include "platform/url_opener.h"
#include "support/ShowErrMsg.h"
#include "support/frmError.h"

// A temporary program folder, a clock standing still, recorded links and scripted error
// dialogs. The hooks of the error routine record what they were asked to do.
class SupportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ordner.isValid());
    platform::setProgramFolder(ordner.path());
    platform::setClock(&uhr);
    platform::setUrlOpener(&links);
    setze_sperre_freigeben_hook([this] { ereignisse << "sperre"; });
    setze_dateien_schliessen_hook([this] { ereignisse << "dateien"; });
    setze_programmende_hook([this] { ereignisse << "ende"; });
  }
  void TearDown() override {
    setze_sperre_freigeben_hook({});
    setze_dateien_schliessen_hook({});
    setze_programmende_hook({});
    platform::setUrlOpener(nullptr);
    platform::setClock(nullptr);
    platform::setProgramFolder(QString());
  }

  QString pfad(const QString& name) const { return ordner.path() + QLatin1Char('/') + name; }
  QByteArray lies(const QString& name) const {
    QFile f(pfad(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void schreibe(const QString& name, const QByteArray& inhalt) const {
    QFile f(pfad(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
  }

  // The next error dialog: remember its details, then press "O&K".
  void bestaetige() {
    dialoge.then([this](QDialog& d) {
      auto* f = qobject_cast<frmError*>(&d);
      ASSERT_NE(f, nullptr);
      details << f->Details();
      f->cmdOK->click();
    });
  }

  // Calls the error routine as an error tail does.
  void melde(int32_t nummer, QString text, QString label = QStringLiteral("Module1: Sub test")) {
    bool fatal = false, info = false;
    QString loesung = QStringLiteral("Platzhalter");
    ShowErrMsg(nummer, text, label, fatal, loesung, info);
  }

  QTemporaryDir ordner;
  platform::FixedClock uhr{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};
  platform::RecordingUrlOpener links;
  platform::ScriptedDialogRunner dialoge;
  QStringList ereignisse;
  QStringList details;  // details text of every confirmed dialog
};
