/*
 * Reads and writes a table file of fixed-length records. The file has a 32-byte header holding the
 * record count at byte 4, then 32-byte field descriptors ended by a byte below 32, then the
 * records, each led by a deletion-flag byte. A dbases object keeps one open descriptor, the
 * current record number and one record buffer. Go and SkipRecords pick the record, ReadRecord
 * fills the buffer, GetData and WriteData convert fields between the buffer and text, and UpDate
 * writes the buffer back. While stapel_ is above zero, reads come from a cached block, and every
 * write drops that block. Appends first remember the file's end, so a refused write can be undone.
 */
#include "datastore/dbases.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp1252.h"
#include "platform/open_fault.h"
#include "platform/runtime_error.h"
#include "platform/write_fault.h"

namespace {

constexpr int kKopf = 32;
constexpr int kDeskriptor = 32;
constexpr int kMaxFelder = 255;
// Numbers for damaged tables: a file that ends too early, and a header that contradicts
// itself.
constexpr int kZuKurz = 62;
constexpr int kWiderspruch = 59;

// Throws the given error number, with a message naming the file and the reason it is damaged.
[[noreturn]] void beschaedigt(int nummer, const QString& pfad, const QString& grund) {
  throw platform::RuntimeError(
      nummer, QStringLiteral("Die Tabellendatei %1 ist beschädigt: %2.").arg(pfad, grund));
}

// Reads up to n bytes at off; fewer only at the end of the file.
qsizetype lies_an(int fd, int64_t off, char* ziel, qsizetype n, const QString& pfad) {
  // pread may return fewer bytes than asked, so the loop keeps reading. EINTR is retried, and a
  // zero return means end of file, so a result below n means the file ended early.
  qsizetype gelesen = 0;
  while (gelesen < n) {
    ssize_t r = ::pread(fd, ziel + gelesen, size_t(n - gelesen), off_t(off + gelesen));
    if (r < 0) {
      if (errno == EINTR) continue;
      platform::throwErrno(pfad);
    }
    if (r == 0) break;
    gelesen += r;
  }
  return gelesen;
}

void schreibe_an(int fd, int64_t off, const char* daten, qsizetype n, const QString& pfad) {
  // A nonzero result from platform::writeFault is thrown as that errno before any byte is written.
  if (const int fehler = platform::writeFault(QFile::encodeName(pfad)))
    throw platform::RuntimeError::fromErrno(fehler, pfad);
  qsizetype geschrieben = 0;
  while (geschrieben < n) {
    ssize_t r = ::pwrite(fd, daten + geschrieben, size_t(n - geschrieben),
                         off_t(off + geschrieben));
    if (r < 0) {
      if (errno == EINTR) continue;
      platform::throwErrno(pfad);
    }
    // A zero-byte write would loop forever, so it is reported as error 61.
    if (r == 0) throw platform::RuntimeError::about(61, pfad);
    geschrieben += r;
  }
}

int64_t dateigroesse(int fd, const QString& pfad) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) platform::throwErrno(pfad);
  return int64_t(st.st_size);
}

// Assembles a little-endian value, so the bytes 10 00 00 00 give 16.
int32_t le32(const unsigned char* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}
// The result is signed, so a stored 40000 reads as negative; callers cast to uint16_t or reject
// values of zero and below.
int16_t le16(const unsigned char* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

// Strips spaces only, not other whitespace. An all-blank text gives an empty string that is not
// null.
QString trimme_blanks(const QString& s) {
  qsizetype a = 0, e = s.size();
  while (a < e && s[a] == u' ') ++a;
  while (e > a && s[e - 1] == u' ') --e;
  if (a == e) return QStringLiteral("");
  return s.mid(a, e - a);
}

// A field argument given as text that reads as a number ("3", " 2 ", "1.5") selects that
// field number, rounded half to even. Returns false for any other text.
bool als_feldnummer(const QString& text, int& nummer) {
  const QString t = trimme_blanks(text);
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  bool ziffern = false, punkt = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= u'0' && t[i] <= u'9') {
      ziffern = true;
    } else if (t[i] == u'.' && !punkt) {
      punkt = true;
    } else {
      return false;
    }
  }
  if (!ziffern) return false;
  // " 2.5 " passes the scan, and nearbyint under the default rounding mode gives 2. A value
  // outside int16 becomes 0, which feldnummer then rejects. "1." is accepted, while "." and "+"
  // have no digits and are refused.
  const double w = std::nearbyint(t.toDouble());
  nummer = (w < std::numeric_limits<int16_t>::min() || w > std::numeric_limits<int16_t>::max())
               ? 0
               : int(w);
  return true;
}

}  // namespace

dbases::dbases(bool tabellenobjekt) : tabellenobjekt_(tabellenobjekt) {}

dbases::~dbases() {
  if (fd_ >= 0) ::close(fd_);
}

void dbases::FileOpen(const QString& sPath, const QString& name) {
  const QString anzeige = name.isEmpty() ? sPath : name;
  // The cached block belongs to the file that was open before, so it is dropped first.
  verwirf_block();
  const QByteArray datei = QFile::encodeName(sPath);
  int fd = platform::openFile(datei.constData(), O_RDWR | O_CLOEXEC);
  int schreibfehler = 0;
  // A table on a read-only drive, or one this user may not write, can still be shown; a write
  // to it reports why it cannot be stored.
  if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    // The errno is kept so that each later write throws it instead of writing.
    schreibfehler = errno;
    fd = platform::openFile(datei.constData(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) platform::throwErrno(anzeige);

  try {
    unsigned char kopf[kKopf];
    if (lies_an(fd, 0, reinterpret_cast<char*>(kopf), kKopf, anzeige) < kKopf)
      beschaedigt(kZuKurz, anzeige, QStringLiteral("der Dateikopf ist unvollständig"));
    const int32_t anzahl = le32(kopf + 4);
    const int16_t kopflaenge = le16(kopf + 8);
    const int16_t satzlaenge = le16(kopf + 10);

    std::vector<FeldInfo> felder;
    // Each field's start is the running sum of the lengths before it, so the first field starts at
    // byte 1.
    int start = 1;  // byte 0 of a record is the deletion flag
    for (int64_t off = kKopf;; off += kDeskriptor) {
      unsigned char slot[kDeskriptor];
      qsizetype n = lies_an(fd, off, reinterpret_cast<char*>(slot), kDeskriptor, anzeige);
      if (n == 0)
        beschaedigt(kZuKurz, anzeige, QStringLiteral("die Feldliste hat kein Ende"));
      // The terminator is checked before the short-read test, so a file may end just after a
      // terminator byte. A read of zero bytes before any terminator means the list never ends.
      if (slot[0] < 32) break;
      if (n < kDeskriptor)
        beschaedigt(kZuKurz, anzeige, QStringLiteral("die Feldliste ist unvollständig"));
      if (felder.size() == kMaxFelder)
        beschaedigt(kWiderspruch, anzeige, QStringLiteral("mehr als 255 Felder"));

      FeldInfo f;
      // The name is bytes 0–10; trailing control bytes such as NUL padding are removed. The type
      // is byte 11, the length byte 16 and the decimals byte 17.
      QString roh = trimme_blanks(platform::fromCp1252(reinterpret_cast<char*>(slot), 11));
      while (!roh.isEmpty() && roh.back().unicode() < 32) roh.chop(1);
      if (roh.isEmpty())
        beschaedigt(kWiderspruch, anzeige,
                    QStringLiteral("Feld %1 hat keinen Namen").arg(felder.size() + 1));
      f.name = roh;
      f.typ = trimme_blanks(platform::fromCp1252(reinterpret_cast<char*>(slot) + 11, 1));
      f.laenge = slot[16];
      f.dezimalen = slot[17];
      f.start = start;
      start += f.laenge;
      felder.push_back(std::move(f));
    }

    const int n = int(felder.size());
    // The header is 32 bytes, plus 32 per field, plus one terminator byte: three fields give 129.
    const int erwarteter_kopf = kKopf * n + kKopf + 1;
    if (uint16_t(kopflaenge) != erwarteter_kopf)
      beschaedigt(kWiderspruch, anzeige,
                  QStringLiteral("Kopflänge %1 statt %2").arg(uint16_t(kopflaenge)).arg(erwarteter_kopf));
    // The record length must equal one flag byte plus the sum of the field lengths.
    if (satzlaenge <= 0 || satzlaenge != start)
      beschaedigt(kWiderspruch, anzeige,
                  QStringLiteral("Satzlänge %1 statt %2").arg(satzlaenge).arg(start));

    // Only a complete parse replaces the state, so a failed open leaves the object usable.
    dbases neu(tabellenobjekt_);
    // The temporary object only runs pruefe_anzahl with the new sizes, so a bad count throws
    // before any member of this object changes.
    neu.pfad_ = sPath;
    neu.name_ = anzeige;
    neu.satzlaenge_ = satzlaenge;
    neu.erster_satz_ = erwarteter_kopf;
    neu.anzahl_ = neu.pruefe_anzahl(anzahl, dateigroesse(fd, anzeige));

    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    schreibfehler_ = schreibfehler;
    pfad_ = sPath;
    name_ = anzeige;
    anzahl_ = neu.anzahl_;
    satzlaenge_ = satzlaenge;
    kopflaenge_ = kopflaenge;
    erster_satz_ = erwarteter_kopf;
    felder_ = std::move(felder);
    puffer_ = QByteArray(satzlaenge_, ' ');
  } catch (...) {
    ::close(fd);
    throw;
  }
}

bool dbases::ist_datei_am_pfad() const {
  struct stat offen {
  }, jetzt{};
  // Compares device and inode, so this is false when the path now names another file, when the
  // file is gone, or when nothing is open.
  return fd_ >= 0 && ::fstat(fd_, &offen) == 0 &&
         ::stat(QFile::encodeName(pfad_).constData(), &jetzt) == 0 &&
         offen.st_dev == jetzt.st_dev && offen.st_ino == jetzt.st_ino;
}

void dbases::FileClose() {
  // Table objects keep their descriptor until destruction; only other objects close here.
  if (tabellenobjekt_ || fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

QString dbases::FieldName(int i) const {
  if (i < 1 || i > int(felder_.size())) return QString();
  return felder_[size_t(i - 1)].name;
}

int dbases::FieldLength(int i) const {
  if (i < 1 || i > int(felder_.size())) return 0;
  return felder_[size_t(i - 1)].laenge;
}

void dbases::setze_buffer(const QByteArray& buffer) {
  // A buffer of another size would misplace every field, so it is refused with error 59.
  if (buffer.size() != puffer_.size()) throw platform::RuntimeError::about(59, pfad_);
  puffer_ = buffer;
}

int dbases::feldnummer(const Feld& feld) const {
  int k = 0;
  if (feld.istNummer) {
    k = feld.nummer;
  } else if (!als_feldnummer(feld.name, k)) {
    const QString gesucht = trimme_blanks(feld.name).toUpper();
    for (size_t i = 0; i < felder_.size(); ++i)
      if (felder_[i].name == gesucht) return int(i) + 1;
    return 0;
  }
  return (k >= 1 && k <= int(felder_.size())) ? k : 0;
}

QString dbases::GetData(const Feld& feld) const {
  const int k = feldnummer(feld);
  if (k == 0) return QString();
  const FeldInfo& f = felder_[size_t(k - 1)];
  return trimme_blanks(platform::fromCp1252(puffer_.constData() + f.start, f.laenge));
}

void dbases::WriteData(const Feld& feld, const QString& wert) {
  const int k = feldnummer(feld);
  if (k == 0) return;
  const FeldInfo& f = felder_[size_t(k - 1)];
  // The value is converted to cp1252, cut to the field's byte length and padded with spaces.
  QByteArray b = platform::toCp1252(wert).left(f.laenge);
  b.append(QByteArray(f.laenge - b.size(), ' '));
  std::memcpy(puffer_.data() + f.start, b.constData(), size_t(f.laenge));
}

void dbases::Go(int32_t nRec) {
  // Codes: -1 goes to the first record, -2 to the last, -3 to the previous, -4 to the next, and -5
  // appends a blank record. Any other number outside 1..count does nothing. On an empty table, -1
  // sets record 0 and blanks the buffer.
  if (nRec >= 1 && nRec <= anzahl_) {
    aktuell_ = nRec;
    ReadRecord();
  } else if (nRec == -1) {
    aktuell_ = anzahl_ > 0 ? 1 : 0;
    ReadRecord();
  } else if (nRec == -2) {
    aktuell_ = anzahl_;
    ReadRecord();
  } else if (nRec == -3) {
    SkipRecords(-1);
  } else if (nRec == -4) {
    SkipRecords(1);
  } else if (nRec == -5) {
    anhaengen();
  }
}

void dbases::kein_satz() {
  aktuell_ = 0;
  puffer_.fill(' ');
}

int32_t dbases::SkipRecords(int32_t delta) {
  const int64_t ziel = int64_t(aktuell_) + delta;
  // A move that would leave 1..count is not made, but the current record is still reread. At
  // record 5 of 5, +1 gives a target of 6, so the position stays and the call returns 0.
  const bool erlaubt = delta >= 0 ? ziel <= anzahl_ : ziel > 0;
  if (erlaubt) aktuell_ = int32_t(ziel);
  ReadRecord();
  return erlaubt ? delta : 0;
}

int64_t dbases::satzposition(int32_t nummer) const {
  // With the first record at 129 and a record length of 50, record 3 starts at 229.
  return erster_satz_ + int64_t(nummer - 1) * satzlaenge_;
}

void dbases::ReadRecord() {
  if (aktuell_ < 1 || aktuell_ > anzahl_ || fd_ < 0) {
    puffer_.fill(' ');
    return;
  }
  if (stapel_ > 0) return lies_aus_block();
  const qsizetype n = lies_an(fd_, satzposition(aktuell_), puffer_.data(), puffer_.size(), name_);
  if (n < puffer_.size()) {
    // The file was cut short behind our back: no stale or half record in the buffer.
    puffer_.fill(' ');
    throw platform::RuntimeError::about(62, name_);
  }
}

void dbases::lies_aus_block() {
  if (aktuell_ < block_von_ || aktuell_ >= block_von_ + block_anzahl_) {
    verwirf_block();
    // A block holds up to 64 KiB of records and at least one, from the current record to the end.
    // With 100-byte records that is 655 records, but at record 1000 of 1200 it is 201. A short
    // read keeps only the whole records it got.
    const int64_t anzahl = std::min<int64_t>(std::max(1, 65536 / satzlaenge_),
                                             int64_t(anzahl_) - aktuell_ + 1);
    block_.resize(qsizetype(anzahl) * satzlaenge_);
    const qsizetype n = lies_an(fd_, satzposition(aktuell_), block_.data(), block_.size(), name_);
    block_von_ = aktuell_;
    block_anzahl_ = int32_t(n / satzlaenge_);
    if (block_anzahl_ < 1) {
      // The file was cut short behind our back, as in ReadRecord.
      verwirf_block();
      puffer_.fill(' ');
      throw platform::RuntimeError::about(62, name_);
    }
  }
  std::memcpy(puffer_.data(), block_.constData() + qsizetype(aktuell_ - block_von_) * satzlaenge_,
              size_t(satzlaenge_));
}

void dbases::schreibe_satz(int32_t nummer) {
  // Dropping the block makes later block reads see the written bytes.
  verwirf_block();
  if (fd_ < 0) throw platform::RuntimeError(52);
  if (schreibfehler_) throw platform::RuntimeError::fromErrno(schreibfehler_, pfad_);
  schreibe_an(fd_, satzposition(nummer), puffer_.constData(), puffer_.size(), pfad_);
}

void dbases::UpDate() {
  if (aktuell_ < 1 || aktuell_ > anzahl_) throw platform::RuntimeError::about(63, pfad_);
  schreibe_satz(aktuell_);
}

void dbases::UpdateNoRecords(int32_t n) {
  if (fd_ < 0) throw platform::RuntimeError(52);
  if (schreibfehler_) throw platform::RuntimeError::fromErrno(schreibfehler_, pfad_);
  const uint32_t u = uint32_t(n);
  const char b[4] = {char(u & 0xff), char(u >> 8 & 0xff), char(u >> 16 & 0xff),
                     char(u >> 24 & 0xff)};
  // The count goes to header byte 4 in little-endian order.
  schreibe_an(fd_, 4, b, 4, pfad_);
}

int32_t dbases::pruefe_anzahl(int32_t anzahl, int64_t groesse) const {
  // The count may not exceed the whole records after the header, but bytes beyond it are allowed.
  // With a size of 1000, a first record at 129 and a length of 50, up to 17 records are allowed.
  const int64_t vorhanden = groesse > erster_satz_ ? (groesse - erster_satz_) / satzlaenge_ : 0;
  if (anzahl < 0 || anzahl > vorhanden)
    beschaedigt(kZuKurz, name_,
                QStringLiteral("Satzanzahl %1, aber %2 Sätze in der Datei").arg(anzahl).arg(vorhanden));
  return anzahl;
}

int32_t dbases::lies_satzanzahl() {
  // The count is reread from disk because another copy may have appended. With no file open, the
  // cached count is used.
  if (fd_ < 0) return anzahl_;
  unsigned char b[4];
  if (lies_an(fd_, 4, reinterpret_cast<char*>(b), 4, name_) < 4)
    beschaedigt(kZuKurz, name_, QStringLiteral("der Dateikopf ist unvollständig"));
  anzahl_ = pruefe_anzahl(le32(b), dateigroesse(fd_, name_));
  return anzahl_;
}

void dbases::haenge_an(const QByteArray& satz) {
  if (satz.size() != puffer_.size()) throw platform::RuntimeError::about(59, pfad_);
  anhaengen(&satz);
}

dbases::Ende dbases::merke_ende() {
  if (fd_ < 0) throw platform::RuntimeError(52);
  Ende ende;
  // Saves the count, the file size and up to one record length of bytes lying just past the
  // counted records, which an append would overwrite.
  ende.anzahl = lies_satzanzahl();
  ende.groesse = dateigroesse(fd_, pfad_);
  const int64_t position = satzposition(ende.anzahl + 1);
  if (ende.groesse > position) {
    ende.rest.resize(qsizetype(std::min<int64_t>(ende.groesse - position, satzlaenge_)));
    ende.rest.resize(lies_an(fd_, position, ende.rest.data(), ende.rest.size(), pfad_));
  }
  return ende;
}

void dbases::stelle_ende_her(const Ende& ende) {
  verwirf_block();
  if (fd_ < 0) throw platform::RuntimeError(52);
  // The count first: stopped midway, the file holds records beyond its count, which nobody
  // reads, and never a count beyond its records.
  UpdateNoRecords(ende.anzahl);
  anzahl_ = ende.anzahl;
  // The file is cut back only if it grew; the saved bytes past the count are then written back.
  if (dateigroesse(fd_, pfad_) > ende.groesse && ::ftruncate(fd_, off_t(ende.groesse)) != 0)
    platform::throwErrno(pfad_);
  if (!ende.rest.isEmpty())
    schreibe_an(fd_, satzposition(ende.anzahl + 1), ende.rest.constData(), ende.rest.size(),
                pfad_);
}

void dbases::setze_ende_zurueck(const Ende& ende) {
  // Errors while restoring are swallowed so the append's own error reaches the caller, and the
  // count in memory is reset either way.
  try {
    stelle_ende_her(ende);
  } catch (...) {
  }
  anzahl_ = ende.anzahl;
}

void dbases::anhaengen(const QByteArray* inhalt) {
  if (fd_ < 0) throw platform::RuntimeError(52);
  // Another copy may have appended since the count was read; never write over its record.
  // What the new record overwrites is kept, so that a refused write (a full disk) can be
  // undone: half a record would be listed as a record by other programs.
  const Ende ende = merke_ende();
  const int32_t n = ende.anzahl;
  // The next record number would overflow int32, so error 6 is thrown instead.
  if (n == std::numeric_limits<int32_t>::max()) throw platform::RuntimeError(6);
  const QByteArray alter_puffer = puffer_;
  const int32_t alter_satz = aktuell_;
  if (inhalt)
    puffer_ = *inhalt;
  else
    puffer_.fill(' ');
  aktuell_ = n + 1;
  try {
    // The record is written before the count, so a failure between the two leaves a record beyond
    // the count that readers skip.
    schreibe_satz(aktuell_);
    anzahl_ = aktuell_;
    UpdateNoRecords(anzahl_);
  } catch (...) {
    // Back to the old length and bytes first; the error is reported afterwards.
    setze_ende_zurueck(ende);
    aktuell_ = alter_satz;
    puffer_ = alter_puffer;
    throw;
  }
}
