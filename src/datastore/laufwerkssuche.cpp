#include "datastore/laufwerkssuche.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include "platform/drives.h"
#include "platform/messagebox.h"
#include "platform/windows_folder.h"
#include "support/ShowErrMsg.h"
#include "support/cfindfile.h"
#include "support/helpers.h"

QStringList festplatten;
int anzahl_festplatten = 0;
QStringList gefundene_dateien;
int anzahl_gefunden = 0;

namespace {

QString label(const char* prozedur) {
  return QStringLiteral("Error in y_work_together: ") + QLatin1String(prozedur);
}

bool wird_durchsucht(const platform::Drive& d) {
  return d.type == platform::DriveType::Fixed || d.type == platform::DriveType::CdRom;
}

// The drives the searches walk, in order. The C: drive of the Wine prefix comes first: a
// practice that ran the older program under Wine has its tables there, and the walk of the
// other drives never enters a folder whose name begins with a dot, such as ~/.wine.
QList<platform::Drive> durchsuchte_laufwerke() {
  QList<platform::Drive> liste;
  const QString wine_c = QFileInfo(platform::winePrefix() + QStringLiteral("/drive_c"))
                             .canonicalFilePath();
  if (!wine_c.isEmpty() && QFileInfo(wine_c).isDir())
    liste.push_back({wine_c, platform::DriveType::Fixed, true});
  for (const platform::Drive& d : platform::drives()) liste.push_back(d);
  return liste;
}

// The files of this name below the root of one drive, in the search order. A failing search
// is reported under label; what it found before the failure still counts.
QStringList durchsuche(const platform::Drive& d, const QString& dateiname, const QString& label) {
  cfindfile dateisucher;
  QString wurzel = d.path;
  dateisucher.setPath(pathcomplete(wurzel));
  dateisucher.setFileSpec(dateiname);
  dateisucher.setStayOnFileSystem(true);
  QStringList suchergebnis;
  schritt(label, [&] { dateisucher.FindAll(suchergebnis); });
  QStringList treffer;
  for (qsizetype i = 1; i < suchergebnis.size(); ++i)
    if (!suchergebnis[i].trimmed().isEmpty()) treffer.push_back(suchergebnis[i]);
  return treffer;
}

}  // namespace

void setze_laufwerkssuche_zurueck() {
  festplatten.clear();
  anzahl_festplatten = 0;
  gefundene_dateien.clear();
  anzahl_gefunden = 0;
}

void hole_festplatten() {
  schritt(label("Sub hole_festplatten"), [] {
    festplatten.clear();
    anzahl_festplatten = 0;
    for (const platform::Drive& d : platform::drives()) {
      if (d.type != platform::DriveType::Fixed || !d.ready) continue;
      festplatten.push_back(d.path);
      anzahl_festplatten = int(festplatten.size());
    }
  });
}

QString erste_festplatte() {
  QString ergebnis;
  schritt(label("Function erste_festplatte"), [&] {
    hole_festplatten();
    QString erste = festplatten.isEmpty() ? QStringLiteral("") : festplatten.first();
    if (festplatten.isEmpty())
      platform::msgBox(QStringLiteral("Das Programm muss auf einer Festplatte installiert sein! "
                                      "Bitte stellen Sie dies sicher!"),
                       platform::MsgButtons::OK, platform::MsgIcon::Critical,
                       QStringLiteral("Keine Festplatte gefunden"));
    ergebnis = pathcomplete(erste);
  });
  return ergebnis;
}

void suche_dateien(QString dateiname) {
  const QString l = label("Sub suche_dateien");
  schritt(l, [&] {
    gefundene_dateien = gefundene_dateien.mid(0, std::max(anzahl_gefunden, 0));
    // A Wine prefix outside a dot-folder is walked with its drive too; its hits count once.
    QSet<QString> gesehen;
    for (const platform::Drive& d : durchsuchte_laufwerke()) {
      if (!wird_durchsucht(d)) continue;
      for (const QString& treffer : durchsuche(d, dateiname, l)) {
        if (gesehen.contains(treffer)) continue;
        gesehen.insert(treffer);
        ++anzahl_gefunden;
        gefundene_dateien.push_back(treffer);
      }
    }
  });
}

QString suche_verzeichnis_von_Hand() {
  QString ergebnis = QStringLiteral("");
  schritt(label("Function suche_verzeichnis_von_Hand"), [&] {
    anzahl_gefunden = 0;
    if (anzahl_festplatten <= 0) return;
    suche_dateien(QStringLiteral("person.fct"));
    for (int i = 0; i < anzahl_gefunden && i < gefundene_dateien.size(); ++i) {
      if (!gefundene_dateien[i].contains(QLatin1String("Morvask_Patientendaten"))) continue;
      QString ordner = nurpfad(gefundene_dateien[i]);
      ergebnis = pathcomplete(ordner);
      return;
    }
  });
  return ergebnis;
}

bool alle_durchsuchen(QString dateiname, int& anzahl) {
  const QString l = label("Function alle_durchsuchen");
  QStringList treffer;
  schritt(l, [&] {
    // A Wine prefix outside a dot-folder is walked with its drive too; its hits count once.
    QSet<QString> gesehen;
    for (const platform::Drive& d : durchsuchte_laufwerke()) {
      // Keeps the conversion window painted and its timer ticking.
      QCoreApplication::processEvents();
      if (!wird_durchsucht(d)) continue;
      for (const QString& t : durchsuche(d, dateiname, l))
        if (!gesehen.contains(t)) {
          gesehen.insert(t);
          treffer.push_back(t);
        }
    }
  });
  gefundene_dateien = treffer;
  anzahl = int(treffer.size());
  return anzahl > 0;
}
