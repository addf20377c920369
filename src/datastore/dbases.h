#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// A field named by name ("Datnummer") or by 1-based number. A name that reads as a number
// ("3") selects that field number.
struct Feld {
  Feld(const QString& n) : name(n) {}
  Feld(const char* n) : name(QString::fromUtf8(n)) {}
  Feld(int n) : nummer(n), istNummer(true) {}
  QString name;
  int nummer = 0;
  bool istNummer = false;
};

// One open dBASE III table file: header and field descriptors, one record in a byte buffer,
// field access by name or number, moves, appends and write-back.
//
// The facade's table objects keep their file open until they are destroyed (FileClose does
// nothing for them); a plain object closes it in FileClose. Errors are
// platform::RuntimeError (53 file not found, 70 permission denied, ...); the class reports
// nothing itself.
class dbases {
 public:
  explicit dbases(bool tabellenobjekt = false);
  ~dbases();
  dbases(const dbases&) = delete;
  dbases& operator=(const dbases&) = delete;

  // Opens the file for reading and writing, shared and without any lock, and reads the
  // header. A missing file raises 53 (76 for a missing folder) and nothing is created; a
  // damaged header is refused. A failed open leaves the object as it was. Errors of opening
  // and reading name the file name (sPath when empty): a private copy of a file is named as
  // the file the user knows.
  void FileOpen(const QString& sPath, const QString& name = QString());
  void FileClose();
  bool istOffen() const { return fd_ >= 0; }
  // The path the open file was opened under.
  const QString& pfad() const { return pfad_; }
  // Whether the open file is still the file at its path (same device and inode): false once
  // it was deleted, renamed or replaced behind our back.
  bool ist_datei_am_pfad() const;

  int32_t NoRecords() const { return anzahl_; }
  int16_t Recordlength() const { return satzlaenge_; }
  int16_t NoFields() const { return static_cast<int16_t>(felder_.size()); }
  // The stored name of field i (1-based); empty outside 1..NoFields.
  QString FieldName(int i) const;
  // The width of field i; 0 outside 1..NoFields.
  int FieldLength(int i) const;

  QByteArray RecBuf() const { return puffer_; }
  QByteArray lies_buffer() const { return puffer_; }
  // Replaces the record buffer; a buffer of another length than the record is refused
  // (error 59) because it would spill into the next record on the next write.
  void setze_buffer(const QByteArray& buffer);

  // The field text without leading and trailing blanks; a null QString (the empty value)
  // when the table has no such field.
  QString GetData(const Feld& feld) const;
  // Puts the text, cut or padded with blanks to the field width, into the buffer.
  void WriteData(const Feld& feld, const QString& wert);

  // 1..NoRecords: that record; -1 first; -2 last; -3 previous; -4 next; -5 append a blank
  // record. Other codes do nothing. On an empty table -1 and -2 leave record 0 current with
  // a blank buffer.
  void Go(int32_t nRec);

  // Appends a record with this content (a record's length; else error 59) in one write, then
  // raises the header's count; the new record is current. A copy killed in between leaves
  // either no record or a whole one.
  void haenge_an(const QByteArray& satz);

  // The table's end as it is now (count, length, the bytes an append would overwrite), so
  // that appends a full disk refused can be taken back, alone or as part of a record set.
  struct Ende {
    int32_t anzahl = 0;
    int64_t groesse = 0;
    QByteArray rest;
  };
  Ende merke_ende();
  // Back to that end: header count, length and bytes; raises nothing.
  void setze_ende_zurueck(const Ende& ende);
  // The same, raising the first error; the count is written first, so a stop midway leaves
  // no count beyond the records.
  void stelle_ende_her(const Ende& ende);

  // No current record: record 0 with a blank buffer, which UpDate refuses. For a record set
  // that this table lacks and this copy may not add.
  void kein_satz();
  // The number of a field (1-based), 0 when the table has none.
  int feldnummer(const Feld& feld) const;

  int32_t hole_nummer() const { return aktuell_; }
  int32_t RecordNumber() const { return aktuell_; }
  // Writes the buffer to the current record; outside 1..NoRecords raises 63.
  void UpDate();
  // Writes n into the record count of the header.
  void UpdateNoRecords(int32_t n);
  // Re-reads the record count from the header: another copy may have appended.
  int32_t lies_satzanzahl();

  // A walk over many records: while one lives, moves read the records in blocks rather than
  // one at a time. A block shows the file as it was read; a write through this object drops
  // it, and nothing is kept once the walk ends.
  class Stapellesen {
   public:
    explicit Stapellesen(dbases& tabelle) : t_(tabelle) { ++t_.stapel_; }
    ~Stapellesen() {
      if (--t_.stapel_ == 0) t_.verwirf_block();
    }
    Stapellesen(const Stapellesen&) = delete;
    Stapellesen& operator=(const Stapellesen&) = delete;

   private:
    dbases& t_;
  };

  // On or past the last record (true on an empty table).
  bool eof() const { return aktuell_ >= anzahl_; }
  bool bof() const { return aktuell_ == 1; }

 private:
  struct FeldInfo {
    QString name;
    QString typ;
    int laenge = 0;
    int start = 0;  // 0-based position in the record buffer
    int dezimalen = 0;
  };

  void ReadRecord();
  void lies_aus_block();
  void verwirf_block() {
    block_.clear();
    block_anzahl_ = 0;
  }
  int32_t SkipRecords(int32_t delta);
  void anhaengen(const QByteArray* inhalt = nullptr);
  void schreibe_satz(int32_t nummer);
  int64_t satzposition(int32_t nummer) const;
  int32_t pruefe_anzahl(int32_t anzahl, int64_t dateigroesse) const;

  bool tabellenobjekt_;
  int fd_ = -1;
  int schreibfehler_ = 0;  // why the file was opened for reading only; 0: read-write
  QString pfad_;
  QString name_;  // the file as errors of reading name it
  int32_t anzahl_ = 0;
  int16_t satzlaenge_ = 0;
  int16_t kopflaenge_ = 0;
  int64_t erster_satz_ = 0;  // 0-based file offset of record 1
  std::vector<FeldInfo> felder_;
  QByteArray puffer_;
  int32_t aktuell_ = 0;
  int stapel_ = 0;  // living Stapellesen
  QByteArray block_;
  int32_t block_von_ = 0, block_anzahl_ = 0;
};
