#include "platform/messagebox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// What the real box showed while it was open.
struct Gesehen {
  QRect rahmen, bildschirm, rahmen_mit_details;
  std::vector<QRect> knoepfe;  // in screen coordinates
  QStringList beschriftungen;  // of the answer buttons
  QString text, details;
  bool text_ganz_zu_sehen = false;  // the label has the room its text needs, inside the box
  MsgResult antwort = MsgResult::OK;
  bool blieb_offen = false;  // closed by the test after it had waited in vain
};

// Whether the box's label shows all of its text: nothing wider than its column, its height
// all the text needs, and itself inside the box.
bool ganz_zu_sehen(const QMessageBox& box) {
  const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (!label) return false;
  const QRect spalte = label->contentsRect();
  const QRect gebraucht =
      label->fontMetrics().boundingRect(QRect(0, 0, spalte.width(), 1 << 28),
                                        Qt::TextWordWrap | Qt::TextExpandTabs, label->text());
  return gebraucht.width() <= spalte.width() && gebraucht.height() <= spalte.height() &&
         box.rect().contains(label->geometry());
}

// Shows the box through the Qt implementation and records it once it is open; then bedient
// answers it (by default: the details opened, then a click on the last answer button).
Gesehen zeige(const QString& text, MsgButtons buttons,
              std::function<void(QMessageBox*, Gesehen&)> bedient = {}) {
  platform::setMessageBoxService(nullptr);
  Gesehen g;
  QTimer suche;
  QObject::connect(&suche, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    suche.stop();
    g.rahmen = box->frameGeometry();
    g.bildschirm = box->screen()->availableGeometry();
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
      if (b->isVisible()) g.knoepfe.push_back(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) != QMessageBox::ActionRole) g.beschriftungen << b->text();
    g.text = box->text();
    g.details = box->detailedText();
    g.text_ganz_zu_sehen = ganz_zu_sehen(*box);
    if (bedient) {
      bedient(box, g);
      return;
    }
    QAbstractButton* antwort = nullptr;  // the last one that answers (not the details)
    for (QAbstractButton* b : box->buttons()) {
      if (box->buttonRole(b) != QMessageBox::ActionRole) {
        antwort = b;
      } else {
        b->click();  // the details opened
        g.rahmen_mit_details = box->frameGeometry();
      }
    }
    antwort->click();
  });
  suche.start(5);
  g.antwort = platform::msgBox(text, buttons, MsgIcon::Exclamation, QStringLiteral("Trelvano"), 2);
  return g;
}

QString ohne_cr(QString s) { return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

// A path of about n characters with blanks in its folder names.
QString pfad_mit_blanks(int n) {
  QString p = QStringLiteral("/srv/Gemeinsame Daten");
  for (int i = 1; p.size() < n; ++i) p += QStringLiteral("/Praxis Abteilung %1 Archiv").arg(i);
  return p + QStringLiteral("/Morvask_Patientendaten/");
}

// Whether some line of text begins and ends as lang does and is shortened between.
bool in_der_mitte_gekuerzt(const QString& text, const QString& lang) {
  for (const QString& z : text.split(QLatin1Char('\n')))
    if (z != lang && z.startsWith(lang.left(12)) && z.endsWith(lang.right(12)) &&
        z.contains(QStringLiteral("…")))
      return true;
  return false;
}

// The screen the test runs on is the one asked for (see AufGrossemUndKleinemBildschirm).
void pruefe_bildschirm() {
  const QByteArray soll = qgetenv("TRELVANO_TEST_BILDSCHIRM");
  if (soll.isEmpty()) return;
  const QSize s = QGuiApplication::primaryScreen()->size();
  ASSERT_EQ(QStringLiteral("%1x%2").arg(s.width()).arg(s.height()), QString::fromLatin1(soll));
}

// Boxes with a long line, a long word or very many lines stay on the screen with their
// buttons in reach. What is too long is shortened in its own middle; the short lines stay
// whole in the box itself; the whole text is in the details.
TEST(MessageBoxAufDemBildschirm, LangesWirdInDerMitteGekuerztKurzesBleibt) {
  pruefe_bildschirm();
  const QString pfad = pfad_mit_blanks(4135);
  QString frage;
  for (int i = 1; frage.size() < 6000; ++i)
    frage += QStringLiteral("Patient %1 aus der Praxisverwaltung, ").arg(i);
  frage = QStringLiteral("Sollen diese Patienten übernommen werden: ") + frage +
          QStringLiteral("und alle weiteren?");
  const QString name = QString(1000, QLatin1Char('M'));
  QStringList viele;
  for (int i = 1; i <= 300; ++i) viele << QStringLiteral("Datei %1.rtf").arg(i);
  const QString abschluss = QStringLiteral(
      "Sollen diese Notizdateien aus dem alten Datenordner in den neuen Datenordner übernommen "
      "werden? \"Nein\" lässt sie, wo sie sind.");
  const struct {
    const char* name;
    QString text;
    QStringList bleiben;  // lines that stay whole
    QString lang;         // the line or word shortened in its middle
  } faelle[] = {
      {"langer Pfad mit Blanks",
       QStringLiteral("Der Datenordner\r\n") + pfad +
           QStringLiteral("\r\naus der Datei /opt/Trelvano/dbpfad.ini ist nicht erreichbar.\r\n"
                          "\r\nMit dem Datenordner\r\n/opt/Morvask_Patientendaten/\r\n"
                          "weiterarbeiten? \"Nein\" beendet das Programm."),
       {"Der Datenordner", "aus der Datei /opt/Trelvano/dbpfad.ini ist nicht erreichbar.",
        "Mit dem Datenordner", "/opt/Morvask_Patientendaten/",
        "weiterarbeiten? \"Nein\" beendet das Programm."},
       pfad},
      {"lange Frage in einer Zeile", frage, {}, frage},
      {"langer Name",
       QStringLiteral("Die Datenbanken sind gesperrt, deshalb kann der übergebene Patient "
                      "Hans ") +
           name + QStringLiteral(" (geb. 05.03.1960) nicht übernommen werden."),
       {},
       name},
      {"viele Zeilen", viele.join(QStringLiteral("\r\n")), {"Datei 1.rtf", "Datei 300.rtf"}, {}},
      // Lines in the middle give way, not the question below them that takes two rows.
      {"viele Zeilen und eine Frage",
       viele.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + abschluss,
       {"Datei 1.rtf", abschluss},
       {}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const Gesehen g = zeige(f.text, MsgButtons::YesNo);
    ASSERT_FALSE(g.bildschirm.isEmpty());
    EXPECT_TRUE(g.bildschirm.contains(g.rahmen))
        << "box " << g.rahmen.x() << "," << g.rahmen.y() << " " << g.rahmen.width() << "x"
        << g.rahmen.height() << " on " << g.bildschirm.width() << "x" << g.bildschirm.height();
    EXPECT_TRUE(g.bildschirm.contains(g.rahmen_mit_details)) << "with the details open";
    EXPECT_EQ(g.knoepfe.size(), 3u) << "Ja, Nein and the details";
    for (const QRect& k : g.knoepfe) EXPECT_TRUE(g.bildschirm.contains(k));
    EXPECT_TRUE(g.text_ganz_zu_sehen) << g.text.toStdString();
    const QStringList zeilen = g.text.split(QLatin1Char('\n'));
    for (const QString& z : f.bleiben) EXPECT_TRUE(zeilen.contains(z)) << z.toStdString();
    if (!f.lang.isEmpty()) {
      if (f.lang.contains(QLatin1Char(' '))) {
        EXPECT_TRUE(in_der_mitte_gekuerzt(g.text, f.lang));
      } else {  // a word: the text around it stays
        const QString vorher = ohne_cr(f.text).section(f.lang, 0, 0);
        const QString nachher = ohne_cr(f.text).section(f.lang, 1);
        EXPECT_TRUE(g.text.startsWith(vorher + f.lang.left(3))) << g.text.toStdString();
        EXPECT_TRUE(g.text.endsWith(f.lang.right(3) + nachher)) << g.text.toStdString();
        EXPECT_TRUE(g.text.contains(QStringLiteral("…")));
      }
    }
    EXPECT_EQ(g.details, ohne_cr(f.text)) << "the whole text in the details";
  }
}

// A text that just fits is shown as it is and stays on the screen; one line more and it is
// shortened, still on the screen, its first and last line whole. Found with real boxes, so
// the fit is the one at the width the box really gives its text.
TEST(MessageBoxAufDemBildschirm, KnappUnterDerSchwelleGanzDarueberGekuerzt) {
  pruefe_bildschirm();
  auto text = [](int n) {
    QStringList z;
    for (int i = 1; i <= n; ++i)
      z << QStringLiteral("Zeile %1: Die Patienten- und Befunddaten dieser Untersuchung wurden "
                          "aus der Praxisverwaltung übernommen.")
               .arg(i);
    return z.join(QStringLiteral("\r\n"));
  };
  auto ganz = [&](int n) { return zeige(text(n), MsgButtons::OK).details.isEmpty(); };
  int passt = 1, zuviel = 2;
  ASSERT_TRUE(ganz(passt));
  while (ganz(zuviel)) passt = zuviel, zuviel *= 2;
  while (zuviel - passt > 1) {
    const int n = (passt + zuviel) / 2;
    (ganz(n) ? passt : zuviel) = n;
  }
  for (int n : {passt, zuviel}) {
    SCOPED_TRACE(n);
    const Gesehen g = zeige(text(n), MsgButtons::OK);
    EXPECT_TRUE(g.bildschirm.contains(g.rahmen))
        << "box " << g.rahmen.width() << "x" << g.rahmen.height() << " on "
        << g.bildschirm.width() << "x" << g.bildschirm.height();
    if (!g.rahmen_mit_details.isNull()) {
      EXPECT_TRUE(g.bildschirm.contains(g.rahmen_mit_details));
    }
    for (const QRect& k : g.knoepfe) EXPECT_TRUE(g.bildschirm.contains(k));
    EXPECT_TRUE(g.text_ganz_zu_sehen);
    const QStringList zeilen = ohne_cr(text(n)).split(QLatin1Char('\n'));
    EXPECT_TRUE(g.text.startsWith(zeilen.first() + QLatin1Char('\n')));
    EXPECT_TRUE(g.text.endsWith(QLatin1Char('\n') + zeilen.last()));
  }
}

// The two tests above, each on a 1280x1024 and an 800x600 screen: a child process of this
// test program whose offscreen platform has that screen.
TEST(MessageBoxTest, AufGrossemUndKleinemBildschirm) {
  for (const QSize s : {QSize(1280, 1024), QSize(800, 600)}) {
    const QString groesse = QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    SCOPED_TRACE(groesse.toStdString());
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QFile konfig(tmp.filePath(QStringLiteral("bildschirm.json")));
    ASSERT_TRUE(konfig.open(QIODevice::WriteOnly));
    konfig.write(QStringLiteral("{\"screens\": [{\"name\": \"bildschirm\", \"x\": 0, \"y\": 0, "
                                "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                     .arg(s.width())
                     .arg(s.height())
                     .toUtf8());
    konfig.close();
    QProcess kind;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               QStringLiteral("offscreen:configfile=") + konfig.fileName());
    env.insert(QStringLiteral("TRELVANO_TEST_BILDSCHIRM"), groesse);
    kind.setProcessEnvironment(env);
    kind.setProcessChannelMode(QProcess::MergedChannels);
    kind.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=MessageBoxAufDemBildschirm.*")});
    ASSERT_TRUE(kind.waitForFinished(100000));
    const QString ausgabe = QString::fromUtf8(kind.readAll());
    EXPECT_EQ(kind.exitCode(), 0) << ausgabe.toStdString();
    EXPECT_TRUE(ausgabe.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << ausgabe.toStdString();
  }
}

// An ordinary box shows its text as it is, without details.
TEST(MessageBoxTest, KurzeBoxUnveraendert) {
  const Gesehen g = zeige(QStringLiteral("Der Datenordner\r\n/opt/Praxis/Morvask_Patientendaten/\r\n"
                                         "ist nicht erreichbar."),
                          MsgButtons::OK);
  EXPECT_EQ(g.text, "Der Datenordner\n/opt/Praxis/Morvask_Patientendaten/\nist nicht erreichbar.");
  EXPECT_EQ(g.details, "");
  EXPECT_EQ(g.knoepfe.size(), 1u);
  EXPECT_TRUE(g.bildschirm.contains(g.rahmen));
  EXPECT_TRUE(g.text_ganz_zu_sehen);
}

// The answers have their access keys: J and N alone or with Alt; Return and Escape still
// give the default and the cancelling answer.
TEST(MessageBoxTest, JaUndNeinMitIhrenZugriffstasten) {
  const struct {
    MsgButtons knoepfe;
    Qt::Key taste;
    Qt::KeyboardModifiers mit;
    MsgResult antwort;
  } faelle[] = {
      {MsgButtons::YesNo, Qt::Key_J, Qt::NoModifier, MsgResult::Yes},
      {MsgButtons::YesNo, Qt::Key_N, Qt::NoModifier, MsgResult::No},
      {MsgButtons::YesNo, Qt::Key_J, Qt::AltModifier, MsgResult::Yes},
      {MsgButtons::YesNo, Qt::Key_N, Qt::AltModifier, MsgResult::No},
      {MsgButtons::YesNoCancel, Qt::Key_J, Qt::NoModifier, MsgResult::Yes},
      {MsgButtons::YesNoCancel, Qt::Key_N, Qt::AltModifier, MsgResult::No},
      {MsgButtons::YesNo, Qt::Key_Escape, Qt::NoModifier, MsgResult::No},
      {MsgButtons::YesNo, Qt::Key_Return, Qt::NoModifier, MsgResult::No},  // the default
      {MsgButtons::OKCancel, Qt::Key_Return, Qt::NoModifier, MsgResult::Cancel},
      {MsgButtons::OK, Qt::Key_Escape, Qt::NoModifier, MsgResult::OK},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(QKeySequence(f.taste | f.mit).toString().toStdString() + " on " +
                 std::to_string(int(f.knoepfe)));
    const Gesehen g = zeige(QStringLiteral("Mit dem Datenordner weiterarbeiten?"), f.knoepfe,
                            [&](QMessageBox* box, Gesehen& offen) {
                              QApplication::setActiveWindow(box);
                              QTest::keyClick(box, f.taste, f.mit);
                              QTimer::singleShot(3000, box, [box, &offen] {
                                offen.blieb_offen = true;
                                box->done(0);
                              });
                            });
    EXPECT_FALSE(g.blieb_offen);
    EXPECT_EQ(g.antwort, f.antwort);
    if (f.knoepfe != MsgButtons::OK && f.knoepfe != MsgButtons::OKCancel) {
      EXPECT_EQ(g.beschriftungen.mid(0, 2), QStringList({"&Ja", "&Nein"}));
    }
  }
}

}  // namespace
