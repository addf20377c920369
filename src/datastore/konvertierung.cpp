#include "datastore/konvertierung.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "datastore/datenort.h"
#include "datastore/dbases.h"
#include "datastore/dbpfad.h"
#include "datastore/laufwerkssuche.h"
#include "datastore/semaphore.h"
#include "platform/messagebox.h"
#include "platform/fileops.h"
#include "platform/runtime_error.h"
#include "platform/write_fault.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kDatnummer = QStringLiteral("DATNUMMER");
const QString kFrei = QStringLiteral("Neuer_Patient");
const char* const kTabellen[] = {"person.fct", "cmddat1.fct", "cmddat2.fct"};

QString label(const char* prozedur) {
  return QStringLiteral("Error in y_work_together: ") + QLatin1String(prozedur);
}

// The work tables of the folder being converted; empty between folders.
std::array<std::unique_ptr<dbases>, 3> eingang;
std::array<std::unique_ptr<dbases>, 3> ausgang;

QString selektor_text(const char* s) { return QString::fromLatin1(s); }

dbases* waehle(QString& selektor) {
  selektor = selektor.toUpper();
  if (selektor.size() != 2) return nullptr;
  const int i = selektor[1].unicode() - '1';
  if (i < 0 || i > 2) return nullptr;
  dbases* t = nullptr;
  if (selektor[0] == QLatin1Char('E')) t = eingang[size_t(i)].get();
  if (selektor[0] == QLatin1Char('A')) t = ausgang[size_t(i)].get();
  return t && t->istOffen() ? t : nullptr;
}

// The record-set number a field value stands for. Not a number: error 13.
int32_t als_satznummer(const QString& text) {
  bool ok = false;
  const double w = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(w)) throw platform::RuntimeError(13);
  const double r = std::nearbyint(w);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
    throw platform::RuntimeError(6);
  return int32_t(r);
}

int32_t satznummer_von(const char* selektor) {
  QString s = selektor_text(selektor);
  return als_satznummer(hole_datum_konv(s, kDatnummer));
}

// Runs f on every record of the table, first to last; nothing for a table without records.
template <class F>
void jeder_satz(const char* selektor, F&& f) {
  QString s = selektor_text(selektor);
  dbases* t = waehle(s);
  if (!t || t->NoRecords() == 0) return;
  erster_satz_konv(s);
  for (;;) {
    if (!f()) return;
    if (end_of_file_konv(s)) return;
    naechster_satz_konv(s);
  }
}

// Copies a source table into the private copy; failures go to the caller.
void kopiere_quelle(const QString& quelle, const QString& ziel) {
  const int ein = ::open(QFile::encodeName(quelle).constData(), O_RDONLY | O_CLOEXEC);
  if (ein < 0) platform::throwErrno(quelle);
  const int aus =
      ::open(QFile::encodeName(ziel).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (aus < 0) {
    const int fehler = errno;
    ::close(ein);
    throw platform::RuntimeError::fromErrno(fehler, ziel);
  }
  char puffer[65536];
  int fehler = 0;
  for (;;) {
    const ssize_t n = ::read(ein, puffer, sizeof puffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) fehler = errno;
      break;
    }
    for (ssize_t fertig = 0; fertig < n && !fehler;) {
      const ssize_t w = ::write(aus, puffer + fertig, size_t(n - fertig));
      if (w < 0 && errno != EINTR) fehler = errno;
      if (w > 0) fertig += w;
    }
    if (fehler) break;
  }
  ::close(ein);
  if (::close(aus) != 0 && !fehler) fehler = errno;
  if (fehler) throw platform::RuntimeError::fromErrno(fehler, quelle);
}

// Whether two folders are the same, also when spelled differently.
bool gleicher_ordner(QString a, QString b) {
  a = a.trimmed();
  b = b.trimmed();
  if (pathcomplete(a) == pathcomplete(b)) return true;
  const QString ka = QFileInfo(a).canonicalFilePath(), kb = QFileInfo(b).canonicalFilePath();
  return !ka.isEmpty() && ka == kb;
}

// Both tables must have the same fields in the same order, or a record copied byte for byte
// would put values into the wrong fields.
void pruefe_aufbau(const dbases& quelle, const dbases& ziel, const QString& name) {
  bool gleich =
      quelle.NoFields() == ziel.NoFields() && quelle.Recordlength() == ziel.Recordlength();
  for (int i = 1; gleich && i <= quelle.NoFields(); ++i)
    gleich =
        quelle.FieldName(i) == ziel.FieldName(i) && quelle.FieldLength(i) == ziel.FieldLength(i);
  if (!gleich)
    throw platform::RuntimeError(
        59, QStringLiteral("Die Tabelle %1 der alten Daten hat einen anderen Aufbau als die "
                           "eigene und wird nicht übernommen.")
                .arg(name));
}

void schliesse_arbeitstabellen() {
  for (auto& t : eingang) t.reset();
  for (auto& t : ausgang) t.reset();
}

// Repaints the progress window.
void zeichne() {
  if (Frmkonv* f = Frmkonv::instanz()) f->repaint();
}

QPointer<Frmkonv> instanz_;

}  // namespace

// ---------------------------------------------------------------------------------------
// Work-table access

void erster_satz_konv(QString& selektor) {
  if (dbases* t = waehle(selektor)) t->Go(-1);
}

void naechster_satz_konv(QString& selektor) {
  if (dbases* t = waehle(selektor)) t->Go(-4);
}

bool end_of_file_konv(QString& selektor) {
  dbases* t = waehle(selektor);
  return t ? t->eof() : true;
}

QString hole_datum_konv(QString& selektor, const QString& feld) {
  dbases* t = waehle(selektor);
  if (!t) return QStringLiteral("0");
  const QString wert = t->GetData(feld).trimmed();
  return wert.isEmpty() ? QStringLiteral("0") : wert;
}

void schreibe_datum_konv(QString& selektor, const QString& feld, const QString& wert) {
  if (dbases* t = waehle(selektor)) t->WriteData(feld, wert);
}

void neuer_satz_konv(QString& selektor, int32_t nummer) {
  dbases* t = waehle(selektor);
  if (!t) return;
  t->Go(-5);
  t->Go(-2);
  t->WriteData(kDatnummer, QString::number(nummer));
  t->UpDate();
}

QString vergleichsstring(QString& selektor) {
  return hole_datum_konv(selektor, QStringLiteral("PATNR")) +
         hole_datum_konv(selektor, QStringLiteral("Nachname")) +
         hole_datum_konv(selektor, QStringLiteral("VORname")) +
         hole_datum_konv(selektor, QStringLiteral("sernr"));
}

// ---------------------------------------------------------------------------------------
// Record sets

int32_t hole_hoechste_satznummer(QString& selektor) {
  int32_t hoechste = 0;
  selektor = selektor.trimmed().toUpper();
  const QByteArray s = selektor.toLatin1();
  const QString l = label("Function hole_hoechste_satznummer");
  jeder_satz(s.constData(), [&] {
    schritt(l, [&] {
      // A record without a usable number is copied without findings; the conversion says
      // how many there were once at the end, not record by record.
      try {
        hoechste = std::max(hoechste, satznummer_von(s.constData()));
      } catch (const platform::RuntimeError&) {
      }
    });
    return true;
  });
  erster_satz_konv(selektor);
  return hoechste;
}

bool in_Ausgangsdatei_vorhanden(const QString& schluessel) {
  if (schluessel.contains(kFrei)) return true;
  bool vorhanden = false;
  jeder_satz("A1", [&] {
    QString a1 = QStringLiteral("A1");
    vorhanden = vergleichsstring(a1) == schluessel;
    return !vorhanden;
  });
  return vorhanden;
}

void db_neuer_satz_konv(int32_t nummer) {
  for (const char* s : {"A1", "A2", "A3"}) {
    QString sel = selektor_text(s);
    neuer_satz_konv(sel, nummer);
  }
}

namespace {
// Moves the three tables named by the selectors onto their first record carrying the number;
// a table without one gets a record with the number appended.
void setze_auf_satz(std::initializer_list<const char*> selektoren, int32_t nummer) {
  for (const char* s : selektoren) {
    bool gefunden = false;
    jeder_satz(s, [&] {
      // An unreadable number is no match.
      try {
        gefunden = satznummer_von(s) == nummer;
      } catch (const platform::RuntimeError&) {
      }
      return !gefunden;
    });
    if (!gefunden) {
      QString sel = selektor_text(s);
      neuer_satz_konv(sel, nummer);
    }
  }
}
}  // namespace

void setze_eingang_auf_satz(int32_t nummer) { setze_auf_satz({"E1", "E2", "E3"}, nummer); }

void setze_ausgang_auf_satz(int32_t nummer) { setze_auf_satz({"A1", "A2", "A3"}, nummer); }

namespace {
// The own record set that receives the next copied set: its number and, per own table, the
// record that carries the number already (0: the record is to be appended).
struct Ziel {
  int32_t nummer = 0;
  std::array<int32_t, 3> satz{};
};

// A free set is taken over when its number belongs to it alone; a new number lies above every
// number in use. Nothing is written.
Ziel finde_ziel() {
  // Each set is written only as the holder of the data folder's lock: an error report
  // releases it, and another copy may hold it by now.
  if (!darf_schreiben_sperre())
    throw platform::RuntimeError(
        70, QStringLiteral("Die Datenbanken sind gesperrt, deshalb werden keine weiteren Daten "
                           "übernommen."));
  int64_t hoechste = 0;
  std::unordered_map<int32_t, int> in_person;
  std::array<std::unordered_map<int32_t, int32_t>, 3> erster_satz;
  std::vector<int32_t> freie;
  for (const char* s : {"A1", "A2", "A3"}) {
    const size_t i = size_t(s[1] - '1');
    const dbases* t = ausgang[i].get();
    jeder_satz(s, [&] {
      int32_t n = 0;
      try {
        n = satznummer_von(s);
      } catch (const platform::RuntimeError&) {
        return true;  // a record without a readable number is neither free nor counted
      }
      hoechste = std::max<int64_t>(hoechste, n);
      erster_satz[i].try_emplace(n, t->RecordNumber());
      if (i == 0) {
        ++in_person[n];
        QString a1 = QStringLiteral("A1");
        if (n > 0 &&
            hole_datum_konv(a1, QStringLiteral("NACHNAME")).toUpper().contains(kFrei.toUpper()))
          freie.push_back(n);
      }
      return true;
    });
  }
  Ziel ziel;
  for (const int32_t n : freie) {
    if (in_person[n] != 1) continue;
    ziel.nummer = n;
    for (size_t i = 0; i < 3; ++i) {
      const auto gefunden = erster_satz[i].find(n);
      ziel.satz[i] = gefunden == erster_satz[i].end() ? 0 : gefunden->second;
    }
    return ziel;
  }
  if (hoechste >= std::numeric_limits<int32_t>::max()) throw platform::RuntimeError(6);
  ziel.nummer = int32_t(hoechste + 1);
  return ziel;
}

// neue_satznummer without its error tail.
int32_t platziere_neuen_satz() {
  const Ziel ziel = finde_ziel();
  if (ziel.satz[0] == 0) db_neuer_satz_konv(ziel.nummer);
  setze_ausgang_auf_satz(ziel.nummer);
  return ziel.nummer;
}

// What the copy of one set changes in the own tables. It lies in the data folder while the
// set is written, so that a copy stopped midway (a crash, a kill, a full disk) is taken back
// whole: by the copy itself, or at the next conversion.
struct Satzkopie {
  struct Tabelle {
    dbases::Ende ende;  // the table's end before the copy
    int32_t satz = 0;   // the record written over; 0: appended
    QByteArray vorher;  // that record before
    QByteArray neu;     // what the copy writes
  };
  std::array<Tabelle, 3> tabellen;
};

const QString kKopieDatei = QStringLiteral("konvertierung_offen.dat");
const QByteArray kKopieKennung = QByteArrayLiteral("Trelvano Satzkopie 1");

QString kopie_datei() {
  QString ordner = dbpfad;
  pathcomplete(ordner);
  return ordner + kKopieDatei;
}

void schreibe_kopie(const Satzkopie& k) {
  QByteArray daten;
  {
    QDataStream aus(&daten, QIODevice::WriteOnly);
    aus << kKopieKennung;
    for (const auto& t : k.tabellen)
      aus << qint32(t.ende.anzahl) << qint64(t.ende.groesse) << t.ende.rest << qint32(t.satz)
          << t.vorher << t.neu;
    aus << kKopieKennung;
  }
  const QString pfad = kopie_datei();
  if (const int fehler = platform::writeFault(QFile::encodeName(pfad)))
    throw platform::RuntimeError::fromErrno(fehler, pfad);
  // Never over the record of a set not yet taken back. Written in place: a record cut short
  // belongs to a set none of whose records was written yet.
  const int fd = ::open(QFile::encodeName(pfad).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
  if (fd < 0) platform::throwErrno(pfad);
  const bool geschrieben = platform::writeAll(fd, daten.constData(), size_t(daten.size()));
  const int fehler = errno;
  ::close(fd);
  if (!geschrieben) {
    ::unlink(QFile::encodeName(pfad).constData());
    throw platform::RuntimeError::fromErrno(fehler, pfad);
  }
}

// The set being copied when the last conversion stopped; false when there is none. A file
// that was not written whole belongs to a copy that had not written to the tables yet.
bool lies_kopie(Satzkopie& k) {
  QFile f(kopie_datei());
  if (!f.exists()) return false;
  if (!f.open(QIODevice::ReadOnly)) throw platform::RuntimeError::about(75, f.fileName());
  QDataStream ein(&f);
  QByteArray anfang, ende;
  ein >> anfang;
  for (auto& t : k.tabellen) {
    qint32 anzahl = 0, satz = 0;
    qint64 groesse = 0;
    ein >> anzahl >> groesse >> t.ende.rest >> satz >> t.vorher >> t.neu;
    t.ende.anzahl = anzahl;
    t.ende.groesse = groesse;
    t.satz = satz;
  }
  ein >> ende;
  return ein.status() == QDataStream::Ok && anfang == kKopieKennung && ende == kKopieKennung;
}

void loesche_kopie() {
  const QString pfad = kopie_datei();
  if (const int fehler = platform::writeFault(QFile::encodeName(pfad)))
    throw platform::RuntimeError::fromErrno(fehler, pfad);
  if (::unlink(QFile::encodeName(pfad).constData()) != 0 && errno != ENOENT)
    platform::throwErrno(pfad);
}

// Takes a copied set back: each own table gets again what it held before, as far as it still
// holds what the copy wrote. What another copy of the program wrote since stays.
void nimm_zurueck(const Satzkopie& k, const std::array<dbases*, 3>& tabellen) {
  for (size_t i : {size_t(0), size_t(2), size_t(1)}) {
    const Satzkopie::Tabelle& t = k.tabellen[i];
    dbases& d = *tabellen[i];
    const int32_t anzahl = d.lies_satzanzahl();
    if (t.satz > 0) {
      if (t.satz > anzahl) continue;
      d.Go(t.satz);
      if (d.lies_buffer() != t.neu) continue;
      d.setze_buffer(t.vorher);
      d.UpDate();
    } else if (anzahl == t.ende.anzahl) {
      d.stelle_ende_her(t.ende);  // what an append left beyond the count
    } else if (anzahl == t.ende.anzahl + 1) {
      d.Go(anzahl);
      if (d.lies_buffer() == t.neu) d.stelle_ende_her(t.ende);
    }
  }
}

// Writes the set into the own tables: the findings records first, the person last, so that
// a patient is found in PERSON only once the set is whole.
void schreibe_satz(const Ziel& ziel, const std::array<QByteArray, 3>& puffer) {
  Satzkopie k;
  std::array<dbases*, 3> tabellen{};
  for (size_t i = 0; i < 3; ++i) {
    dbases& d = *ausgang[i];
    tabellen[i] = &d;
    Satzkopie::Tabelle& t = k.tabellen[i];
    t.ende = d.merke_ende();
    t.satz = ziel.satz[i];
    if (t.satz > 0) {
      d.Go(t.satz);
      // Written only onto records that carry the number.
      QString s = QStringLiteral("A%1").arg(i + 1);
      if (satznummer_von(s.toLatin1().constData()) != ziel.nummer)
        throw platform::RuntimeError(63);
      t.vorher = d.lies_buffer();
    }
    d.setze_buffer(puffer[i]);
    d.WriteData(kDatnummer, QString::number(ziel.nummer));
    t.neu = d.lies_buffer();
  }
  if (ziel.nummer <= 0) throw platform::RuntimeError(63);
  schreibe_kopie(k);
  try {
    for (size_t i : {size_t(1), size_t(2), size_t(0)}) {
      const Satzkopie::Tabelle& t = k.tabellen[i];
      if (t.satz > 0) {
        tabellen[i]->Go(t.satz);
        tabellen[i]->setze_buffer(t.neu);
        tabellen[i]->UpDate();
      } else {
        tabellen[i]->haenge_an(t.neu);
      }
    }
    loesche_kopie();
  } catch (...) {
    // The error is reported by the caller; the half set goes first. Should that fail too, the
    // next conversion takes it back.
    try {
      nimm_zurueck(k, tabellen);
      loesche_kopie();
    } catch (...) {
    }
    throw;
  }
}
}  // namespace

int32_t neue_satznummer() {
  int32_t nummer = 0;
  schritt(label("Function neue_satznummer"), [&] { nummer = platziere_neuen_satz(); });
  return nummer;
}

void schreibe_in_ausgangsdatei(int32_t& nummer) {
  // Failures go to the caller, which stops: a set that could not be placed is not written.
  dbases* e1 = eingang[0].get();
  if (!e1 || !ausgang[0]) return;
  std::array<QByteArray, 3> puffer;
  puffer[0] = e1->lies_buffer();
  if (nummer > 0) {
    setze_eingang_auf_satz(nummer);
    puffer[1] = eingang[1]->lies_buffer();
    puffer[2] = eingang[2]->lies_buffer();
  } else {
    // Without a number the source person has no findings of its own to take along.
    puffer[1] = QByteArray(eingang[1]->Recordlength(), ' ');
    puffer[2] = QByteArray(eingang[2]->Recordlength(), ' ');
  }
  schreibe_satz(finde_ziel(), puffer);
}

namespace {
// Takes back the set whose copy the last conversion left unfinished; false when that failed.
bool nimm_unterbrochene_konvertierung_zurueck() {
  if (dbpfad.trimmed().isEmpty() || !QFileInfo::exists(kopie_datei())) return true;
  return schritt(label("Sub bearbeite_alte_datenbanken"), [] {
    Satzkopie k;
    if (lies_kopie(k)) {
      QString ordner = dbpfad;
      pathcomplete(ordner);
      std::array<std::unique_ptr<dbases>, 3> eigene;
      std::array<dbases*, 3> tabellen{};
      for (size_t i = 0; i < 3; ++i) {
        eigene[i] = std::make_unique<dbases>();
        eigene[i]->FileOpen(datei_im_ordner(ordner, QLatin1String(kTabellen[i])));
        tabellen[i] = eigene[i].get();
      }
      nimm_zurueck(k, tabellen);
    }
    loesche_kopie();
  });
}
}  // namespace

// ---------------------------------------------------------------------------------------
// The private copy of a source folder's tables

namespace {

const char kKopieVorsilbe[] = "Trelvano-";
const char kKopieSperre[] = "sperre";

// "Trelvano-" and the six letters or digits of a temporary folder.
bool ist_kopiename(const char* name) {
  const QByteArray n(name);
  const int vorsilbe = int(sizeof kKopieVorsilbe) - 1;
  if (n.size() != vorsilbe + 6 || !n.startsWith(kKopieVorsilbe)) return false;
  for (char c : n.mid(vorsilbe))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return false;
  return true;
}

bool halte_sperre(int fd) {
  struct flock sperre {};
  sperre.l_type = F_WRLCK;
  sperre.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &sperre) == 0;
}

// A folder "Trelvano-XXXXXX" in the temporary folder that holds the copies of the patient
// tables while one conversion runs, removed when it ends. The run holds a lock on the file
// "sperre" inside (which carries its process id) as long as it lives; a run killed midway
// leaves the folder without a holder, and the next conversion removes it.
class Arbeitskopie {
 public:
  Arbeitskopie()
      : ordner_(QDir::tempPath() + QLatin1Char('/') + QLatin1String(kKopieVorsilbe) +
                QStringLiteral("XXXXXX")) {
    if (!ordner_.isValid()) throw platform::RuntimeError(75, ordner_.errorString());
    const QString datei = ordner_.path() + QLatin1Char('/') + QLatin1String(kKopieSperre);
    sperre_ = ::open(QFile::encodeName(datei).constData(),
                     O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (sperre_ < 0) platform::throwErrno(datei);
    halte_sperre(sperre_);
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    platform::writeAll(sperre_, pid.constData(), size_t(pid.size()));
  }
  ~Arbeitskopie() {
    ordner_.remove();
    if (sperre_ >= 0) ::close(sperre_);
  }
  Arbeitskopie(const Arbeitskopie&) = delete;
  Arbeitskopie& operator=(const Arbeitskopie&) = delete;
  QString pfad() const { return ordner_.path(); }

 private:
  QTemporaryDir ordner_;
  int sperre_ = -1;
};

// Removes the folder `name` in `temp` when it is a copy of a run that is dead: a folder (no
// link) of this user whose "sperre" nobody holds. A run takes its lock before it writes its
// process id; an empty "sperre", or none (an earlier version kept no lock), counts only once
// the folder has not changed for ten minutes.
void entferne_wenn_verwaist(int temp, const char* name) {
  const int ordner = ::openat(temp, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (ordner < 0) return;
  struct Schliessen {
    int fd;
    ~Schliessen() {
      if (fd >= 0) ::close(fd);
    }
  } ordner_zu{ordner}, sperre_zu{-1};
  struct stat st {};
  if (::fstat(ordner, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
  const bool ruhig = st.st_mtime + 600 < ::time(nullptr);
  sperre_zu.fd = ::openat(ordner, kKopieSperre, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (sperre_zu.fd < 0) {
    if (errno != ENOENT || !ruhig) return;
  } else {
    struct stat sp {};
    if (::fstat(sperre_zu.fd, &sp) != 0 || !S_ISREG(sp.st_mode)) return;
    if (!halte_sperre(sperre_zu.fd)) return;  // the run lives, or there is no way to tell
    if (sp.st_size == 0 && !ruhig) return;
  }
  const int kopie = ::dup(ordner);
  if (kopie < 0) return;
  DIR* inhalt = ::fdopendir(kopie);
  if (!inhalt) {
    ::close(kopie);
    return;
  }
  std::vector<QByteArray> namen;
  while (const dirent* e = ::readdir(inhalt)) {
    const QByteArray n(e->d_name);
    if (n != "." && n != "..") namen.push_back(n);
  }
  ::closedir(inhalt);
  // Only the files: a link goes as a link, a folder inside stays (and so does this one).
  for (const QByteArray& n : namen) ::unlinkat(ordner, n.constData(), 0);
  ::unlinkat(temp, name, AT_REMOVEDIR);
}

}  // namespace

void entferne_liegengebliebene_kopien() {
  const int temp =
      ::open(QFile::encodeName(QDir::tempPath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (temp < 0) return;
  DIR* eintraege = ::fdopendir(temp);
  if (!eintraege) {
    ::close(temp);
    return;
  }
  std::vector<QByteArray> namen;
  while (const dirent* e = ::readdir(eintraege))
    if (ist_kopiename(e->d_name)) namen.emplace_back(e->d_name);
  for (const QByteArray& n : namen) entferne_wenn_verwaist(temp, n.constData());
  ::closedir(eintraege);
}

// ---------------------------------------------------------------------------------------
// Folders

bool konvertiere_datenbanken(QString& quelle) {
  const QString l = label("Sub konvertiere_datenbanken");
  if (gleicher_ordner(quelle, dbpfad)) return true;

  struct Aufraeumen {
    ~Aufraeumen() { schliesse_arbeitstabellen(); }
  } aufraeumen;
  std::optional<Arbeitskopie> kopie;
  const bool geoeffnet = schritt(l, [&] {
    schliesse_arbeitstabellen();
    kopie.emplace();
    QString eigen = dbpfad;
    pathcomplete(eigen);
    QString ordner = quelle.trimmed();
    pathcomplete(ordner);
    for (size_t i = 0; i < 3; ++i) {
      const QString name = QLatin1String(kTabellen[i]);
      ausgang[i] = std::make_unique<dbases>();
      ausgang[i]->FileOpen(datei_im_ordner(eigen, name));
      const QString ziel = kopie->pfad() + QLatin1Char('/') + name;
      const QString datei = datei_im_ordner(ordner, name);
      kopiere_quelle(datei, ziel);
      eingang[i] = std::make_unique<dbases>();
      // Errors of reading name the source file, not its private copy.
      eingang[i]->FileOpen(ziel, datei);
      pruefe_aufbau(*eingang[i], *ausgang[i], ordner + name);
    }
  });
  if (!geoeffnet) return false;

  QString e1 = QStringLiteral("E1");
  const int32_t hoechste = hole_hoechste_satznummer(e1);
  if (hoechste == 0) return true;
  Frmkonv* f = Frmkonv::instanz();
  if (f) {
    f->progress->setMinimum(1);
    f->progress->setMaximum(hoechste);
  }

  dbases* quelle_person = eingang[0].get();
  int ohne_nummer = 0;
  bool ganz = true;
  for (int32_t satz = 1; satz <= quelle_person->NoRecords(); ++satz) {
    int32_t n = 0;
    bool zahl = true;
    if (!schritt(l, [&] { quelle_person->Go(satz); })) {
      ganz = false;
      continue;
    }
    // A number that is no number cannot be matched with findings: the patient comes over
    // like one without a number, with blank findings.
    try {
      n = satznummer_von("E1");
    } catch (const platform::RuntimeError&) {
      zahl = false;
    }
    if (f && n > 0) f->progress->setValue(n);
    zeichne();
    bool fehlt = false;
    if (!schritt(l, [&] { fehlt = !in_Ausgangsdatei_vorhanden(vergleichsstring(e1)); }))
      ganz = false;
    if (!fehlt) continue;
    // After a failed copy the own tables are left alone for the rest of this folder.
    if (!schritt(l, [&] { schreibe_in_ausgangsdatei(n); })) {
      ganz = false;
      break;
    }
    if (!zahl) ++ohne_nummer;
  }
  if (ohne_nummer > 0)
    platform::msgBox(QStringLiteral("Bei %1 Patienten aus dem Verzeichnis %2 war die "
                                    "Datensatznummer keine Zahl. Sie wurden mit ihren "
                                    "Personendaten, aber ohne Befunde übernommen.")
                         .arg(ohne_nummer)
                         .arg(quelle),
                     platform::MsgButtons::OK, platform::MsgIcon::Information,
                     QStringLiteral("Datenbanken konvertieren"));
  return ganz;
}

bool bearbeite_datei(QString& name, QString& endung, QString& begleitdatei, QString& pfadwort) {
  const QString l = label("Sub bearbeite_datei");
  schritt(l, [] { QCoreApplication::processEvents(); });
  if (!alle_durchsuchen(name + endung, anzahl_gefunden)) return true;
  bool ganz = true;
  const QStringList treffer = gefundene_dateien.mid(0, anzahl_gefunden);
  QStringList erledigt;
  for (const QString& datei : treffer) {
    schritt(l, [&] {
      QString ordner = nurpfad(datei);
      const QString begleit = begleitdatei.trimmed();
      const QString wort = pfadwort.trimmed();
      const bool mit_begleitdatei =
          begleit.isEmpty() || dateivorhanden(datei_im_ordner(ordner, begleit));
      const bool mit_wort = wort.isEmpty() || ordner.toUpper().contains(wort.toUpper());
      // Two spellings of the table in one folder are still one folder.
      if (mit_begleitdatei && mit_wort && !erledigt.contains(ordner)) {
        erledigt.push_back(ordner);
        Frmkonv* f = Frmkonv::instanz();
        if (f)
          f->setze_meldung(QStringLiteral("Daten im Verzeichnis ") + ordner +
                           QStringLiteral(" gefunden...") + kCRLF);
        zeichne();
        const platform::MsgResult antwort =
            platform::msgBox(QStringLiteral("Sollen die Daten im Verzeichnis ") + ordner +
                                 QStringLiteral(" konvertiert werden?"),
                             platform::MsgButtons::YesNo, platform::MsgIcon::Question,
                             QStringLiteral("Datenbanken konvertieren"));
        if (antwort == platform::MsgResult::Yes) {
          if (!konvertiere_datenbanken(ordner)) ganz = false;
          if ((f = Frmkonv::instanz()))
            f->haenge_an(QStringLiteral("Daten im Verzeichnis") + ordner +
                         QStringLiteral(" werden übernommen ...") + kCRLF);
          zeichne();
        }
      }
      zeichne();
    });
  }
  return ganz;
}

bool bearbeite_alte_datenbanken() {
  const QString l = label("Sub bearbeite_alte_datenbanken");
  // Copies of patient tables that killed runs left in the temporary folder.
  schritt(l, [] { entferne_liegengebliebene_kopien(); });
  // A set whose copy was stopped midway goes first; without that nothing is converted.
  if (!nimm_unterbrochene_konvertierung_zurueck()) return false;
  bool ganz = true;
  schritt(l, [] { Frmkonv::laden().show(); });
  schritt(l, [] {
    if (Frmkonv* f = Frmkonv::instanz()) {
      f->haenge_an(QStringLiteral("PERSON.FCT ... wird gesucht...") + kCRLF);
    }
    zeichne();
  });
  const bool gesucht = schritt(l, [&] {
    QString name = QStringLiteral("PERSON"), endung = QStringLiteral(".FCT"),
            begleit = QStringLiteral("initdiag0.fct"), wort = QStringLiteral("Morvask");
    ganz = bearbeite_datei(name, endung, begleit, wort);
  });
  schritt(l, [] { Frmkonv::entladen(); });
  return gesucht && ganz;
}

void verdrahte_konvertierung() {
  setze_konvertierung([] { return bearbeite_alte_datenbanken(); });
  setze_laufwerkssuche(
      [] {
        hole_festplatten();
        return suche_verzeichnis_von_Hand();
      },
      [] { return erste_festplatte(); });
}

// ---------------------------------------------------------------------------------------
// Progress window

Frmkonv* Frmkonv::instanz() { return instanz_.data(); }

Frmkonv& Frmkonv::laden() {
  if (!instanz_) {
    instanz_ = new Frmkonv();
    instanz_->Form_Load();
  }
  return *instanz_;
}

void Frmkonv::entladen() {
  if (!instanz_) return;
  Frmkonv* f = instanz_.data();
  instanz_ = nullptr;
  f->Form_Unload();
  f->hide();
  delete f;
}

Frmkonv::Frmkonv() : QDialog(nullptr) {
  setObjectName(QStringLiteral("Frmkonv"));
  setWindowTitle(QStringLiteral("Vorelin Konvertierungsprogramm"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  lblTITEL = new QLabel(this);
  lblTITEL->setObjectName(QStringLiteral("lblTITEL"));
  lblTITEL->setWordWrap(true);
  txtmeldung = new QPlainTextEdit(this);
  txtmeldung->setObjectName(QStringLiteral("txtmeldung"));
  txtmeldung->setReadOnly(true);
  progress = new QProgressBar(this);
  progress->setObjectName(QStringLiteral("progress"));
  progress->setTextVisible(false);
  tmr1 = new QTimer(this);
  tmr1->setObjectName(QStringLiteral("tmr1"));
  layout->addWidget(lblTITEL);
  layout->addWidget(txtmeldung, 1);
  layout->addWidget(progress);
  resize(480, 300);
  connect(tmr1, &QTimer::timeout, this, [this] { tmr1_Timer(); });
}

void Frmkonv::setze_meldung(const QString& text) {
  meldung_ = text;
  QString anzeige = meldung_;
  txtmeldung->setPlainText(anzeige.replace(kCRLF, QStringLiteral("\n")));
  txtmeldung->moveCursor(QTextCursor::End);
}

void Frmkonv::haenge_an(const QString& text) { setze_meldung(meldung_ + text); }

void Frmkonv::Form_Load() {
  schritt(QStringLiteral("Error in Frmkonv: Sub Form_Load"), [this] {
    lblTITEL->setText(
        QStringLiteral("Ihr Computer wird nach Daten einer früheren Vorelin-Version durchsucht.") +
        kCRLF + QStringLiteral("Diese können dann konvertiert werden.") + kCRLF +
        QStringLiteral("Dieser Vorgang wird nur einmal stattfinden.") + kCRLF +
        QStringLiteral("Bitte haben Sie etwas Geduld....."));
    progress->setMinimum(0);
    progress->setMaximum(100);
    tmr1->setInterval(500);
    tmr1->start();
    zaehler = 0;
  });
}

void Frmkonv::tmr1_Timer() {
  schritt(QStringLiteral("Error in Frmkonv: Sub tmr1_Timer"), [this] {
    zaehler = int16_t((zaehler + 1) % 99);
    // The conversion narrows the bar to its record numbers; the animation stays inside.
    const int unten = progress->minimum(), oben = progress->maximum();
    int wert = zaehler;
    if (wert < unten || wert > oben) wert = unten + zaehler % (oben - unten + 1);
    progress->setValue(wert);
    repaint();
  });
}

void Frmkonv::Form_Unload() {
  schritt(QStringLiteral("Error in Frmkonv: Sub Form_Unload"), [this] { tmr1->stop(); });
}
