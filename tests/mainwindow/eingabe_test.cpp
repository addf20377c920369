// What the patient fields take (date parts, field widths, the tables' code
// page), read back from the table files; and how the patient box, the help
// pane, the side tab bar and the check boxes answer the mouse and the keys.
#include <gtest/gtest.h>

// Mouse events through the window system, as a real click: button state, popup grab.
#define QTEST_QPA_MOUSE_HANDLING
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <functional>

#include "datastore/DB_Interface.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmneuerPatient.h"
#include "support/frmError.h"

namespace {

class EingabeTest : public GuiHarness {
 protected:
  // The window as the start-up leaves it: the first patient loaded, the patient
  // box filled.
  frmHaupt* starte(const std::vector<Satz>& saetze) {
    schreibeTabellen(saetze);
    f = zeigeStartfenster(false);
    fokus(neutral());
    return f;
  }

  // A control whose focus changes run no handler.
  QWidget* neutral() const { return f->cmdpraxisdaten; }


  frmHaupt* f = nullptr;
};

const QString k60 = QStringLiteral("Abcdefghij").repeated(6);

// The harness's PERSON table is narrower than the shipped one: NACHNAME and ORT
// 30 characters.
struct Eingabe {
  const char* name;
  std::function<QWidget*(frmHaupt*)> control;
  QString getippt;
  QString zeigt;
  const char* feld;
  QString gespeichert;
  QStringList gemeldet;  // the characters refused, each named by a message of its own
};

const Eingabe kEingaben[] = {
    {"birth day 123", [](frmHaupt* f) { return f->cbo_geb_tag; }, "123", "12", "GEBDATUM",
     "12031960", {}},
    {"examination day 015", [](frmHaupt* f) { return f->cbo_unt_tag; }, "015", "01", "UNTDATUM",
     "01022010", {}},
    {"birth month 111", [](frmHaupt* f) { return f->cbo_geb_monat; }, "111", "11", "GEBDATUM",
     "05111960", {}},
    {"examination year 20091", [](frmHaupt* f) { return f->cbo_unt_jahr; }, "20091", "2009",
     "UNTDATUM", "01022009", {}},
    {"surname of 60", [](frmHaupt* f) { return f->txt_nachname; }, k60, k60.left(30), "NACHNAME",
     k60.left(30), {}},
    {"surname Żółć", [](frmHaupt* f) { return f->txt_nachname; }, "Żółć", "ó", "NACHNAME", "ó",
     {"Ż", "ł", "ć"}},
    {"town Müller-Weiß", [](frmHaupt* f) { return f->txt_ort; }, "Müller-Weiß", "Müller-Weiß",
     "ORT", "Müller-Weiß", {}},
};

TEST_F(EingabeTest, TypedDatePartsAndFieldsAreStoredAsShown) {
  for (const Eingabe& e : kEingaben) {
    SCOPED_TRACE(e.name);
    starte({herr("1", "Muster")});
    QWidget* w = e.control(f);
    const size_t meldungen = boxen.requests().size();
    for (qsizetype i = 0; i < e.gemeldet.size(); ++i) boxen.answer(platform::MsgResult::OK);
    ersetze(w, e.getippt);
    warte();
    EXPECT_EQ(feld(w)->text(), e.zeigt);
    ASSERT_EQ(boxen.requests().size(), meldungen + e.gemeldet.size());
    for (qsizetype i = 0; i < e.gemeldet.size(); ++i)
      EXPECT_TRUE(boxen.requests()[meldungen + i].text.startsWith(
          "Das Zeichen \"" + e.gemeldet[i] + "\" kann nicht gespeichert werden."));
    fokus(neutral());
    EXPECT_EQ(lies("person.fct")[0][e.feld], e.gespeichert);
    // The notes file was saved under the name the next load looks for.
    const QString notizen = notizdateiname();
    fuelle_patientendaten();
    EXPECT_EQ(feld(w)->text(), e.zeigt);
    EXPECT_EQ(notizdateiname(), notizen);
    EXPECT_TRUE(QFileInfo::exists(datenordner() + notizen));
    zerstoere_hauptform();
    setze_datenbank_zurueck();
  }
}

TEST_F(EingabeTest, ACharacterTheTablesCannotHoldIsRefusedWithAMessage) {
  starte({herr("1", "Muster")});
  boxen.answer(platform::MsgResult::OK);
  ersetze(f->txt_nachname, "Ż");
  warte();
  EXPECT_EQ(f->txt_nachname->text(), "Muster");
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text,
            "Das Zeichen \"Ż\" kann nicht gespeichert werden.\r\n"
            "Die Eingabe wurde nicht übernommen.");

  // Pasted: nothing of it is taken.
  QApplication::clipboard()->setText("Łódź");
  fokus(f->txt_strasse);
  f->txt_strasse->selectAll();
  boxen.answer(platform::MsgResult::OK);
  taste(Qt::Key_V, Qt::ControlModifier);
  warte();
  EXPECT_EQ(f->txt_strasse->text(), " ");
  ASSERT_EQ(boxen.requests().size(), 2u);
  EXPECT_TRUE(boxen.requests()[1].text.contains("\"Ł\", \"ź\""))
      << boxen.requests()[1].text.toStdString();
  fokus(neutral());
  EXPECT_EQ(lies("person.fct")[0]["STRASSE"],
            "");  // the one blank of an empty field
  EXPECT_EQ(lies("person.fct")[0]["NACHNAME"], "Muster");
}

TEST_F(EingabeTest, AStoredMalformedDateIsShownAsStored) {
  Satz s = herr("1", "Muster");
  s.gebdatum = "12301190";
  starte({s});
  EXPECT_EQ(f->cbo_geb_tag->currentText(), "12");
  EXPECT_EQ(f->cbo_geb_monat->currentText(), "30");
  EXPECT_EQ(f->cbo_geb_jahr->currentText(), "1190");
}

TEST_F(EingabeTest, TheNewPatientDialogTakesTheSameLimits) {
  starte({herr("1", "Muster")});
  dialoge.then([&](QDialog& d) {
    auto* np = qobject_cast<frmneuerPatient*>(&d);
    ASSERT_NE(np, nullptr);
    ersetze(np->txt_npvorname, "Eva");
    boxen.answer(platform::MsgResult::OK);
    ersetze(np->txt_npnachname, k60 + "Ż");
    warte();
    EXPECT_EQ(boxen.requests().size(), 1u);
    EXPECT_EQ(np->txt_npnachname->text(), k60.left(30));
    ersetze(np->cbo_geb_tag, "123");
    ersetze(np->cbo_unt_tag, "015");
    ersetze(np->cbo_geb_jahr, "19601");
    EXPECT_EQ(np->cbo_geb_tag->currentText(), "12");
    EXPECT_EQ(np->cbo_unt_tag->currentText(), "01");
    EXPECT_EQ(np->cbo_geb_jahr->currentText(), "1960");
    // A year picked from the list keeps its leading blank and takes no fifth
    // digit.
    np->cbo_unt_jahr->setCurrentIndex(np->cbo_unt_jahr->findText(" 2009"));
    fokus(np->cbo_unt_jahr);
    np->cbo_unt_jahr->lineEdit()->end(false);
    taste(Qt::Key_7, Qt::NoModifier, "7");
    EXPECT_EQ(np->cbo_unt_jahr->currentText(), " 2009");
    np->cmdNPOK_Click();
  });
  klick(f->cmd_neuer_patient);
  warte();
  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 2u);
  EXPECT_EQ(person[1]["NACHNAME"], k60.left(30));
  EXPECT_EQ(person[1]["GEBDATUM"], "12011960");
  EXPECT_EQ(person[1]["UNTDATUM"], "01012009");
}

TEST_F(EingabeTest, OneClickIntoThePatientBoxOrOnItsArrowLeavesTheListOpen) {
  starte({herr("1", "Albers"), herr("2", "Zander")});
  QComboBox* box = f->cbopatienten;
  QStyleOptionComboBox opt;
  opt.initFrom(box);
  opt.editable = true;
  opt.subControls = QStyle::SC_All;
  const QPoint pfeil =
      box->style()
          ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box)
          .center();
  struct Ziel {
    const char* name;
    QWidget* w;
    QPoint p;
  };
  for (const Ziel& z : {Ziel{"text", box->lineEdit(), box->lineEdit()->rect().center()},
                        Ziel{"arrow", box, pfeil}}) {
    SCOPED_TRACE(z.name);
    fokus(neutral());
    box->hidePopup();
    warte();
    ASSERT_FALSE(box->view()->isVisible());
    QTest::mousePress(z.w, Qt::LeftButton, Qt::NoModifier, z.p);
    warte();
    QTest::mouseRelease(z.w, Qt::LeftButton, Qt::NoModifier, z.p, 150);
    warteBis([&] { return f->fokus->current() == box && box->view()->isVisible(); });
    EXPECT_EQ(f->fokus->current(), box);
    EXPECT_TRUE(box->view()->isVisible());
  }
  box->hidePopup();
}

// Back on the patient page the focus goes to the first name, after Qt has handed it to the
// box for a moment: the list that this opened must not stay open and swallow the next click.
TEST_F(EingabeTest, ARoundTripThroughTheSideBarLeavesNoListOpen) {
  starte({herr("1", "Albers"), herr("2", "Zander")});
  QComboBox* box = f->cbopatienten;
  fokus(box);
  ASSERT_TRUE(box->view()->isVisible());
  QTest::keyClick(box->view(), Qt::Key_Escape);
  warte();
  ASSERT_FALSE(box->view()->isVisible());
  ASSERT_EQ(QApplication::focusWidget(), box);

  QTest::mouseClick(f->img_vm2, Qt::LeftButton);
  warteBis([&] { return f->mstmenu->currentIndex() == 1; });
  ASSERT_EQ(f->mstmenu->currentIndex(), 1);
  QTest::mouseClick(f->img_vm1, Qt::LeftButton);
  warteBis([&] { return f->mstmenu->currentIndex() == 0 && f->fokus->current() == f->txt_vorname; });
  warte();
  ASSERT_EQ(f->mstmenu->currentIndex(), 0);
  EXPECT_FALSE(box->view()->isVisible());
  EXPECT_EQ(f->fokus->current(), f->txt_vorname);

  // The offscreen platform leaves no window active once a popup has closed; a real one does.
  if (!f->isActiveWindow()) QApplication::setActiveWindow(f);
  warte();
  QTest::mouseClick(f->txt_strasse, Qt::LeftButton);
  warteBis([&] { return QApplication::focusWidget() == f->txt_strasse; });
  EXPECT_EQ(QApplication::focusWidget(), f->txt_strasse) << "the click was swallowed";
}

TEST_F(EingabeTest, AltKeysInTheOpenPatientListGoToTheirShortcuts) {
  starte({herr("1", "Albers"), herr("2", "Zander")});
  QComboBox* box = f->cbopatienten;
  for (int taste : {Qt::Key_1, Qt::Key_2}) {
    SCOPED_TRACE(taste);
    fokus(neutral());
    fokus(box);
    ASSERT_TRUE(box->view()->isVisible());
    const QString text = box->currentText();
    // The network warning of the data-folder and lock-removal dialogs, cancelled.
    boxen.answer(platform::MsgResult::Cancel);
    const size_t vorher = boxen.requests().size();
    QTest::keyClick(box->view(), Qt::Key(taste), Qt::AltModifier);
    // A button's access key clicks it after a moment.
    warteBis([&] { return boxen.requests().size() > vorher; });
    warte();
    EXPECT_EQ(boxen.requests().size(), vorher + 1);
    EXPECT_EQ(box->currentText(), text);
  }
}

TEST_F(EingabeTest, ATickOnTablesWithoutARecordIsReportedOnceAndUndone) {
  starte({});
  f->mstmenu->setCurrentIndex(1);
  int berichte = 0;
  const auto fehlerdialog = [&](QDialog& d) {
    ++berichte;
    auto* e = qobject_cast<frmError*>(&d);
    ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
    e->cmdOK->click();
  };
  for (int i = 0; i < 10; ++i) dialoge.then(fehlerdialog);
  klick(f->chkmnu[2]);
  warte();
  EXPECT_EQ(berichte, 1);
  EXPECT_FALSE(f->chkmnu[2]->isChecked());
  EXPECT_FALSE(wird_gefuellt);
  // A second try is a second action: reported once more.
  klick(f->chkmnu[2]);
  warte();
  EXPECT_EQ(berichte, 2);
  EXPECT_FALSE(f->chkmnu[2]->isChecked());
  dialoge.steps.clear();
}

}  // namespace
