/*
 * Lets the user pick a folder holding person.fct and records it in dbpfad.ini in the program
 * folder, to take effect at the next start. The dialog exists at most once: zeigen creates and
 * loads it on demand, and entladen drops the pointer and defers its deletion. Form_Load picks a
 * start folder, the drive combo feeds the Ordnerliste, and every folder change runs dirbox_Change,
 * which fills the file list and the chosen-path label. cmdOK_Click takes that label as the choice,
 * confirms a folder of another name, writes the pointer file as a whole and then offers to end the
 * program, running the shared hook first.
 */
#include "datastore/frmDatenbankpfad.h"

#include <functional>

#include <fcntl.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <cerrno>

#include "datastore/datenort.h"
#include "platform/app.h"
#include "platform/cp1252.h"
#include "platform/drives.h"
#include "platform/messagebox.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {

// The loaded dialog; QPointer turns null by itself if the widget is destroyed, so geladen and
// zeigen never see a dangling pointer.
QPointer<frmDatenbankpfad> instanz_;

// Line breaks inside message texts are carriage returns.
const QString kCR = QStringLiteral("\r");

// The pointer file lives in the program folder, so it can be found before any data folder is
// known.
QString zeigerdatei() {
  QString p = platform::programFolder();
  return pathcomplete(p) + QStringLiteral("dbpfad.ini");
}

}  // namespace

bool netzwerk_warnung() {
  return platform::msgBox(
             QStringLiteral("Bitte benutzen Sie diese Option nur, wenn Sie den Umgang "
                            "beherrschen. ") +
                 kCR +
                 QStringLiteral("Patientendateninkonsistenz oder -verlust können die Folge "
                                "sein. ") +
                 kCR + QStringLiteral("Wollen Sie fortfahren?"),
             platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation,
             QStringLiteral("Datenbankpfad andern"), 2) == platform::MsgResult::Yes;
}

bool lies_dbpfad_zeiger(QString& pfad) {
  const QString datei = zeigerdatei();
  if (!dateivorhanden(datei)) return false;
  QFile f(datei);
  // A pointer file that cannot be opened counts as no pointer, like a missing one.
  if (!f.open(QIODevice::ReadOnly)) return false;
  QString wert;
  // At most 65536 bytes (1 << 16) are read; a value lies_zeigerwert does not accept also counts as
  // no pointer.
  if (!lies_zeigerwert(f.read(1 << 16), wert)) return false;
  // An empty value would lead to a folder nobody chose.
  if (wert.trimmed().isEmpty()) return false;
  pfad = zeigerordner(wert);
  // pathcomplete works on pfad in place, giving the trailing "/" the header promises.
  pathcomplete(pfad);
  return true;
}

// ---------------------------------------------------------------------------------------

Ordnerliste::Ordnerliste(QWidget* parent) : QListWidget(parent) {
  // The visible text is indented and holds only the last name, so the full path is kept in the
  // item's UserRole data.
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    if (item) setzePfad(item->data(Qt::UserRole).toString());
  });
}

void Ordnerliste::setzePfad(const QString& ordner) {
  QString p = ordner;
  pfad_ = pathcomplete(p);
  clear();
  // The chain from the root down, each level indented one step more.
  QStringList teile = pfad_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString kette = QStringLiteral("/");
  auto eintrag = [this](const QString& text, const QString& ziel, int tiefe) {
    auto* item = new QListWidgetItem(QString(tiefe * 2, QLatin1Char(' ')) + text, this);
    item->setData(Qt::UserRole, ziel);
    return item;
  };
  eintrag(QStringLiteral("/"), kette, 0);
  int tiefe = 1;
  for (const QString& t : teile) {
    kette += t + QLatin1Char('/');
    eintrag(t, kette, tiefe++);
  }
  // The current row is set before the sub-folders are added, so the highlight rests on the chain's
  // last entry, the current folder.
  setCurrentRow(count() - 1);
  const QStringList unter =
      QDir(pfad_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& u : unter) eintrag(u, pfad_ + u + QLatin1Char('/'), tiefe);
  // The null check covers a list without a handler; the dialog sets it in its constructor, before
  // Form_Load first calls setzePfad.
  if (geaendert) geaendert();
}

// ---------------------------------------------------------------------------------------

frmDatenbankpfad* frmDatenbankpfad::geladen() { return instanz_.data(); }

// Form_Load runs only when the dialog is created, so showing it again keeps the folder the user
// had reached.
frmDatenbankpfad& frmDatenbankpfad::zeigen() {
  if (!instanz_) {
    instanz_ = new frmDatenbankpfad();
    instanz_->Form_Load();
  }
  instanz_->show();
  instanz_->raise();
  return *instanz_;
}

void frmDatenbankpfad::entladen() {
  if (!instanz_) return;
  frmDatenbankpfad* f = instanz_.data();
  // Cleared before deletion is queued, so a zeigen in the meantime builds a fresh dialog instead
  // of returning the one on its way out.
  instanz_ = nullptr;
  f->hide();
  f->deleteLater();
}

void zeige_frmDatenbankpfad() { frmDatenbankpfad::zeigen(); }

frmDatenbankpfad::frmDatenbankpfad() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmDatenbankpfad"));
  setWindowTitle(QStringLiteral("Datenbankpfad manuell setzen"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setModal(false);
  // Closing by the window frame only hides the dialog; the instance stays and zeigen shows it
  // again unchanged.
  setAttribute(Qt::WA_DeleteOnClose, false);

  lblErklaerung = new QLabel(
      QStringLiteral("Bitte wählen Sie das Verzeichnis aus, welches die Datei \"Person.fct\" "
                     "enthält, die Sie benutzen wollen!"),
      this);
  lblErklaerung->setObjectName(QStringLiteral("lblErklaerung"));
  lblErklaerung->setWordWrap(true);
  drvbox = new QComboBox(this);
  drvbox->setObjectName(QStringLiteral("drvbox"));
  // Each entry carries the drive's root path as data, which setze_laufwerk looks up with findData.
  for (const platform::Drive& d : platform::drives()) drvbox->addItem(d.path, d.path);
  dirbox = new Ordnerliste(this);
  dirbox->setObjectName(QStringLiteral("dirbox"));
  filebox = new QListWidget(this);
  filebox->setObjectName(QStringLiteral("filebox"));
  lblPfad = new QLabel(QStringLiteral("Gewählter Pfad:"), this);
  lblPfad->setObjectName(QStringLiteral("lblPfad"));
  lblPfadname = new QLabel(QStringLiteral("Pfad"), this);
  lblPfadname->setObjectName(QStringLiteral("lblPfadname"));
  lblPfadname->setWordWrap(true);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdabbruch = new QPushButton(QStringLiteral("Abbruch"), this);
  cmdabbruch->setObjectName(QStringLiteral("cmdabbruch"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblErklaerung);
  auto* listen = new QGridLayout;
  listen->addWidget(drvbox, 0, 0);
  listen->addWidget(dirbox, 1, 0);
  listen->addWidget(filebox, 0, 1, 2, 1);
  layout->addLayout(listen, 1);
  layout->addWidget(lblPfad);
  layout->addWidget(lblPfadname);
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch(1);
  knoepfe->addWidget(cmdOK);
  knoepfe->addWidget(cmdabbruch);
  layout->addLayout(knoepfe);
  resize(560, 380);

  // Connected only after the drives were added, so filling the combo runs no drvbox_Change.
  connect(drvbox, &QComboBox::currentIndexChanged, this, [this] { drvbox_Change(); });
  // Every setzePfad, whether from activation, a drive change or Form_Load, refreshes the file list
  // and the label through this handler.
  dirbox->geaendert = [this] { dirbox_Change(); };
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdabbruch, &QPushButton::clicked, this, [this] { cmdabbruch_Click(); });
}

// Selecting the index already current emits no signal, so the handler is called directly; a root
// missing from the combo leaves everything as it is.
void frmDatenbankpfad::setze_laufwerk(const QString& wurzel) {
  const int i = drvbox->findData(wurzel);
  if (i < 0) return;
  if (i == drvbox->currentIndex())
    drvbox_Change();
  else
    drvbox->setCurrentIndex(i);
}

void frmDatenbankpfad::Form_Load() {
  QString pfad;
  QString ordner;
  // The pointer's folder is used only when it still holds person.fct; otherwise the start is the
  // program folder.
  if (lies_dbpfad_zeiger(pfad) &&
      dateivorhanden(datei_im_ordner(pfad, QStringLiteral("person.fct")))) {
    ordner = nurpfad(pfad);
  } else {
    ordner = nurpfad(platform::programFolder());
  }
  // The drive change first shows the drive's root; the setzePfad that follows moves the list on to
  // the start folder.
  setze_laufwerk(platform::driveOf(ordner).path);
  dirbox->setzePfad(ordner);
}

void frmDatenbankpfad::drvbox_Change() {
  QString wurzel = drvbox->currentData().toString();
  if (wurzel.isEmpty()) return;
  dirbox->setzePfad(pathcomplete(wurzel));
}

void frmDatenbankpfad::dirbox_Change() {
  const QString ordner = dirbox->pfad();
  filebox->clear();
  const QStringList dateien = QDir(ordner).entryList({QStringLiteral("p*.fct")}, QDir::Files,
                                                     QDir::Name | QDir::IgnoreCase);
  filebox->addItems(dateien);
  const QString person = datei_im_ordner(ordner, QStringLiteral("person.fct"));
  // The label holds the full path of person.fct, or is empty when the folder has none; cmdOK_Click
  // takes it as the user's choice.
  lblPfadname->setText(dateivorhanden(person) ? person : QStringLiteral(""));
}

namespace {
// The quoted line carries no quote, and only what the code page has.
bool zeile_traegt(const QString& ordner) {
  if (ordner.isEmpty()) return false;
  // Characters below 32, quotes and any character without a code-page byte (cp1252Byte below 0)
  // are refused.
  for (QChar c : ordner)
    if (c == QLatin1Char('"') || c < QChar(32) || platform::cp1252Byte(c.unicode()) < 0)
      return false;
  return true;
}
}  // namespace

bool frmDatenbankpfad::anderer_ordner_bestaetigt(const QString& ordner) {
  const QString naechster = datenordner_fuer_zeiger(ordner);
  // No question when the folder already is the one the next start would use.
  if (naechster == ordner) return true;
  // Whether the other folder already holds person.fct chooses which of the two warnings is shown.
  const bool mit_daten =
      dateivorhanden(datei_im_ordner(naechster, QStringLiteral("person.fct")));
  QString text = QStringLiteral("Der gewählte Ordner %1 heißt nicht \"Morvask_Patientendaten\". ")
                     .arg(ordner) +
                 kCR;
  if (mit_daten)
    text += QStringLiteral("Beim nächsten Start benutzt das Programm deshalb die Daten im "
                           "Ordner %1, nicht die im gewählten Ordner.")
                .arg(naechster);
  else
    text += QStringLiteral("Beim nächsten Start benutzt das Programm deshalb den Ordner %1 "
                           "und legt dort leere Datenbanken an; die Daten im gewählten Ordner "
                           "werden nicht benutzt.")
                .arg(naechster);
  text += kCR + QStringLiteral("Wollen Sie den Pfad trotzdem speichern?");
  return platform::msgBox(text, platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation,
                          QStringLiteral("Datenbankpfad manuell setzen"),
                          2) == platform::MsgResult::Yes;
}

namespace {
std::function<bool()>& vor_dem_ende() {
  // A function-local static, built on first use, shared by every dialog instance and kept after
  // entladen.
  static std::function<bool()> hook;
  return hook;
}
}  // namespace

void frmDatenbankpfad::setze_vor_dem_ende(std::function<bool()> hook) {
  vor_dem_ende() = std::move(hook);
}

bool frmDatenbankpfad::speichere_dbpfad() {
  // nurpfad turns the label's file path back into its folder.
  const QString ordner = nurpfad(lblPfadname->text());
  if (!zeile_traegt(ordner)) return false;
  // The old pointer stays whole until the new one is completely written.
  QSaveFile datei(zeigerdatei());
  if (!datei.open(QIODevice::WriteOnly)) return false;
  // Example: folder "/srv/daten/" gives the bytes "/srv/daten/" in quotes followed by CR LF.
  const QByteArray zeile = '"' + platform::toCp1252(ordner) + "\"\r\n";
  // On a short write the temporary file is dropped and the existing pointer file stays as it was.
  if (datei.write(zeile) != zeile.size()) {
    datei.cancelWriting();
    return false;
  }
  // The rename onto the old file happens only here; a failed commit also leaves the old file in
  // place.
  return datei.commit();
}

void frmDatenbankpfad::cmdOK_Click() {
  // With an empty label nothing is saved, but the question about ending the program is still
  // asked.
  if (!lblPfadname->text().isEmpty()) {
    // Back to the lists when the user would rather choose another folder.
    const QString ordner = nurpfad(lblPfadname->text());
    // Kept so the failure message can tell a character the line cannot carry from a write failure;
    // for such a folder the confirmation is skipped and speichere_dbpfad fails at once.
    const bool traegt = zeile_traegt(ordner);
    if (traegt && !anderer_ordner_bestaetigt(ordner)) return;
    if (!speichere_dbpfad()) {
      // Nothing changed, so there is no restart to ask for: the dialog stays for another choice.
      platform::msgBox(
          QStringLiteral("Der gewählte Pfad konnte nicht gesichert werden!") + kCR +
              (traegt ? QStringLiteral("Die Datei dbpfad.ini konnte nicht geschrieben werden.")
                      : QStringLiteral("Der Pfad enthält ein Zeichen, das die Datei dbpfad.ini "
                                       "nicht aufnehmen kann. Bitte wählen Sie einen anderen "
                                       "Ordner.")),
          platform::MsgButtons::OK, platform::MsgIcon::Critical, QStringLiteral("Datenbankpfad"));
      return;
    }
    platform::msgBox(QStringLiteral("Der gewählte Pfad wurde erfolgreich gesichert!"),
                     platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                     QStringLiteral("Datenbankpfad erfolgreich gesichert"));
  }
  const platform::MsgResult antwort = platform::msgBox(
      QStringLiteral("Die Änderung wird erst wirksam, wenn Sie das Programm beenden und neu "
                     "starten. ") +
          kCR + QStringLiteral("Soll das Programm nun beendet werden?"),
      platform::MsgButtons::YesNo, platform::MsgIcon::Question, QStringLiteral("Programm beenden"));
  // The dialog is unloaded whatever the answer.
  entladen();
  // Ends at once, without the closing screen; the tables close and the lock goes with them.
  if (antwort != platform::MsgResult::Yes) return;
  // A refused date was just told: the new folder still waits for the next start.
  if (vor_dem_ende() && !vor_dem_ende()()) return;
  programm_abbrechen();
}

void frmDatenbankpfad::cmdabbruch_Click() { entladen(); }
