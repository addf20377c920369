/*
 * Checks cfindfile's recursive search on a temporary folder tree. Each test builds files and
 * folders under R, runs a search through suche and compares the whole returned list, so order
 * matters as much as content. The results always begin with one empty entry before the full paths.
 */
#include "support/cfindfile.h"

#include "platform/open_fault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
[[maybe_unused]] static void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (const QString& s : l) *os << " \"" << s.toStdString() << '"';
  *os << " }";
}

namespace {

class CfindfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    // The trailing slash lets relative names be appended directly, and it is the form setPath
    // receives.
    R = tmp.path() + "/";
  }
  void datei(const QString& rel) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(R + rel).path()));
    QFile f(R + rel);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  void ordner(const QString& rel) { ASSERT_TRUE(QDir().mkpath(R + rel)); }
  QStringList suche(const QString& spec) {
    cfindfile f;
    f.setPath(R);
    f.setFileSpec(spec);
    // The list starts with a stale entry, so a result without it shows that FindAll replaced the
    // list rather than appending to it.
    QStringList liste{"alt"};
    EXPECT_TRUE(f.FindAll(liste));
    EXPECT_FALSE(f.Searching());
    return liste;
  }

  QTemporaryDir tmp;
  QString R;
};

// Depth first, a folder's own matches before its sub-folders', sub-folders in name order,
// letter case ignored; a matching folder is returned too; dot folders and links to folders
// are not entered.
TEST_F(CfindfileTest, FindsNestedMatchesDepthFirstInAnyLetterCase) {
  datei("person.fct");
  datei("b/x.txt");
  ordner("b/Person.fct");
  datei("a/PERSON.FCT");
  datei("a/personen.fct");
  datei("a/sub/person.fct");
  datei("a/sub/tief/person.fct");
  datei(".versteckt/person.fct");
  datei("c/unten/person.fct");
  // The link back to a and the link to the root itself would repeat a's matches, or loop without
  // end, if links to folders were entered.
  ASSERT_EQ(
      ::symlink((R + "a").toLocal8Bit().constData(), (R + "c/zurueck").toLocal8Bit().constData()),
      0);
  ASSERT_EQ(::symlink(R.toLocal8Bit().constData(), (R + "c/schleife").toLocal8Bit().constData()),
            0);

  // personen.fct is absent because the name must match whole, and .versteckt is skipped as a dot
  // folder.
  EXPECT_EQ(suche("person.fct"), QStringList({"", R + "person.fct", R + "a/PERSON.FCT",
                                              R + "a/sub/person.fct", R + "a/sub/tief/person.fct",
                                              R + "b/Person.fct", R + "c/unten/person.fct"}));
}

TEST_F(CfindfileTest, Wildcards) {
  datei("person.fct");
  datei("pfad.fct");
  datei("cmddat1.fct");
  datei("p.fctx");
  datei("u/p2.FCT");
  // p?.fct needs exactly one character, so only p2 matches. *.* also takes the folder u, which has
  // no dot; u is listed among the root's names before its contents. The trailing star of the last
  // pattern allows nothing after the name.
  struct Fall {
    const char* spec;
    QStringList erwartet;
  } faelle[] = {
      {"p*.fct", {"", R + "person.fct", R + "pfad.fct", R + "u/p2.FCT"}},
      {"p?.fct", {"", R + "u/p2.FCT"}},
      {"*.*",
       {"", R + "cmddat1.fct", R + "p.fctx", R + "person.fct", R + "pfad.fct", R + "u",
        R + "u/p2.FCT"}},
      {"cmddat?.fct*", {"", R + "cmddat1.fct"}},
  };
  for (const Fall& f : faelle) EXPECT_EQ(suche(f.spec), f.erwartet) << f.spec;
}

TEST_F(CfindfileTest, NoMatchGivesOnlyTheEmptyEntryAndEmptyArgumentsSearchNothing) {
  datei("a/x.txt");
  EXPECT_EQ(suche("person.fct"), QStringList({""}));

  cfindfile f;
  QStringList liste{"bleibt"};
  f.setFileSpec("person.fct");
  // Without a start folder, and then with an empty pattern, FindAll fails and leaves the list as
  // it was.
  EXPECT_FALSE(f.FindAll(liste));
  f.setPath(R);
  f.setFileSpec("");
  EXPECT_FALSE(f.FindAll(liste));
  EXPECT_EQ(liste, QStringList({"bleibt"}));

  // A start folder that does not exist, and a pattern that tries to leave the folder.
  f.setPath(R + "fehlt/");
  f.setFileSpec("*");
  EXPECT_TRUE(f.FindAll(liste));
  EXPECT_EQ(liste, QStringList({""}));
  datei("geheim.txt");
  f.setPath(R + "a/");
  f.setFileSpec("../geheim.txt");
  EXPECT_TRUE(f.FindAll(liste));
  EXPECT_EQ(liste, QStringList({""}));
}

// A folder the file system refuses to list (root lists every folder whatever its mode, so
// the refusal is made by the open itself).
TEST_F(CfindfileTest, UnreadableFolderIsSkipped) {
  datei("a/zu/person.fct");
  datei("a/zu/tiefer/person.fct");
  datei("b/person.fct");
  const QByteArray zu = QFile::encodeName(R + "a/zu");
  platform::setOpenFault([&](const QByteArray& pfad, int) {
    // Both spellings are refused because the folder may be opened with or without a trailing
    // slash. The whole subtree, tiefer included, drops out, while b is still searched.
    return pfad == zu || pfad == zu + "/" ? EACCES : 0;
  });
  const QStringList gefunden = suche("person.fct");
  platform::setOpenFault({});
  EXPECT_EQ(gefunden, QStringList({"", R + "b/person.fct"}));
}

}  // namespace
