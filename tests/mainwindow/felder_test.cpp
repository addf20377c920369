// The patient fields, the notes box and the date boxes of the main window, driven by real
// focus changes, keys and clicks, read back from the table files on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

#include "datastore/DB_Interface.h"
#include "findings/patientendaten.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/richtextbox.h"

namespace {

using platform::MsgResult;

class FelderTest : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    schreibeTabellen({herr("1", "Anders"), herr("2", "Muster"), herr("3", "Conrad")});
    oeffneTabellen();
    for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"})
      datenbank().gehe_zu_satz(QString::fromLatin1(t), 2);
    f = zeigeFenster();
    fuelle_patientendaten();
    fokus(neutral());
  }

  // A control whose focus changes run no handler.
  QWidget* neutral() const { return f->cmdpraxisdaten; }

  // Types text into the focus widget, key by key.
  static void tippe(const QString& text) {
    for (QChar c : text) taste(c.toUpper().unicode(), Qt::NoModifier, QString(c));
  }
  // Focus into w, its whole text selected, then text typed.
  static void ersetze(QWidget* w, const QString& text) {
    fokus(w);
    if (auto* c = qobject_cast<QComboBox*>(w)) c->lineEdit()->selectAll();
    if (auto* t = qobject_cast<QLineEdit*>(w)) t->selectAll();
    tippe(text);
  }

  // The data folder's files that the write-back rewrites, the notes file first.
  QStringList dateien() const {
    return {notizdateiname(), "person.fct", "cmddat1.fct", "cmddat2.fct"};
  }
  // Dates every one of them back to 2001, so that any later write shows in its time.
  void alteZeiten() const {
    for (const QString& d : dateien()) {
      const QByteArray pfad = QFile::encodeName(datenordner() + d);
      struct timespec t[2] = {{978307200, 0}, {978307200, 0}};
      ::utimensat(AT_FDCWD, pfad.constData(), t, 0);
    }
  }
  // Those written since alteZeiten (the notes file: also created).
  QStringList geschrieben(const QStringList& namen) const {
    QStringList neu;
    for (const QString& d : namen) {
      const QFileInfo info(datenordner() + d);
      if (info.exists() && info.lastModified().date().year() > 2001) neu << d;
    }
    return neu;
  }

  frmHaupt* f = nullptr;
};

// One patient control, how the user changes it, and what then stands in PERSON (the changes
// add up from row to row).
struct Feldfall {
  const char* name;
  std::function<QWidget*(frmHaupt*)> control;
  const char* getippt;  // nullptr: an option button, clicked
  const char* feld;
  const char* gespeichert;
};

const Feldfall kFelder[] = {
    {"txt_patnr", [](frmHaupt* f) { return f->txt_patnr; }, "P9", "PATNR", "P9"},
    {"txt_titel", [](frmHaupt* f) { return f->txt_titel; }, "Dr.", "GEEHRTER", "Dr."},
    {"txt_vorname", [](frmHaupt* f) { return f->txt_vorname; }, "Eva", "VORNAME", "Eva"},
    {"txt_nachname", [](frmHaupt* f) { return f->txt_nachname; }, "Neu", "NACHNAME", "Neu"},
    {"txt_strasse", [](frmHaupt* f) { return f->txt_strasse; }, "Weg 2", "STRASSE", "Weg 2"},
    {"txt_plz", [](frmHaupt* f) { return f->txt_plz; }, "10115", "PLZ", "10115"},
    {"txt_ort", [](frmHaupt* f) { return f->txt_ort; }, "Berlin", "ORT", "Berlin"},
    {"cbo_geb_tag", [](frmHaupt* f) { return f->cbo_geb_tag; }, "7", "GEBDATUM", "07031960"},
    {"cbo_geb_monat", [](frmHaupt* f) { return f->cbo_geb_monat; }, "11", "GEBDATUM", "07111960"},
    {"cbo_geb_jahr", [](frmHaupt* f) { return f->cbo_geb_jahr; }, "75", "GEBDATUM", "07111975"},
    {"cbo_unt_tag", [](frmHaupt* f) { return f->cbo_unt_tag; }, "9", "UNTDATUM", "09022010"},
    {"cbo_unt_monat", [](frmHaupt* f) { return f->cbo_unt_monat; }, "12", "UNTDATUM", "09122010"},
    {"cbo_unt_jahr", [](frmHaupt* f) { return f->cbo_unt_jahr; }, "2009", "UNTDATUM", "09122009"},
    {"opt_herrfrau(0)", [](frmHaupt* f) { return f->opt_herrfrau[0]; }, nullptr, "ANREDE", "Frau"},
    {"opt_herrfrau(1)", [](frmHaupt* f) { return f->opt_herrfrau[1]; }, nullptr, "ANREDE", "Herr"},
};

TEST_F(FelderTest, LeavingAnyPatientFieldWritesThePatientBack) {
  // Every lock test before a write notes which files are written by then.
  QStringList namen;
  QList<QStringList> folge;
  setze_sperrtest([&] {
    const QStringList jetzt = geschrieben(namen);
    if (folge.isEmpty() || folge.last() != jetzt) folge << jetzt;
    return true;
  });

  for (const Feldfall& c : kFelder) {
    SCOPED_TRACE(c.name);
    QWidget* w = c.control(f);
    auto* option = qobject_cast<QRadioButton*>(w);
    // An option is clicked when it is not the chosen one.
    auto gegenoption = [&] {
      const bool war = wird_gefuellt;
      wird_gefuellt = true;
      f->opt_herrfrau[option == f->opt_herrfrau[0] ? 1 : 0]->setChecked(true);
      wird_gefuellt = war;
    };
    auto benutze = [&] {
      if (option) {
        gegenoption();
        klick(option);
      } else {
        fokus(w);
      }
      fokus(neutral());
    };

    // While the program fills the window nothing is written.
    fuelle_patientendaten();
    namen = dateien();
    alteZeiten();
    wird_gefuellt = true;
    benutze();
    wird_gefuellt = false;
    EXPECT_EQ(geschrieben(namen), QStringList());

    // Nor with a blank first name.
    f->txt_vorname->setText("  ");
    alteZeiten();
    benutze();
    EXPECT_EQ(geschrieben(namen), QStringList());

    // Leaving without a change writes the notes file, then PERSON, CMDDAT1 and CMDDAT2.
    fuelle_patientendaten();
    fokus(neutral());
    namen = dateien();
    alteZeiten();
    folge.clear();
    benutze();
    folge << geschrieben(namen);
    const QString n = namen[0];
    EXPECT_EQ(folge, QList<QStringList>({{},
                                         {n},
                                         {n, "person.fct"},
                                         {n, "person.fct", "cmddat1.fct"},
                                         {n, "person.fct", "cmddat1.fct", "cmddat2.fct"}}));

    // A changed value reaches the table.
    fuelle_patientendaten();
    if (option) {
      gegenoption();
      klick(option);
    } else {
      ersetze(w, QString::fromLatin1(c.getippt));
    }
    fokus(neutral());
    EXPECT_EQ(lies("person.fct")[1][c.feld], c.gespeichert);
    EXPECT_FALSE(wird_gefuellt);
  }
}

TEST_F(FelderTest, NewSurnameAndTabUpdateRecordHeadingAndStatusLine) {
  ersetze(f->txt_nachname, "Neumann");
  taste(Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), f->txt_nachname);

  EXPECT_EQ(lies("person.fct")[1]["NACHNAME"], "Neumann");
  EXPECT_EQ(f->lblueberschrift_notizen->text(), " Notizen zu Neumann, Hans");
  EXPECT_EQ(f->sta_linie->panelText(1), "Patient: Neumann, Hans");
  EXPECT_TRUE(QFileInfo::exists(datenordner() + "Neumann1960030520100201.rtf"));
  EXPECT_EQ(eintraege(f->cbopatienten), QStringList({"Anders, Hans", "Conrad, Hans", "Neumann, Hans"}));
  EXPECT_EQ(f->cbopatienten->currentText(), "Neumann, Hans");

  // A blank surname writes nothing, but the heading follows the box all the same.
  const QByteArray person = bytes("person.fct");
  ersetze(f->txt_nachname, " ");
  f->txt_titel->setText(" Dr. ");
  fokus(neutral());
  EXPECT_EQ(bytes("person.fct"), person);
  EXPECT_EQ(f->lblueberschrift_notizen->text(), " Notizen zu , Dr. Hans");
}

TEST_F(FelderTest, ACheckBoxClickAfterEditingTheSurnameWritesTheSurnameFirst) {
  ersetze(f->txt_nachname, "Neumann");
  ASSERT_EQ(QApplication::focusWidget(), f->txt_nachname);

  // What the files hold when the check box's own handler has just run.
  QString nachnameBeimHaken, befundBeimHaken;
  QObject::connect(f->chkmnu[2], &QCheckBox::toggled, f, [&] {
    nachnameBeimHaken = lies("person.fct")[1]["NACHNAME"];
    befundBeimHaken = lies("cmddat2.fct")[1]["T1345"];
  });

  // The user clicks the "Kurzbefund" tab, then the third check box.
  QTabBar* reiter = f->mstmenu->tabBar();
  klick(reiter, reiter->tabRect(1).center());
  ASSERT_EQ(f->mstmenu->currentIndex(), 1);
  klick(f->chkmnu[2]);

  ASSERT_TRUE(f->chkmnu[2]->isChecked());
  EXPECT_EQ(nachnameBeimHaken, "Neumann");
  EXPECT_EQ(befundBeimHaken, "J");
  EXPECT_EQ(lies("cmddat2.fct")[1]["T1346"], "N");
  EXPECT_EQ(lies("person.fct")[1]["NACHNAME"], "Neumann");
}

TEST_F(FelderTest, LeavingTheNotesSavesThemAndSetsTheFlag) {
  auto* notizen = qobject_cast<platform::RichTextBox*>(f->txtnotizen);
  ASSERT_NE(notizen, nullptr);
  fokus(notizen);
  tippe("Kiefer knackt");
  fokus(neutral());
  EXPECT_EQ(f->sta_linie->panelText(2), "NOTIZ");
  const QString datei = datenordner() + "Muster1960030520100201.rtf";
  ASSERT_TRUE(QFileInfo::exists(datei));

  notizen->setText(QString());
  fuelle_patientendaten();
  EXPECT_EQ(notizen->text(), "Kiefer knackt");

  fokus(notizen);
  notizen->selectAll();
  taste(Qt::Key_Delete);
  fokus(neutral());
  EXPECT_EQ(f->sta_linie->panelText(2), "     ");
  fuelle_patientendaten();
  EXPECT_EQ(notizen->text(), "");
}

TEST_F(FelderTest, ExaminationDateBoxesTakeDigitsOnly) {
  const struct {
    QComboBox* frmHaupt::*box;
    const char* meldung;
  } boxen_[] = {{&frmHaupt::cbo_unt_tag, "error cbo_unt_tagkeypress"},
                {&frmHaupt::cbo_unt_monat, "error cbo_unt_monatkeypress"},
                {&frmHaupt::cbo_unt_jahr, "error cbo_unt_jahrkeypress"}};
  const struct {
    int key;
    const char* text;
    bool meldung;
    const char* danach;
  } tasten[] = {{Qt::Key_A, "a", true, "1"},           {Qt::Key_7, "7", false, "17"},
                {Qt::Key_Slash, "/", true, "17"},      {Qt::Key_Space, " ", true, "17"},
                {Qt::Key_Backspace, "\b", false, "1"}, {Qt::Key_Adiaeresis, "ä", true, "1"},
                {Qt::Key_0, "0", false, "10"}};
  for (const auto& b : boxen_) {
    QComboBox* box = f->*b.box;
    const QString gezeigt = box->currentText();
    fokus(box);
    box->lineEdit()->setText("1");
    for (const auto& t : tasten) {
      SCOPED_TRACE(std::string(b.meldung) + " " + t.text);
      const size_t vorher = boxen.requests().size();
      if (t.meldung) boxen.answer(MsgResult::OK);
      taste(t.key, Qt::NoModifier, QString::fromUtf8(t.text));
      EXPECT_EQ(box->currentText(), t.danach);
      ASSERT_EQ(boxen.requests().size(), vorher + (t.meldung ? 1 : 0));
      if (t.meldung) {
        const platform::MsgRequest& r = boxen.requests().back();
        EXPECT_EQ(r.text, b.meldung);
        EXPECT_EQ(r.title, platform::appTitle());
        EXPECT_EQ(r.buttons, platform::MsgButtons::OK);
        EXPECT_EQ(r.icon, platform::MsgIcon::None);
      }
    }
    // Delete is an editing key, not a typed character.
    box->lineEdit()->setCursorPosition(0);
    taste(Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    EXPECT_EQ(box->currentText(), "0");
    // What the date typed here becomes on leaving the box is not what this test is about.
    box->lineEdit()->setText(gezeigt);
  }
  fokus(neutral());

  // The birth-date boxes have no filter.
  fokus(f->cbo_geb_jahr);
  f->cbo_geb_jahr->lineEdit()->setText("19");
  tippe("a/");
  EXPECT_EQ(f->cbo_geb_jahr->currentText(), "19a/");
  EXPECT_EQ(boxen.pending(), 0u);
  // Leaving it: no four-digit year, so the stored birth date stays.
  boxen.answer(MsgResult::OK);
  fokus(neutral());
  EXPECT_EQ(boxen.pending(), 0u);
  EXPECT_EQ(f->cbo_geb_jahr->currentText(), "1960");
}

TEST_F(FelderTest, APickedDateIsSelectedWholeAndStoredTrimmed) {
  wird_gefuellt = true;
  f->cbo_geb_jahr->addItems(geburtsjahre());
  f->cbo_geb_jahr->setCurrentIndex(f->cbo_geb_jahr->findText(" 1974"));
  wird_gefuellt = false;

  fokus(f->cbo_geb_jahr);
  f->cbo_geb_jahr->lineEdit()->setCursorPosition(2);
  taste(Qt::Key_Down);  // picks the next entry of the list
  EXPECT_EQ(f->cbo_geb_jahr->currentText(), " 1975");
  EXPECT_EQ(f->cbo_geb_jahr->lineEdit()->selectedText(), " 1975");
  fokus(neutral());
  EXPECT_EQ(lies("person.fct")[1]["GEBDATUM"], "05031975");
  EXPECT_EQ(f->cbo_geb_jahr->currentText(), " 1975");

  // The next typed character replaces the whole date part.
  fokus(f->cbo_geb_jahr);
  taste(Qt::Key_Down);
  tippe("8");
  EXPECT_EQ(f->cbo_geb_jahr->currentText(), "8");
}

TEST_F(FelderTest, TheFocusFieldIsWrittenBackBeforeClosing) {
  ASSERT_TRUE(f->schreibe_fokusfeld_zurueck);
  ersetze(f->txt_ort, "Köln");
  f->schreibe_fokusfeld_zurueck();
  EXPECT_EQ(lies("person.fct")[1]["ORT"], "Köln");

  // Nothing while the program fills the window, nor from a control that is no patient field.
  const QByteArray person = bytes("person.fct");
  f->txt_ort->setText("Bonn");
  wird_gefuellt = true;
  f->schreibe_fokusfeld_zurueck();
  wird_gefuellt = false;
  fokus(neutral());  // leaving writes Bonn
  const QByteArray nachher = bytes("person.fct");
  EXPECT_NE(nachher, person);
  f->txt_ort->setText("Kiel");
  f->schreibe_fokusfeld_zurueck();
  EXPECT_EQ(bytes("person.fct"), nachher);
}

}  // namespace
