#include "platform/messagebox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <vector>

namespace {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

// What the real box showed while it was open.
struct Gesehen {
  QRect rahmen, bildschirm, rahmen_mit_details;
  std::vector<QRect> knoepfe;  // in screen coordinates
  QString text, details;
};

// Shows the box through the Qt implementation; once it is open, records it and clicks its
// last answer button.
Gesehen zeige(const QString& text, MsgButtons buttons) {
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
    g.text = box->text();
    g.details = box->detailedText();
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
  platform::msgBox(text, buttons, MsgIcon::Exclamation, QStringLiteral("Trelvano"), 2);
  return g;
}

// A path as long as the one of the missing pointer target seen on the screen.
QString langer_pfad() {
  QString p = QStringLiteral("/srv");
  while (p.size() < 4900) p += QStringLiteral("/Praxisdaten_Zahnarztpraxis_Abteilung_") +
                               QString::number(p.size());
  return p + QStringLiteral("/Morvask_Patientendaten/");
}

// Boxes with a very long path or very many lines stay on the screen with their buttons in
// reach; the whole text can still be read.
TEST(MessageBoxTest, GrosseBoxenPassenAufDenBildschirm) {
  QStringList viele;
  for (int i = 1; i <= 300; ++i) viele << QStringLiteral("Datei %1.rtf").arg(i);
  const struct {
    const char* name;
    QString text;
    QString muss_lesbar_sein;
  } faelle[] = {
      {"langer Pfad",
       QStringLiteral("Der Datenordner\r\n") + langer_pfad() +
           QStringLiteral("\r\naus der Datei /opt/Trelvano/dbpfad.ini ist nicht erreichbar.\r\n\r\n"
                          "Mit dem Datenordner\r\n/opt/Morvask_Patientendaten/\r\n"
                          "weiterarbeiten? \"Nein\" beendet das Programm."),
       langer_pfad()},
      {"viele Zeilen", viele.join(QStringLiteral("\r\n")), QStringLiteral("Datei 150.rtf")},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const Gesehen g = zeige(f.text, MsgButtons::YesNo);
    ASSERT_FALSE(g.bildschirm.isEmpty());
    EXPECT_TRUE(g.bildschirm.contains(g.rahmen))
        << "box " << g.rahmen.x() << "," << g.rahmen.y() << " " << g.rahmen.width() << "x"
        << g.rahmen.height() << " on " << g.bildschirm.width() << "x" << g.bildschirm.height();
    EXPECT_EQ(g.knoepfe.size(), 3u) << "Ja, Nein and the details";
    for (const QRect& k : g.knoepfe) EXPECT_TRUE(g.bildschirm.contains(k));
    EXPECT_TRUE(g.bildschirm.contains(g.rahmen_mit_details))
        << "with the details open";
    EXPECT_TRUE(g.text.contains(f.muss_lesbar_sein) ||
                g.details.contains(f.muss_lesbar_sein));
    QString ganz = f.text;
    EXPECT_EQ(g.details, ganz.replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
        << "the whole text in the details";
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
}

}  // namespace
