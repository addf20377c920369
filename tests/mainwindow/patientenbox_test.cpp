// The patient box through the real main window, real keys and real table files.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include "datastore/DB_Interface.h"
#include "findings/befund.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/events.h"
#include "platform/like.h"

namespace {

// Checks platform::like and platform::upperPerChar on their own, then drives the main window's
// patient combo box with real key and mouse events over table files written for each test. Each
// box test begins with starte, which writes and opens the tables, shows the window, fills patient
// data, findings and the box, and then snapshots the three table files in vorher. Most tests end
// by comparing dateien() with that snapshot, so browsing, completing, picking and leaving the box
// must write nothing. The expected satzstand strings name the current set by the patient number
// given in these fixtures, so "4/4/4" means set 4.
TEST(LikeTest, Wildcards) {
  struct Fall {
    const char* text;
    const char* muster;
    bool passt;
  };
  // Per these cases, "*" matches any run, "?" one character and "#" one digit, and brackets form a
  // class that "!" negates. A "-" at either end of a class is literal, and "A[]B" still matches
  // "AB". An unclosed "[" or a reversed range matches nothing. ß is not folded, so "WEIS*" misses
  // "WEIß, ANNA".
  const Fall faelle[] = {
      {"MEIER, HANS", "MEI*", true},
      {"MEIER", "M?IER", true},
      {"MEIER", "M#IER", false},
      {"A1", "A#", true},
      {"A", "A#", false},
      {"B", "[A-C]", true},
      {"D", "[A-C]", false},
      {"D", "[!A-C]", true},
      {"B", "[!A-C]", false},
      {"-", "[A-]", true},
      {"-", "[-A]", true},
      {"[", "[[]", true},
      {"*", "[*]", true},
      {"X", "[*]", false},
      {"AB", "A[]B", true},
      {"", "*", true},
      {"", "?", false},
      {"ABCBC", "A*BC", true},
      {"ABCBD", "A*BC", false},
      {"ABC", "ABC*", true},
      {"AB", "ABC", false},
      {"MEIER", "[", false},
      {"[", "[", false},
      {"X", "[C-A]", false},
      {"X", "X]", false},
      {"X]", "X]", true},
      {"WEIß", "WEIß*", true},
      {"WEIß, ANNA", "WEIS*", false},
      {"!", "[!]", true},
  };
  // fromUtf8 hands ß and the umlauts to like as single characters, the way the box holds them.
  for (const Fall& f : faelle)
    EXPECT_EQ(platform::like(QString::fromUtf8(f.text), QString::fromUtf8(f.muster)), f.passt)
        << f.text << " Like " << f.muster;
}

TEST(LikeTest, UpperCaseKeepsEveryCharacter) {
  // Each character is upper-cased on its own, so the length stays the same: ß stays ß instead of
  // becoming "SS".
  EXPECT_EQ(platform::upperPerChar(QStringLiteral("weiß, äöü")), QStringLiteral("WEIß, ÄÖÜ"));
}

// A patient whose CMDDAT1 record tells its set apart.
Satz patient(const QString& nr, const QString& nachname, const QString& vorname,
             const QString& sernr = QStringLiteral("0")) {
  Satz s = satz(nr, nachname, vorname, sernr);
  // For example, patient("3", "Meier", "Hans", "1") gets twww11 "Meie3", so sets with equal names
  // still differ in CMDDAT1.
  s.twww11 = nachname.left(4) + nr;
  return s;
}

const QString P = QStringLiteral("PERSON");

class PatientenboxTest : public GuiHarness {
 protected:
  // Sorted: "Albers, Jan", "Meier, Hans", "Meier, Hans (01)", "Weiß, Anna", "Zander, Ute".
  frmHaupt* starte(std::vector<Satz> saetze = {}) {
    // With the default five patients, the sernr "1" on set 3 yields the "Meier, Hans (01)" entry
    // listed above.
    if (saetze.empty())
      saetze = {patient("1", "Meier", "Hans"), patient("2", "Albers", "Jan"),
                patient("3", "Meier", "Hans", "1"), patient("5", "Weiß", "Anna"),
                patient("6", "Zander", "Ute")};
    schreibeTabellen(saetze);
    oeffneTabellen();
    f = zeigeFenster();
    fuelle_patientendaten();
    fuelle_befund();
    fuelle_patientenbox();
    // The snapshot is taken after filling, so it shows only what later steps write.
    vorher = dateien();
    return f;
  }

  QByteArray dateien() const {
    // The three files' bytes are joined, so a change in any one of them changes the result.
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }

  // Leaves the box for a control that writes nothing back.
  void verlasseBox() const { fokus(f->cmd_folgeruntersuchung); }

  // What the patient box shows, and what of it is selected.
  QString box() const { return f->cbopatienten->currentText(); }
  QString markiert() const { return f->cbopatienten->lineEdit()->selectedText(); }

  // Into the box as the user does it: the focus opens the list, Ctrl+A and Backspace empty
  // the box, then the characters.
  void leereBox() {
    fokus(f->cbopatienten);
    // "\x01" is the text a real Ctrl+A key event carries, so the line edit selects all as it would
    // for a user.
    taste(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    taste(Qt::Key_Backspace);
    ASSERT_EQ(box(), QString());
  }
  static void tippe(const QString& text) {
    // Key code 0 with only text sends each character as typed input, whatever its key.
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
  }

  frmHaupt* f = nullptr;
  QByteArray vorher;
};

TEST_F(PatientenboxTest, FocusOpensTheListOnTheShownEntry) {
  starte();
  ASSERT_EQ(box(), QStringLiteral("Meier, Hans"));
  fokus(f->cbopatienten);
  EXPECT_TRUE(f->cbopatienten->view()->isVisible());
  // Set 1 is current, and "Meier, Hans" is row 1 in the sorted list, after "Albers, Jan".
  EXPECT_EQ(f->cbopatienten->view()->currentIndex().row(), 1);
}

// The dots of a capital umlaut stand above the cap height, in some fonts above the ascent:
// a row of ascent plus descent shows "Özdemir" as "Ozdemir".
TEST_F(PatientenboxTest, TheOpenListDrawsCapitalUmlautsWhole) {
  starte({patient("1", "Albers", "Jan"), patient("2", "Özdemir", "Anna"),
          patient("3", "Ozdemir", "Anna")});
  fokus(f->cbopatienten);
  QAbstractItemView* liste = f->cbopatienten->view();
  ASSERT_TRUE(liste->isVisible());
  ASSERT_EQ(eintraege(f->cbopatienten),
            QStringList({"Albers, Jan", "Ozdemir, Anna", "Özdemir, Anna"}));
  // With row 0 highlighted, rows 1 and 2 are drawn unhighlighted and so can be compared pixel by
  // pixel.
  ASSERT_EQ(liste->currentIndex().row(), 0);  // the other two are drawn alike but for O and Ö
  bildschirmfoto(liste, "patientenliste_umlaute");
  const QImage bild = liste->viewport()->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
  auto zeile = [&](int r) {
    const QRect rechteck = liste->visualRect(liste->model()->index(r, 0));
    // visualRect is in logical pixels, while the grabbed image may hold more per logical pixel, so
    // the rectangle is scaled by the image's ratio.
    const qreal dpr = bild.devicePixelRatio();
    return bild.copy(QRect(rechteck.topLeft() * dpr, rechteck.size() * dpr));
  };
  // "Ozdemir" sorts before "Özdemir", so row 1 holds the O and row 2 the Ö.
  const QImage o = zeile(1), oe = zeile(2);
  ASSERT_EQ(o.size(), oe.size());
  EXPECT_NE(o, oe) << "\"Özdemir\" is drawn as \"Ozdemir\"";

  // The first letter's columns: from the first inked column as wide as an O.
  auto dunkel = [](const QImage& z, int x, int y) { return qGray(z.pixel(x, y)) < 128; };
  // The leftmost inked column of the O row marks where the first letter starts in both rows.
  int links = -1;
  for (int x = 0; x < o.width() && links < 0; ++x)
    for (int y = 0; y < o.height() && links < 0; ++y)
      if (dunkel(o, x, y)) links = x;
  ASSERT_GE(links, 0);
  const int rechts = links + liste->fontMetrics().horizontalAdvance(QLatin1Char('O'));
  // Returns the first row with ink between links and rechts, or the image height if there is none.
  auto oberste = [&](const QImage& z) {
    for (int y = 0; y < z.height(); ++y)
      for (int x = links; x < rechts; ++x)
        if (dunkel(z, x, y)) return y;
    return z.height();
  };
  // The Ö must ink at least two rows higher than the O: if the O starts at row 5, the Ö must start
  // at row 3 or above.
  EXPECT_LT(oberste(oe), oberste(o) - 1) << "no dots above the Ö";
}

TEST_F(PatientenboxTest, TypingCompletesFromTheList) {
  struct Fall {
    QString getippt, text, markiert;
  };
  // The typed part keeps its own case and the rest of the entry is selected after it. "weis" gets
  // no proposal because ß is not s, and "[" gets none because it is no valid pattern.
  const Fall faelle[] = {
      {"mei", "meier, Hans", "er, Hans"},
      // An entry equal to the whole text does not qualify: the follow-up is proposed.
      {"Meier, Hans", "Meier, Hans (01)", " (01)"},
      {"m?i", "m?ier, Hans", "er, Hans"},
      {"z", "zander, Ute", "ander, Ute"},
      {"weiß", "weiß, Anna", ", Anna"},
      {"weis", "weis", ""},
      {"xy", "xy", ""},
      {"[", "[", ""},
  };
  starte();
  for (const Fall& fall : faelle) {
    leereBox();
    tippe(fall.getippt);
    EXPECT_EQ(box(), fall.text) << fall.getippt.toStdString();
    EXPECT_EQ(markiert(), fall.markiert) << fall.getippt.toStdString();
    if (!fall.markiert.isEmpty()) {
      // The selection starts right after the typed characters: for "mei" that is position 3.
      EXPECT_EQ(f->cbopatienten->lineEdit()->selectionStart(), fall.getippt.size());
    }
  }
  EXPECT_EQ(dateien(), vorher);
}

TEST_F(PatientenboxTest, TabTakesTheCompletedPatientAndWritesNothing) {
  starte();
  leereBox();
  tippe(QStringLiteral("alb"));
  ASSERT_EQ(box(), QStringLiteral("albers, Jan"));
  taste(Qt::Key_Tab);
  EXPECT_FALSE(f->cbopatienten->hasFocus());
  // Tab replaces the typed "albers" with the entry's own case, and loads set 2, which is Albers.
  EXPECT_EQ(box(), QStringLiteral("Albers, Jan")) << "the list entry exactly";
  EXPECT_EQ(satzstand(), QStringLiteral("2/2/2"));
  EXPECT_EQ(f->txt_nachname->text(), QStringLiteral("Albers"));
  EXPECT_EQ(f->txt_vorname->text(), QStringLiteral("Jan"));
  EXPECT_EQ(dateien(), vorher);
}

TEST_F(PatientenboxTest, EnterMovesToTheSurnameAndSelects) {
  starte();
  leereBox();
  tippe(QStringLiteral("zan"));
  // "\r" is the text a real Return key event carries.
  taste(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  EXPECT_TRUE(f->txt_nachname->hasFocus());
  EXPECT_FALSE(f->cbopatienten->view()->isVisible());
  EXPECT_EQ(box(), QStringLiteral("Zander, Ute"));
  EXPECT_EQ(satzstand(), QStringLiteral("6/6/6"));
  EXPECT_EQ(f->txt_nachname->text(), QStringLiteral("Zander"));
}

TEST_F(PatientenboxTest, BackspaceAndDeleteDropTheProposal) {
  starte();
  leereBox();
  tippe(QStringLiteral("mei"));
  // Delete removes only the selected proposal and leaves the typed "mei".
  taste(Qt::Key_Delete);
  EXPECT_EQ(box(), QStringLiteral("mei"));
  EXPECT_EQ(markiert(), QString());

  tippe(QStringLiteral("e"));
  ASSERT_EQ(box(), QStringLiteral("meier, Hans"));
  // The proposal and the last typed character go; what is left completes again.
  taste(Qt::Key_Backspace);
  // Backspace drops the proposal and the typed "e"; the remaining "mei" completes again, with the
  // selection starting at 3.
  EXPECT_EQ(box().left(f->cbopatienten->lineEdit()->selectionStart()), QStringLiteral("mei"));
  EXPECT_EQ(box(), QStringLiteral("meier, Hans"));
}

TEST_F(PatientenboxTest, UnknownTextKeepsTheCurrentPatient) {
  // Each text, the empty one included, needs a fresh window and fresh tables, so the loop ends by
  // destroying the form and resetting the database before the next starte.
  for (const QString& getippt : {QStringLiteral("xyz"), QStringLiteral("["), QString()}) {
    starte();
    ASSERT_EQ(satzstand(), QStringLiteral("1/1/1"));
    leereBox();
    tippe(getippt);
    verlasseBox();
    EXPECT_EQ(box(), QStringLiteral("Meier, Hans")) << getippt.toStdString();
    EXPECT_EQ(satzstand(), QStringLiteral("1/1/1"));
    EXPECT_EQ(f->txt_nachname->text(), QStringLiteral("Meier"));
    EXPECT_EQ(dateien(), vorher);
    zerstoere_hauptform();
    setze_datenbank_zurueck();
  }
}

TEST_F(PatientenboxTest, ArrowKeysInTheOpenListLoadEachPatientPassedOver) {
  starte();
  fokus(f->cbopatienten);
  ASSERT_TRUE(f->cbopatienten->view()->isVisible());
  // From row 1 (set 1): Down to "(01)" (set 3), Down to Weiß (set 5), Up twice back to set 1, then
  // Up to row 0, Albers (set 2).
  const std::pair<int, QString> schritte[] = {{Qt::Key_Down, "3/3/3"},
                                              {Qt::Key_Down, "5/5/5"},
                                              {Qt::Key_Up, "3/3/3"},
                                              {Qt::Key_Up, "1/1/1"},
                                              {Qt::Key_Up, "2/2/2"}};
  for (const auto& [key, stand] : schritte) {
    taste(key);
    EXPECT_EQ(satzstand(), stand);
    EXPECT_EQ(box(), f->cbopatienten->view()->currentIndex().data().toString());
    // The name fields must match the entry once any " (n)" suffix is cut off.
    EXPECT_EQ(
        f->txt_nachname->text() + QStringLiteral(", ") + f->txt_vorname->text(),
        box().left(box().indexOf(QLatin1String(" ("), 0) < 0 ? box().size() : box().indexOf(" (")));
  }
  EXPECT_TRUE(f->cbopatienten->view()->isVisible());
  EXPECT_EQ(dateien(), vorher);
}

TEST_F(PatientenboxTest, ListPickSelectsThatEntrysRecordSet) {
  // Two patients with the same entry text, and the follow-up of the first.
  starte({patient("1", "Meier", "Hans", "1"), patient("2", "Meier", "Hans"),
          patient("3", "Albers", "Jan"), patient("4", "Meier", "Hans")});
  QAbstractItemView* liste = f->cbopatienten->view();
  auto waehle = [&](int zeile) {
    // Leaving the box first makes the next focus open the list again.
    verlasseBox();
    fokus(f->cbopatienten);
    klickeZeile(liste, zeile);
  };
  // Rows: 0 "Albers, Jan", 1 "Meier, Hans" (set 2), 2 "Meier, Hans" (set 4), 3 "... (01)".
  waehle(2);
  EXPECT_FALSE(liste->isVisible());
  EXPECT_EQ(box(), QStringLiteral("Meier, Hans"));
  EXPECT_EQ(satzstand(), QStringLiteral("4/4/4"));
  verlasseBox();  // leaving the box selects the same set again
  EXPECT_EQ(satzstand(), QStringLiteral("4/4/4"));

  waehle(1);
  EXPECT_EQ(satzstand(), QStringLiteral("2/2/2"));
  verlasseBox();
  EXPECT_EQ(satzstand(), QStringLiteral("2/2/2"));

  waehle(3);
  EXPECT_EQ(box(), QStringLiteral("Meier, Hans (01)"));
  EXPECT_EQ(satzstand(), QStringLiteral("1/1/1"));

  // Typed, the text selects the first record in file order, unless it is the entry of the
  // set that is current: that set stays.
  auto tippeMeier = [&] {
    leereBox();
    tippe(QStringLiteral("Meier, Hans"));
    // Typing "Meier, Hans" proposes " (01)", as in TypingCompletesFromTheList; Delete drops that
    // proposal so the exact text is taken on Tab.
    taste(Qt::Key_Delete);
    taste(Qt::Key_Tab);
    EXPECT_EQ(box(), QStringLiteral("Meier, Hans"));
  };
  // The current set is 1, whose entry ends in "(01)", so the typed text selects set 2, the first
  // "Meier, Hans" in file order.
  tippeMeier();
  EXPECT_EQ(satzstand(), QStringLiteral("2/2/2"));
  waehle(2);
  tippeMeier();
  // Set 4 is current, and its entry equals the typed text, so it stays current.
  EXPECT_EQ(satzstand(), QStringLiteral("4/4/4"));
  EXPECT_EQ(dateien(), vorher);
}

TEST_F(PatientenboxTest, NothingRunsWhileTheProgramFillsTheBox) {
  starte();
  fokus(f->cbopatienten);
  // While this flag is set, the box neither completes nor selects. It is cleared again before the
  // snapshot check so that later code sees it false.
  patientenbox_wird_gefuellt = true;
  platform::setComboText(f->cbopatienten, QStringLiteral("alb"));
  EXPECT_EQ(box(), QStringLiteral("alb")) << "no completion";
  verlasseBox();
  EXPECT_EQ(box(), QStringLiteral("alb")) << "no selection on leaving";
  EXPECT_EQ(satzstand(), QStringLiteral("1/1/1"));
  patientenbox_wird_gefuellt = false;
  EXPECT_EQ(dateien(), vorher);
}

TEST_F(PatientenboxTest, EmptyTablesLeaveTheBoxEmpty) {
  // With no records, the box has no entries, and typing then leaving selects nothing and writes
  // nothing.
  schreibeTabellen({});
  oeffneTabellen();
  f = zeigeFenster();
  fuelle_patientenbox();
  EXPECT_EQ(f->cbopatienten->count(), 0);
  EXPECT_EQ(box(), QString());
  vorher = dateien();
  fokus(f->cbopatienten);
  tippe(QStringLiteral("mei"));
  verlasseBox();
  EXPECT_EQ(box(), QString());
  EXPECT_EQ(dateien(), vorher);
}

}  // namespace
