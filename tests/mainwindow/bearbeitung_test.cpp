// What the user typed reaches the files whatever path he takes next, and the record set the
// program makes current is the one that gets the data: real window, real table and notes files.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <map>
#include <ostream>
#include <memory>

#include "datastore/DB_Interface.h"
#include "datastore/frmDatenbankpfad.h"
#include "findings/befund.h"
#include "findings/hilfe.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/gui_harness.h"
#include "fixtures/platform_doubles.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmneuerPatient.h"
#include "mainwindow/hauptform_laden.h"
#include "mainwindow/menues.h"
#include "platform/drives.h"
#include "platform/messagebox.h"
#include "platform/printers.h"
#include "platform/richtextbox.h"
#include "platform/video.h"
#include "printing/frmprintfenster.h"
#include "printing/frmprtdlg.h"
#include "support/ShowErrMsg.h"

namespace {

using platform::MsgResult;

Satz patient(const QString& nr, const QString& nachname, const QString& vorname,
             const QString& sernr = QStringLiteral("0")) {
  Satz s = herr(nr, nachname, vorname, sernr);
  s.strasse = QStringLiteral("Altweg 1");
  return s;
}

class BearbeitungTest : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    setze_hilfe_zurueck();
    platform::setCodecProbe([] { return true; });
    ASSERT_TRUE(QFile::copy(QStringLiteral(TRELVANO_PROGRAM_DIR "/hilfe_texte.rtf"),
                            programmordner() + "/hilfe_texte.rtf"));
    for (int n = 0; n <= 14; ++n) {
      QFile video(programmordner() + QStringLiteral("/temp%1.avi").arg(n));
      ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    }
  }
  void TearDown() override {
    schliesseDruck();
    katalog.reset();
    platform::setCodecProbe({});
    setze_hilfe_zurueck();
    GuiHarness::TearDown();
  }

  // The window as the start-up leaves it, on the record set of PERSON's record `satz`.
  frmHaupt* starte(const std::vector<Satz>& saetze, int satz = 1) {
    schreibeTabellen(saetze);
    oeffneTabellen();
    for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"})
      datenbank().gehe_zu_satz(QString::fromLatin1(t), satz);
    f = lade_hauptform();
    f->show();
    QApplication::setActiveWindow(f);
    EXPECT_TRUE(warteBis([this] { return f->isActiveWindow(); }));
    merke_satznummern();
    fuelle_patientendaten();
    fuelle_befund();
    fuelle_patientenbox();
    return f;
  }

  static void tippe(const QString& text) {
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
  }

  // The raw bytes of record r (1-based) of a table file.
  QByteArray satzbytes(const QString& datei, int r) const {
    const QByteArray b = bytes(datei);
    if (b.size() < 12) return QByteArray();
    const int kopf = qFromLittleEndian<quint16>(b.constData() + 8);
    const int laenge = qFromLittleEndian<quint16>(b.constData() + 10);
    return b.mid(kopf + (r - 1) * laenge, laenge);
  }

  // A printer that writes PDF files, and the print dialog behind the menu entry.
  void mitDrucker() {
    katalog = std::make_unique<platform::PdfPrinterCatalog>(pdfs.path());
    katalog->entries = {{QStringLiteral("Buero"), QStringLiteral("usb://Buero/Laser"), 5.0}};
    katalog->defaultName = QStringLiteral("Buero");
    platform::resetCurrentPrinter();
    setze_druckdialog(zeige_druckdialog);
  }

  QTemporaryDir pdfs;
  std::unique_ptr<platform::PdfPrinterCatalog> katalog;
  frmHaupt* f = nullptr;
};

// ---------------------------------------------------------------------------------------
// The control being edited is written back before every path that would hide its LostFocus.

enum class Ort { strasse, notizen };

class GeschuetzterPfad;

struct Pfad {
  const char* name;
  Ort ort;
  std::function<void(GeschuetzterPfad&, frmHaupt*)> gehe;
};

void PrintTo(const Pfad& p, std::ostream* os) { *os << p.name; }

class GeschuetzterPfad : public BearbeitungTest, public ::testing::WithParamInterface<Pfad> {
 public:
  // The paths of the table answer boxes and dialogs.
  using BearbeitungTest::boxen;
  using BearbeitungTest::dialoge;
  using BearbeitungTest::fokus;
  using BearbeitungTest::katalog;
  using BearbeitungTest::klick;
  using BearbeitungTest::mitDrucker;
  using BearbeitungTest::pdfs;
  using BearbeitungTest::warte;
};

// The findings sheet from the menu's modeless print dialog, or from the notes tab's button
// through the modal one.
void drucke_befundblatt(GeschuetzterPfad& t, frmHaupt* f, bool knopf) {
  t.mitDrucker();
  auto drucke = [](frmprtdlg& d) {
    GeschuetzterPfad::fokus(d.cmdOK);  // the dialog is the active window
    d.optwas[0]->setChecked(true);
    d.cmdOK->click();
  };
  if (knopf) {
    t.dialoge.then([drucke](QDialog& d) { drucke(*qobject_cast<frmprtdlg*>(&d)); });
    GeschuetzterPfad::klick(f->cmdprint[1]);
  } else {
    f->mnudrucken->trigger();
    ASSERT_NE(frmprtdlg::geladen(), nullptr);
    drucke(*frmprtdlg::geladen());
  }
  GeschuetzterPfad::warte();
  EXPECT_EQ(frmprtdlg::geladen(), nullptr);
  EXPECT_EQ(f->mstmenu->currentIndex(), 1);
  ASSERT_NE(t.katalog, nullptr);
  EXPECT_EQ(t.katalog->documents.size(), 1);
}

const Pfad kPfade[] = {
    {"HilfeAusDemMenue", Ort::strasse,
     [](GeschuetzterPfad&, frmHaupt* f) { f->mnuHelpContents->trigger(); }},
    {"HilfeAusDemMenueInDenNotizen", Ort::notizen,
     [](GeschuetzterPfad&, frmHaupt* f) { f->mnuHelpContents->trigger(); }},
    // The hot spot's click with the field still holding the focus.
    {"HilfeVomHotSpot", Ort::strasse,
     [](GeschuetzterPfad&, frmHaupt* f) { GeschuetzterPfad::klick(f->imgHotSpot[1]); }},
    {"DruckenAusDemMenue", Ort::strasse,
     [](GeschuetzterPfad& t, frmHaupt* f) { drucke_befundblatt(t, f, false); }},
    {"DruckenAusDemMenueInDenNotizen", Ort::notizen,
     [](GeschuetzterPfad& t, frmHaupt* f) { drucke_befundblatt(t, f, false); }},
    {"DruckenMitDemKnopfInDenNotizen", Ort::notizen,
     [](GeschuetzterPfad& t, frmHaupt* f) { drucke_befundblatt(t, f, true); }},
    // No printer at all: the print dialog refuses with a message before it is shown.
    {"DruckenOhneDrucker", Ort::strasse,
     [](GeschuetzterPfad& t, frmHaupt* f) {
       t.katalog = std::make_unique<platform::PdfPrinterCatalog>(t.pdfs.path());
       setze_druckdialog(zeige_druckdialog);
       t.boxen.answer(MsgResult::OK);
       f->mnudrucken->trigger();
       EXPECT_EQ(frmprtdlg::geladen(), nullptr);
     }},
    {"Speichern", Ort::strasse,
     [](GeschuetzterPfad& t, frmHaupt* f) {
       t.boxen.answer(MsgResult::OK);
       f->mnuspeichern->trigger();
     }},
    {"SpeichernInDenNotizen", Ort::notizen,
     [](GeschuetzterPfad& t, frmHaupt* f) {
       t.boxen.answer(MsgResult::OK);
       f->mnuspeichern->trigger();
     }},
    {"BeendenAbgebrochen", Ort::strasse,
     [](GeschuetzterPfad& t, frmHaupt* f) {
       t.boxen.answer(MsgResult::Cancel);
       f->mnuFileExit->trigger();
     }},
    {"BeendenAbgebrochenInDenNotizen", Ort::notizen,
     [](GeschuetzterPfad& t, frmHaupt* f) {
       t.boxen.answer(MsgResult::Cancel);
       f->mnuFileExit->trigger();
     }},
    {"NeuerPatient", Ort::strasse,
     [](GeschuetzterPfad& t, frmHaupt* f) {
       t.dialoge.then(
           [](QDialog& d) { qobject_cast<frmneuerPatient*>(&d)->cmdNPCANCEL->click(); });
       GeschuetzterPfad::klick(f->cmd_neuer_patient);
     }},
    {"Folgeuntersuchung", Ort::strasse,
     [](GeschuetzterPfad&, frmHaupt* f) { GeschuetzterPfad::klick(f->cmd_folgeruntersuchung); }},
    {"DatenLoeschen", Ort::strasse,
     [](GeschuetzterPfad& t, frmHaupt* f) {
       t.boxen.answer(MsgResult::Cancel);
       f->mnu_Daten_loeschen->trigger();
     }},
    {"DatenLoeschenInDenNotizen", Ort::notizen,
     [](GeschuetzterPfad& t, frmHaupt* f) {
       t.boxen.answer(MsgResult::Cancel);
       f->mnu_Daten_loeschen->trigger();
     }},
};

// Passes every box on to the script, noting first whether the typed text is on disk: no box
// (least of all one saying the data are stored) comes before they are.
class BoxMitBlick : public platform::MessageBoxService {
 public:
  BoxMitBlick(platform::MessageBoxService& weiter, std::function<bool()> gespeichert)
      : weiter_(weiter), gespeichert_(std::move(gespeichert)) {
    platform::setMessageBoxService(this);
  }
  ~BoxMitBlick() override { platform::setMessageBoxService(&weiter_); }
  platform::MsgResult show(const platform::MsgRequest& r) override {
    gespeichertBeiBox.push_back(gespeichert_());
    return weiter_.show(r);
  }
  std::vector<bool> gespeichertBeiBox;

 private:
  platform::MessageBoxService& weiter_;
  std::function<bool()> gespeichert_;
};

TEST_P(GeschuetzterPfad, WhatWasTypedIsOnDiskAfterThePath) {
  const Pfad& pfad = GetParam();
  starte({patient("1", "Muster", "Hans"), patient("2", "Albers", "Jan")});
  const QString notizen = notizdateiname();
  auto gespeichert = [&] {
    if (pfad.ort == Ort::notizen) return bytes(notizen).contains("Kiefer knackt");
    const auto person = lies("person.fct");
    return !person.empty() && person[0]["STRASSE"] == "Lindenweg 7";
  };
  BoxMitBlick blick(boxen, gespeichert);
  if (pfad.ort == Ort::strasse) {
    fokus(f->txt_strasse);
    f->txt_strasse->selectAll();
    tippe(QStringLiteral("Lindenweg 7"));
  } else {
    f->mstmenu->setCurrentIndex(2);  // header inserted, focus in the notes
    ASSERT_EQ(QApplication::focusWidget(), f->txtnotizen);
    tippe(QStringLiteral("Kiefer knackt"));
  }
  pfad.gehe(*this, f);
  warte();
  EXPECT_EQ(boxen.pending(), 0u);
  EXPECT_TRUE(dialoge.steps.empty());

  const auto person = lies("person.fct");
  ASSERT_GE(person.size(), 2u);
  EXPECT_EQ(person[0]["DATNUMMER"], "1");
  if (pfad.ort == Ort::strasse) {
    EXPECT_EQ(person[0]["STRASSE"].toStdString(), "Lindenweg 7");
  } else {
    EXPECT_TRUE(bytes(notizen).contains("Kiefer knackt")) << notizen.toStdString();
  }
  for (bool schon : blick.gespeichertBeiBox)
    EXPECT_TRUE(schon) << "a box came before the data were stored";
}

INSTANTIATE_TEST_SUITE_P(Pfade, GeschuetzterPfad, ::testing::ValuesIn(kPfade),
                         [](const ::testing::TestParamInfo<Pfad>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------
// The data-folder dialog is modeless and its OK may end the program at once: what was typed
// before it opened, or in the window while it stood open, is stored before the end.

TEST_F(BearbeitungTest, TheDataFolderDialogEndsTheProgramOnlyAfterStoringWhatWasTyped) {
  platform::FixedDriveList laufwerke({{programmordner(), platform::DriveType::Fixed, true}});
  int beendet = 0;
  setze_programmende_hook([&] { ++beendet; });
  for (const bool bei_offenem_dialog : {false, true}) {
    SCOPED_TRACE(bei_offenem_dialog ? "typed while the dialog is open" : "typed before");
    const QString strasse = bei_offenem_dialog ? "Birkenweg 2" : "Lindenweg 7";
    starte({patient("1", "Muster", "Hans"), patient("2", "Albers", "Jan")});
    auto tippe_strasse = [&] {
      fokus(f->txt_strasse);
      f->txt_strasse->selectAll();
      tippe(strasse);
    };
    if (!bei_offenem_dialog) tippe_strasse();
    boxen.answer(MsgResult::Yes);  // the warning before the dialog
    f->mnu_net_inst->trigger();
    frmDatenbankpfad* dialog = frmDatenbankpfad::geladen();
    ASSERT_NE(dialog, nullptr);
    if (bei_offenem_dialog) tippe_strasse();
    dialog->lblPfadname->clear();  // nothing to save: straight to the restart question
    boxen.answer(MsgResult::Yes);
    dialog->cmdOK->click();
    warte();
    EXPECT_EQ(beendet, bei_offenem_dialog ? 2 : 1);
    const auto person = lies("person.fct");
    ASSERT_EQ(person.size(), 2u);
    EXPECT_EQ(person[0]["STRASSE"], strasse);
    EXPECT_EQ(person[1]["STRASSE"], "Altweg 1");
  }
  setze_programmende_hook({});
}

// A date refused there keeps the program running: the user corrects it and ends it himself.
TEST_F(BearbeitungTest, TheDataFolderDialogDoesNotEndTheProgramAfterARefusedDate) {
  platform::FixedDriveList laufwerke({{programmordner(), platform::DriveType::Fixed, true}});
  int beendet = 0;
  setze_programmende_hook([&] { ++beendet; });
  starte({patient("1", "Muster", "Hans")});
  boxen.answer(MsgResult::Yes);  // the warning before the dialog
  f->mnu_net_inst->trigger();
  frmDatenbankpfad* dialog = frmDatenbankpfad::geladen();
  ASSERT_NE(dialog, nullptr);
  // The user clicks back into this window once the dialog has come up.
  ASSERT_TRUE(warteBis([&] { return dialog->isActiveWindow(); }));
  fokus(f->cbo_geb_tag);
  f->cbo_geb_tag->lineEdit()->selectAll();
  tippe("31");
  ASSERT_EQ(f->cbo_geb_tag->currentText(), "31");
  taste(Qt::Key_Tab);
  f->cbo_geb_monat->lineEdit()->selectAll();
  tippe("04");
  dialog->lblPfadname->clear();  // nothing to save: straight to the restart question
  const size_t vorher = boxen.requests().size();
  boxen.answer(MsgResult::Yes);
  boxen.answer(MsgResult::OK);
  dialog->cmdOK->click();
  warte();
  ASSERT_EQ(boxen.requests().size(), vorher + 2);
  EXPECT_TRUE(boxen.requests().back().text.startsWith("\"31.04.1960\" ist kein gültiges Datum"))
      << boxen.requests().back().text.toStdString();
  EXPECT_EQ(beendet, 0);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(lies("person.fct")[0]["GEBDATUM"], "05031960");
  setze_programmende_hook({});
}

// ---------------------------------------------------------------------------------------
// "Neuer Patient" that makes no patient leaves the examination's time point alone.

TEST_F(BearbeitungTest, NeuerPatientThatMakesNothingKeepsTheFollowUpsTimePoint) {
  struct Fall {
    const char* name;
    std::function<void(frmneuerPatient&)> imDialog;
    bool sperre;
  };
  const Fall faelle[] = {
      {"Abbruch", [](frmneuerPatient& d) { d.cmdNPCANCEL->click(); }, false},
      {"ohne Namen",
       [this](frmneuerPatient& d) {
         boxen.answer(MsgResult::OK);
         d.txt_npvorname->clear();
         d.txt_npnachname->clear();
         d.cmdNPOK->click();
       },
       false},
      {"Sperre anderswo",
       [](frmneuerPatient& d) {
         d.txt_npvorname->setText(QStringLiteral("Erika"));
         d.txt_npnachname->setText(QStringLiteral("Meier"));
         d.cmdNPOK->click();
       },
       true},
  };
  // The follow-up (time point 1) is current.
  starte({patient("1", "Muster", "Hans"), patient("2", "Muster", "Hans", "1")}, 2);
  ASSERT_EQ(f->cbopatienten->currentText(), "Muster, Hans (01)");
  ASSERT_EQ(f->lstzeitpunkt->currentRow(), 1);
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    // How the lock is held elsewhere may be told in a box of its own.
    boxen.allowAny(fall.sperre);
    dialoge.then([&](QDialog& d) {
      auto* np = qobject_cast<frmneuerPatient*>(&d);
      ASSERT_NE(np, nullptr);
      erlaubeSchreiben(!fall.sperre);
      fall.imDialog(*np);
    });
    klick(f->cmd_neuer_patient);
    erlaubeSchreiben(true);
    boxen.allowAny(false);
    EXPECT_EQ(f->lstzeitpunkt->currentRow(), 1);
    // The next write-back.
    fokus(f->txt_nachname);
    taste(Qt::Key_Tab);
    const auto person = lies("person.fct");
    ASSERT_EQ(person.size(), 2u);
    EXPECT_EQ(person[1]["SERNR"], "1");
    EXPECT_EQ(eintraege(f->cbopatienten), QStringList({"Muster, Hans", "Muster, Hans (01)"}));
    EXPECT_EQ(satzstand(), "2/2/2");
  }
}

// ---------------------------------------------------------------------------------------
// The record set the program makes current is the one that gets the data.

TEST_F(BearbeitungTest, FollowUpSharingAnOlderEntryGetsTheTickAndTheOlderSetStaysUntouched) {
  // Time points 0 and 1 of Muster; the follow-up made from time point 0 gets time point 1
  // again and so the entry of set 2.
  starte({patient("1", "Muster", "Hans"), patient("2", "Muster", "Hans", "1"),
          patient("3", "Albers", "Jan")});
  ASSERT_EQ(f->cbopatienten->currentText(), "Muster, Hans");
  const QStringList tabellen = {"person.fct", "cmddat1.fct", "cmddat2.fct"};
  std::map<QString, std::array<QByteArray, 3>> vorher;
  for (const QString& t : tabellen)
    for (int r = 1; r <= 3; ++r) vorher[t][size_t(r - 1)] = satzbytes(t, r);

  klick(f->cmd_folgeruntersuchung);
  ASSERT_EQ(lies("person.fct").size(), 4u);
  EXPECT_EQ(lies("person.fct")[3]["SERNR"], "1");
  EXPECT_EQ(f->cbopatienten->currentText(), "Muster, Hans (01)");
  EXPECT_EQ(satzstand(), "4/4/4");
  // The list opened on the new set's entry.
  const QModelIndex offen = f->cbopatienten->view()->currentIndex();
  EXPECT_EQ(f->cbopatienten->itemData(offen.row(), Qt::UserRole).toInt(), 4);

  // To the findings by the side tab bar (leaving the box selects), then a tick.
  klick(f->img_vm2);
  ASSERT_EQ(f->mstmenu->currentIndex(), 1);
  EXPECT_EQ(satzstand(), "4/4/4");
  klick(f->chkmnu[2]);
  ASSERT_TRUE(f->chkmnu[2]->isChecked());
  EXPECT_EQ(satzstand(), "4/4/4");
  const auto cmddat2 = lies("cmddat2.fct");
  ASSERT_EQ(cmddat2.size(), 4u);
  EXPECT_EQ(cmddat2[3]["DATNUMMER"], "4");
  EXPECT_EQ(cmddat2[3]["T1345"], "J");
  for (const QString& t : tabellen)
    for (int r = 1; r <= 3; ++r)
      EXPECT_EQ(satzbytes(t, r), vorher[t][size_t(r - 1)]) << t.toStdString() << " record " << r;

  // Typed or left with the same text, the box keeps the current set; picked from the list,
  // the older set with that entry is reached.
  klick(f->img_vm1);
  fokus(f->cbopatienten);
  f->cbopatienten->lineEdit()->selectAll();
  taste(Qt::Key_Backspace);
  tippe(QStringLiteral("Muster, Hans (01)"));
  taste(Qt::Key_Tab);
  EXPECT_EQ(f->cbopatienten->currentText(), "Muster, Hans (01)");
  EXPECT_EQ(satzstand(), "4/4/4");
  EXPECT_TRUE(f->chkmnu[2]->isChecked());
}

TEST_F(BearbeitungTest, ANewPatientNamedLikeAnotherStaysCurrent) {
  starte({patient("1", "Muster", "Hans"), patient("2", "Albers", "Jan")}, 2);
  const QStringList tabellen = {"person.fct", "cmddat1.fct", "cmddat2.fct"};
  std::array<QByteArray, 3> vorher;
  for (size_t t = 0; t < 3; ++t) vorher[t] = satzbytes(tabellen[int(t)], 1);

  dialoge.then([](QDialog& d) {
    auto* np = qobject_cast<frmneuerPatient*>(&d);
    ASSERT_NE(np, nullptr);
    np->txt_npvorname->setText(QStringLiteral("Hans"));
    np->txt_npnachname->setText(QStringLiteral("Muster"));
    np->txt_strasse->setText(QStringLiteral("Neuweg 2"));
    np->cmdNPOK->click();
  });
  klick(f->cmd_neuer_patient);
  ASSERT_EQ(lies("person.fct").size(), 3u);
  EXPECT_EQ(f->cbopatienten->currentText(), "Muster, Hans");
  EXPECT_EQ(satzstand(), "3/3/3");
  EXPECT_EQ(f->txt_strasse->text(), "Neuweg 2");

  // Leaving the box, then a tick: both stay with the new patient.
  klick(f->img_vm2);
  klick(f->chkmnu[0]);
  EXPECT_EQ(satzstand(), "3/3/3");
  EXPECT_EQ(lies("cmddat2.fct")[2]["T1341"], "J");
  for (size_t t = 0; t < 3; ++t)
    EXPECT_EQ(satzbytes(tabellen[int(t)], 1), vorher[t]) << tabellen[int(t)].toStdString();
}

}  // namespace
