#pragma once
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>

namespace platform {
class Printer;
}

// The print renderer: the findings sheet and the notes printout of the examination the main
// window shows, read from its controls at print time and sent to the current printer. Loaded
// by the print dialog, never shown.
class frmprintfenster {
 public:
  // The loaded renderer, loading it first when needed.
  static frmprintfenster& instanz();
  // The loaded renderer, or nullptr while it is unloaded.
  static frmprintfenster* geladen();
  // Unloads it; the next use loads a fresh one.
  static void entladen();

  // One A4 findings sheet: title, examination date, patient line, the findings sticker with a
  // cross in the box of every ticked item, and the verdict. Leaves the main window on its
  // tab "Kurzbefund". Each failing step is reported and the sheet goes on.
  void Drucke();
  // The notes: a bold heading naming the patient, then the notes box's text line by line,
  // paragraphs longer than 70 characters broken; lines that do not fit on the page go on
  // further pages, which only a line with text begins. Nothing is printed when the notes are
  // blank.
  // The notes box is not changed. Unloads the renderer, also when a runtime error ends the
  // printout; the error goes on to the caller.
  void drucke_notizen();

  // The sticker as last composed by Drucke (null before the first sheet).
  const QImage& aufkleber() const { return aufkleber_; }

 private:
  frmprintfenster() = default;
  void drucke_text(const QString& text, int16_t groesse, int16_t ausrichtung, float faktor);

  // Set at the start of every sheet, in centimetres.
  float papierbreite = 0;
  float papierhoehe = 0;
  float linker_rand = 0;
  float oberer_rand = 0;
  float textbreite = 0;
  QImage aufkleber_;
  platform::Printer* drucker_ = nullptr;  // while Drucke runs
};

// The sticker's pixels are drawn at this multiple of its nominal 482 x 321 size, so that the
// printed 10 cm stay sharp; all pixel positions scale with it.
constexpr int aufkleber_faktor = 4;
// The findings sticker: frame, heading, logo, rule, the six item rows with their empty boxes.
QImage aufkleber_bild();
// The cross: a black X on white, 13 x 15 nominal pixels.
QImage kreuz_bild();
// Stamps the cross into the sticker with its top-left at nominal pixel (x, y): the pixels
// are multiplied, so white leaves the sticker as it is and black makes it black.
void stemple_kreuz(QImage& aufkleber, const QImage& kreuz, int x, int y);
// Nominal top-left of item k's cross, 0 <= k < 6.
QPoint kreuz_position(int k);

// The breaking rule of the notes printout, applied until no line is broken any more: a
// paragraph longer than 70 characters is broken after the first word at which it, with one
// blank after every word, exceeds 55 characters. When that would leave a first line longer
// than 70 characters, the break goes before that word instead, or, for the first word,
// after the 70th character. Takes time in proportion to the text. The numbers (from 0) of the
// lines cut after the 70th character go to geschnitten when it is given.
QString brich_notizen_um(QString s, QList<int>* geschnitten = nullptr);
