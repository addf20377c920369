/*
 * Builds the main window: a menu bar, a status line with a running clock, a side bar of four page
 * buttons and a tab widget of four pages, all placed at fixed positions. The constructor applies
 * one style sheet before any child exists, then calls the baue_ methods in turn; each creates
 * widgets through the neu helper, which parents, names and places them, and keeps them in frmHaupt
 * members. Object names and dynamic properties such as rolle, befund, seitenknopf, panel and
 * rahmen are what the style sheet selects on, so renaming one changes the look. Apart from the
 * status-line timer, no signals are connected here.
 */
#include "mainwindow/form/frmHaupt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/menu_keys.h"
#include "platform/richtextbox.h"
#include "platform/video.h"

// Four process-wide flags; this file never sets them and only clears all four together in
// setze_schalter_zurueck.
bool wird_gefuellt = false;
bool patientenbox_wird_gefuellt = false;
bool patientenbox_text_gesetzt = false;
bool autoergaenzung_aktiv = false;

// Puts every flag back to false at once, so a caller cannot leave one of them set by clearing the
// others.
void setze_schalter_zurueck() {
  wird_gefuellt = false;
  patientenbox_wird_gefuellt = false;
  patientenbox_text_gesetzt = false;
  autoergaenzung_aktiv = false;
}

// Global pointer to the main window; zerstoere_hauptform deletes it and sets it back to null.
frmHaupt* fhauptform = nullptr;

// The pictures live in a static library: their resource must be registered by hand.
static void lade_bilder() { Q_INIT_RESOURCE(bilder); }

// Nulling after delete makes a second call delete a null pointer, which does nothing, instead of
// deleting the window twice.
void zerstoere_hauptform() {
  delete fhauptform;
  fhauptform = nullptr;
}

// Shown as the text of the hyp1 label on the guide page.
const QString herstellerseite = QStringLiteral("https://www.morvask.example/trelvano");

namespace {

// Returns one string per number from von to bis inclusive, each padded to two digits with a
// leading zero and put into format's %1. zahlen(1, 12, "%1") gives "01" to "12"; with " %1", 1904
// gives " 1904", since four digits already exceed the width. If von is greater than bis, the list
// is empty.
QStringList zahlen(int von, int bis, const QString& format) {
  QStringList l;
  for (int i = von; i <= bis; ++i) l << format.arg(i, 2, 10, QChar('0'));
  return l;
}

}  // namespace

// Lists that stopped at a fixed year would make today's patients and examinations
// impossible to pick, so they run to the clock's year.
QStringList geburtsjahre() {
  // Runs from 1904 to the clock's current year, each entry with a leading blank.
  return zahlen(1904, platform::clock().now().date().year(), QStringLiteral(" %1"));
}
QStringList untersuchungsjahre() {
  // Runs from 2004 to the clock's year; a clock set before 2004 gives an empty list.
  return zahlen(2004, platform::clock().now().date().year(), QStringLiteral(" %1"));
}
// Zero-padded "01" to "12"; tage gives "01" to "31" for every month, so impossible dates can still
// be picked.
QStringList monate() { return zahlen(1, 12, QStringLiteral("%1")); }
QStringList tage() { return zahlen(1, 31, QStringLiteral("%1")); }

// Eight help topics in a fixed order; callers that map an index to a topic depend on this order.
QStringList hilfethemen() {
  return {QStringLiteral("Mundöffnung asymmetrisch ?"),
          QStringLiteral("Mundöffnung eingeschränkt ?"),
          QStringLiteral("Gelenkgeräusche ?"),
          QStringLiteral("Asynchr. Okklusionsgeräusche ?"),
          QStringLiteral("Palpation M. masseter"),
          QStringLiteral("Palpation M. temporalis"),
          QStringLiteral("Palpation M. digastricus"),
          QStringLiteral("Exzentrik traumatisch ?")};
}

// ---------------------------------------------------------------------------------------
// Status line

StatusLinie::StatusLinie(QWidget* parent) : QWidget(parent), uhr_(new QTimer(this)) {
  // The name and the panel property let the style sheet's QStatusBar and QLabel[panel="true"]
  // rules reach this widget and its three labels.
  setObjectName(QStringLiteral("sta_linie"));
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QStringLiteral("sta_linie_panel%1").arg(i + 1));
    panels_[i]->setProperty("panel", true);
  }
  // aktualisiere, called next, sets the real geometry of all three panels from the widget's
  // current size.
  panels_[0]->setGeometry(0, 0, 0, 0);
  texte_[0] = QStringLiteral("Status");
  aktualisiere();
  // Every second the timer refreshes the date and time and recomputes the panel positions from the
  // current width and height.
  connect(uhr_, &QTimer::timeout, this, &StatusLinie::aktualisiere);
  uhr_->start(1000);
}

// Panels are numbered 1 to 3; any other number gives an empty string instead of reading outside
// texte_.
QString StatusLinie::panelText(int panel) const {
  if (panel < 1 || panel > 3) return QString();
  return texte_[panel - 1];
}

// Out-of-range panel numbers are ignored. Text stored for panel 3 can be read back by panelText
// but is not displayed, because aktualisiere always writes the time there.
void StatusLinie::setPanelText(int panel, const QString& text) {
  if (panel < 1 || panel > 3) return;
  texte_[panel - 1] = text;
  aktualisiere();
}

void StatusLinie::aktualisiere() {
  const QDateTime jetzt = platform::clock().now();
  panels_[0]->setText(texte_[0]);
  // Panels 2 and 3 show the clock; a text given to panel 2 (the notes flag) stands before it.
  QString datum = jetzt.date().toString(QStringLiteral("dd.MM.yyyy"));
  const QString flagge = texte_[1].trimmed();
  // A blank or whitespace-only flag shows the date alone; otherwise the flag comes first, followed
  // by two spaces and the date.
  panels_[1]->setText(flagge.isEmpty() ? datum : flagge + QStringLiteral("  ") + datum);
  panels_[2]->setText(jetzt.time().toString(QStringLiteral("HH:mm")));
  // Panels are laid out from the right edge. With w = 800 the time takes x 728 to 800, the date
  // 148 pixels from x 578, and the status text 576 pixels from x 0, leaving a 2-pixel gap before
  // each panel.
  const int h = height(), w = width();
  panels_[2]->setGeometry(w - 72, 0, 72, h);
  panels_[1]->setGeometry(w - 72 - 150, 0, 148, h);
  panels_[0]->setGeometry(0, 0, w - 72 - 150 - 2, h);
}

// ---------------------------------------------------------------------------------------
// Main window

namespace {

// Creating the widget with a parent hands its lifetime to Qt's parent-child ownership. The object
// name set here is what the style sheet's #name rules and name-based lookups match.
template <class W>
W* neu(QWidget* eltern, const QString& name, int x, int y, int b, int h) {
  W* w = new W(eltern);
  w->setObjectName(name);
  w->setGeometry(x, y, b, h);
  return w;
}

QLabel* beschriftung(QWidget* eltern, const QString& name, const QString& text, int x, int y,
                     int b, int h = 26) {
  // Height defaults to 26 pixels, so single-line labels line up with 28-pixel fields without each
  // call site passing a height.
  auto* l = neu<QLabel>(eltern, name, x, y, b, h);
  l->setText(text);
  return l;
}

QLabel* bild(QWidget* eltern, const QString& name, const QString& datei, int x, int y, int b,
             int h) {
  auto* l = neu<QLabel>(eltern, name, x, y, b, h);
  // An empty file name leaves the label without a pixmap; the Kurzbefund hot spots are created
  // this way as bare areas that carry only a tooltip and a cursor.
  if (!datei.isEmpty()) l->setPixmap(QPixmap(QStringLiteral(":/bilder/") + datei));
  // A translucent background lets the page behind show through transparent parts of the picture.
  l->setAttribute(Qt::WA_TranslucentBackground);
  return l;
}

QPushButton* knopf(QWidget* eltern, const QString& name, const QString& text, int x, int y,
                   int b, int h = 30) {
  auto* k = neu<QPushButton>(eltern, name, x, y, b, h);
  k->setText(text);
  return k;
}

QComboBox* combo(QWidget* eltern, const QString& name, const QString& text, int x, int y, int b,
                 int h = 28) {
  auto* c = neu<QComboBox>(eltern, name, x, y, b, h);
  // Editable, so the given text can be shown and typed even when it matches no list entry.
  c->setEditable(true);
  c->setMaxVisibleItems(12);
  platform::prepareCombo(c);
  // The starting text is set after platform::prepareCombo, so whatever that call does cannot
  // overwrite it.
  c->setEditText(text);
  return c;
}

// Rows as tall as the ink of every character a table field can hold. In some fonts the dots
// of a capital umlaut stand above the font's ascent, and a row of ascent plus descent cuts
// them off: "Özdemir" would read as "Ozdemir". The text stays centred in the taller row.
class GanzeZeilen : public QItemDelegate {
 public:
  using QItemDelegate::QItemDelegate;

  // The item's own font (FontRole) is used when it has one, otherwise the view's font. The
  // overhang is added twice, once for above and once for below, which keeps the text centred: an
  // overhang of 2 makes each row 4 pixels taller.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize groesse = QItemDelegate::sizeHint(option, index);
    const QVariant schrift = index.data(Qt::FontRole);
    const QFont font = schrift.isValid() ? qvariant_cast<QFont>(schrift) : option.font;
    groesse.setHeight(groesse.height() + 2 * ueberstand(font));
    return groesse;
  }

 private:
  // How far the ink reaches beyond the font's ascent or descent, whichever is more.
  int ueberstand(const QFont& font) const {
    // Measuring is repeated only when the font differs from the last one measured; each sizeHint
    // call would otherwise lay out a couple of hundred characters again.
    if (!gemessen_ || font != font_) {
      // Built once per process: every byte from 0x20 to 0xff mapped through the platform's
      // code-page table, keeping only the printable characters, which is everything a field stored
      // in that code page can show.
      static const QString zeichen = [] {
        QString z;
        for (int b = 0x20; b <= 0xff; ++b) {
          const QChar c(platform::cp1252Char(static_cast<unsigned char>(b)));
          if (c.isPrint()) z += c;
        }
        return z;
      }();
      const QFontMetrics fm(font);
      const QRect tinte = fm.tightBoundingRect(zeichen);
      // tightBoundingRect has negative y above the baseline, so -top - ascent is the ink above the
      // ascent and bottom + 1 - descent the ink below the descent. With ascent 12 and top -14 the
      // first is 2. Clamping at 0 means a font whose ink stays inside never makes rows shorter.
      ueberstand_ = std::max({0, -tinte.top() - fm.ascent(), tinte.bottom() + 1 - fm.descent()});
      font_ = font;
      gemessen_ = true;
    }
    return ueberstand_;
  }

  // The cache members are mutable because sizeHint, and with it ueberstand, is const.
  mutable bool gemessen_ = false;
  mutable QFont font_;
  mutable int ueberstand_ = 0;
};

QLineEdit* textfeld(QWidget* eltern, const QString& name, int x, int y, int b) {
  return neu<QLineEdit>(eltern, name, x, y, b, 28);
}

// One style sheet for the whole window, matching object names and dynamic properties. A rule keyed
// on a property that changes after the widget is shown takes effect only after the widget is
// re-polished, as setze_rahmen does.
const char* const kStil = R"(
frmHaupt, QWidget#flaeche { background: #eef2f7; }
QTabWidget::pane { border: 1px solid #c9d4e0; border-radius: 6px; background: #ffffff;
  top: -1px; }
QTabBar::tab { background: #e1e8f0; color: #3a4a5c; border: 1px solid #c9d4e0;
  border-bottom: none; border-top-left-radius: 6px; border-top-right-radius: 6px;
  padding: 6px 18px; margin-right: 2px; min-width: 90px; }
QTabBar::tab:selected { background: #ffffff; color: #1e3a5f; font-weight: bold; }
QTabBar::tab:hover:!selected { background: #edf2f8; }
QWidget#seite { background: #ffffff; }
QLabel { color: #1f2d3d; }
QLabel[rolle="feld"] { color: #4a5a6c; }
QLabel[rolle="titel"] { color: #1e3a5f; font-size: 11pt; font-weight: bold; }
QLabel[rolle="hinweis"] { color: #5b6b7d; }
QLabel#lbl_auswertung { color: #1e3a5f; font-size: 12pt; font-weight: bold; }
QLabel#lblhinweis { background: #e8f1fb; border: 1px solid #b9d2ec; border-radius: 6px;
  color: #1e4f80; padding: 6px; }
QLabel#hyp1 { color: #2c6fad; text-decoration: underline; }
QFrame#karte { background: #f7f9fc; border: 1px solid #c9d4e0; border-radius: 8px; }
QFrame#lintrenner { background: #d5dde7; border: none; }
QLineEdit, QComboBox, QTextEdit, QListWidget { background: #ffffff; border: 1px solid #b8c4d0;
  border-radius: 4px; padding: 2px 6px; selection-background-color: #2c6fad; }
QListWidget { padding: 0px; }
QListWidget#lstzeitpunkt::item { padding: 4px 6px; }
QLineEdit:focus, QComboBox:focus, QTextEdit:focus { border: 1px solid #2c6fad; }
QLineEdit:disabled, QComboBox:disabled, QListWidget:disabled { background: #f2f4f7;
  color: #6b7785; }
QComboBox::drop-down { border: none; width: 20px; }
QComboBox::down-arrow { image: url(:/bilder/pfeil_unten.png); width: 12px; height: 8px; }
QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff,
  stop:1 #e9eef4); border: 1px solid #aebccb; border-radius: 5px; padding: 4px 12px;
  color: #1f2d3d; }
QPushButton:hover { border-color: #2c6fad; }
QPushButton:pressed { background: #dde6f0; }
QPushButton:focus { border: 1px solid #2c6fad; }
QPushButton#cmd_auswertung { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
  stop:0 #3a82c4, stop:1 #2c6fad); color: #ffffff; border: 1px solid #245d93;
  font-weight: bold; }
QPushButton#cmd_auswertung:hover { background: #3a82c4; }
QPushButton#cmd_auswertung:pressed { background: #245d93; }
QCheckBox[befund="true"] { background: transparent; }
QCheckBox[befund="true"]::indicator { width: 36px; height: 36px; }
QCheckBox[befund="true"]::indicator:unchecked { image: url(:/bilder/kaestchen_aus.png); }
QCheckBox[befund="true"]::indicator:unchecked:hover {
  image: url(:/bilder/kaestchen_aus_ueber.png); }
QCheckBox[befund="true"]::indicator:checked { image: url(:/bilder/kaestchen_an.png); }
QWidget#pic_vm1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #24466f,
  stop:1 #1a3253); }
QFrame#fra_vm1 { background: transparent; border: none; }
QLabel[seitenknopf="true"] { border: 1px solid transparent; border-radius: 8px; padding: 0px; }
QLabel[seitenknopf="true"][rahmen="true"] { border: 1px solid #ffffff; }
QLabel[seitenbeschriftung="true"] { color: #e4ecf5; font-size: 8pt; }
QStatusBar { background: #e1e8f0; border-top: 1px solid #c9d4e0; }
QStatusBar::item { border: none; }
QLabel[panel="true"] { color: #3a4a5c; padding: 0px 8px; border-left: 1px solid #c9d4e0; }
QMenuBar { background: #f7f9fc; border-bottom: 1px solid #d5dde7; }
QMenuBar::item { padding: 4px 10px; background: transparent; }
QMenuBar::item:selected { background: #dde6f0; border-radius: 4px; }
QMenu { background: #ffffff; border: 1px solid #c9d4e0; }
QMenu::item { padding: 5px 24px 5px 24px; }
QMenu::item:selected { background: #2c6fad; color: #ffffff; }
QMenu::item:disabled { color: #9aa6b2; }
QMenu::separator { height: 1px; background: #d5dde7; margin: 4px 8px; }
QToolTip { background: #ffffe8; color: #1f2d3d; border: 1px solid #c9c29a; }
)";

}  // namespace

frmHaupt::frmHaupt(QWidget* parent) : QMainWindow(parent) {
  lade_bilder();
  setObjectName(QStringLiteral("frmHaupt"));
  setWindowTitle(QStringLiteral("Morvask Trelvano "));
  // The font is set on the window, so every child created later inherits it unless the style sheet
  // sets its own size or weight.
  QFont schrift(QStringLiteral("Verdana"));
  schrift.setStyleHint(QFont::SansSerif);
  schrift.setPointSizeF(9);
  setFont(schrift);
  // Set before any child exists, so every widget is styled as it is created.
  setStyleSheet(QString::fromUtf8(kStil));

  baue_menues();

  // Client area 15240 x 9750 twips; the status line takes its bottom strip.
  sta_linie = new StatusLinie;
  // A stretch of 1 lets the status line take the whole width of the status bar; its fixed 24-pixel
  // height is subtracted from the client height below.
  statusBar()->addWidget(sta_linie, 1);
  statusBar()->setSizeGripEnabled(false);
  statusBar()->setFixedHeight(24);
  auto* flaeche = new QWidget;
  flaeche->setObjectName(QStringLiteral("flaeche"));
  setCentralWidget(flaeche);
  // twips() results are mixed here with the 24-pixel status bar, so they are pixel counts; the
  // side bar and the tab widget both use this height.
  const int hoehe = twips(9750) - 24;

  baue_seitenleiste(flaeche);

  mstmenu = neu<QTabWidget>(flaeche, QStringLiteral("mstmenu"), twips(1680), 0, twips(13560),
                            hoehe);
  mstmenu->setDocumentMode(false);
  const QStringList reiter = {QStringLiteral(" Patientendaten"), QStringLiteral("Kurzbefund"),
                              QStringLiteral("Notizen"), QStringLiteral(" Anleitung ")};
  // Each page is named "seite" so that the QWidget#seite rule paints it white.
  std::array<QWidget*, 4> seiten{};
  for (int i = 0; i < 4; ++i) {
    seiten[i] = new QWidget;
    seiten[i]->setObjectName(QStringLiteral("seite"));
    mstmenu->addTab(seiten[i], reiter[i]);
  }
  baue_patientendaten(seiten[0]);
  baue_kurzbefund(seiten[1]);
  baue_notizen(seiten[2]);
  baue_anleitung(seiten[3]);
  mstmenu->setCurrentIndex(0);

  baue_verborgene_knoepfe(flaeche);
  fokus = new platform::FocusTracker(this);

  // The menu bar's height is added because the 9750-twip client area does not include the menu.
  resize(twips(15240), twips(9750) + menuBar()->sizeHint().height());
}

frmHaupt::~frmHaupt() = default;

// The style sheet draws a white border for QLabel[seitenknopf="true"][rahmen="true"]. Qt does not
// re-evaluate selectors when a dynamic property changes, so unpolish and polish are needed to
// redraw the label with or without the border.
void frmHaupt::setze_rahmen(QLabel* bild, bool rahmen) {
  bild->setProperty("rahmen", rahmen);
  bild->style()->unpolish(bild);
  bild->style()->polish(bild);
}

// A label whose rahmen was never set has an invalid property, which toBool reads as false.
bool frmHaupt::hat_rahmen(const QLabel* bild) { return bild->property("rahmen").toBool(); }

void frmHaupt::baue_menues() {
  QMenuBar* leiste = menuBar();
  // Each action gets an object name so it can be found by name like the widgets.
  auto eintrag = [](QMenu* m, const QString& name, const QString& text) {
    QAction* a = m->addAction(text);
    a->setObjectName(name);
    return a;
  };
  mnuFile = leiste->addMenu(QStringLiteral("&Datei"));
  mnuFile->setObjectName(QStringLiteral("mnuFile"));
  mnudrucken = eintrag(mnuFile, QStringLiteral("mnudrucken"), QStringLiteral("&Drucken"));
  mnu_Daten_loeschen =
      eintrag(mnuFile, QStringLiteral("mnu_Daten_loeschen"), QStringLiteral("Daten &Löschen"));
  mnuspeichern = eintrag(mnuFile, QStringLiteral("mnuspeichern"), QStringLiteral("&Speichern"));
  mnuFileBar0 = mnuFile->addSeparator();
  mnuFileBar0->setObjectName(QStringLiteral("mnuFileBar0"));
  mnuFileExit = eintrag(mnuFile, QStringLiteral("mnuFileExit"), QStringLiteral("&Beenden"));

  Extras = leiste->addMenu(QStringLiteral("&Extras"));
  Extras->setObjectName(QStringLiteral("Extras"));
  mnuvorelin = eintrag(Extras, QStringLiteral("mnuvorelin"), QStringLiteral("&Vorelin"));
  mnuplenmar_starten =
      eintrag(Extras, QStringLiteral("mnuplenmar_starten"), QStringLiteral("&Plenmar"));
  mnudorlemin = eintrag(Extras, QStringLiteral("mnudorlemin"), QStringLiteral("&Dorlemin"));
  // The sibling programs are listed but cannot be started from here.
  for (QAction* a : {mnuvorelin, mnuplenmar_starten, mnudorlemin}) a->setEnabled(false);
  mnu_net_inst =
      eintrag(Extras, QStringLiteral("mnu_net_inst"), QStringLiteral("&Netzwerkinstallation"));
  vdds_schnittstelle = eintrag(Extras, QStringLiteral("vdds_schnittstelle"),
                               QStringLiteral("&VDDS_Schnittstelle"));
  // Checkable and checked from the start; its state is only stored in the action here.
  vdds_schnittstelle->setCheckable(true);
  vdds_schnittstelle->setChecked(true);
  mnupraxisdaten =
      eintrag(Extras, QStringLiteral("mnupraxisdaten"), QStringLiteral("&Praxisdaten"));

  mnuHelp = leiste->addMenu(QStringLiteral("&?"));
  mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
  mnuupdate = eintrag(mnuHelp, QStringLiteral("mnuupdate"), QStringLiteral("&Online-Updates"));
  mnuHelpContents =
      eintrag(mnuHelp, QStringLiteral("mnuHelpContents"), QStringLiteral("&Hilfe"));
  mnuHelpBar0 = mnuHelp->addSeparator();
  mnuHelpBar0->setObjectName(QStringLiteral("mnuHelpBar0"));
  mnuHelpAbout = eintrag(mnuHelp, QStringLiteral("mnuHelpAbout"), QStringLiteral("Inf&o "));
  // "&Plenmar" cannot be chosen and must not keep "&Praxisdaten" from its key.
  for (QMenu* m : {mnuFile, Extras, mnuHelp}) platform::accessKeysSkipDisabled(m);
}

void frmHaupt::baue_seitenleiste(QWidget* flaeche) {
  const int hoehe = twips(9750) - 24;
  // WA_StyledBackground makes the plain QWidget paint the gradient given for #pic_vm1; without it
  // a bare QWidget ignores a style-sheet background.
  pic_vm1 = neu<QWidget>(flaeche, QStringLiteral("pic_vm1"), 0, 0, twips(1700), hoehe);
  pic_vm1->setAttribute(Qt::WA_StyledBackground);
  fra_vm1 = neu<QFrame>(pic_vm1, QStringLiteral("fra_vm1"), 0, 16, twips(1700), 440);
  const QStringList bilder = {QStringLiteral("seite_patient.png"),
                              QStringLiteral("seite_kurzbefund.png"),
                              QStringLiteral("seite_notizen.png"),
                              QStringLiteral("seite_anleitung.png")};
  const QStringList texte = {QStringLiteral("Patientendaten"), QStringLiteral("Kurzbefund"),
                             QStringLiteral("Notizen"), QStringLiteral("Anleitung")};
  // Pointers to the members let one loop fill img_vm1 to img_vm4 and lbl_vm1 to lbl_vm4.
  std::array<QLabel**, 4> knoepfe = {&img_vm1, &img_vm2, &img_vm3, &img_vm4};
  std::array<QLabel**, 4> unterschriften = {&lbl_vm1, &lbl_vm2, &lbl_vm3, &lbl_vm4};
  // Centres the 66-pixel button in the side bar's width.
  const int links = (twips(1700) - 66) / 2;
  for (int i = 0; i < 4; ++i) {
    // Buttons are 104 pixels apart: a 66-pixel image, the caption 70 pixels below its top and 20
    // pixels high. The last caption ends at 8 + 3*104 + 70 + 20 = 410, inside the frame's 440
    // pixels.
    const int y = 8 + i * 104;
    QLabel* k = bild(fra_vm1, QStringLiteral("img_vm%1").arg(i + 1), bilder[i], links, y, 66, 66);
    // A translucent widget gets no style-sheet background, and with it no hover border.
    k->setAttribute(Qt::WA_TranslucentBackground, false);
    k->setAttribute(Qt::WA_NoSystemBackground, false);
    k->setAlignment(Qt::AlignCenter);
    // Matches the QLabel[seitenknopf="true"] rule; setze_rahmen later toggles the border on these
    // labels.
    k->setProperty("seitenknopf", true);
    k->setCursor(Qt::PointingHandCursor);
    *knoepfe[i] = k;
    QLabel* u = beschriftung(fra_vm1, QStringLiteral("lbl_vm%1").arg(i + 1), texte[i], 0, y + 70,
                             twips(1700), 20);
    u->setAlignment(Qt::AlignCenter);
    u->setProperty("seitenbeschriftung", true);
    *unterschriften[i] = u;
  }
  pic_vm2 = bild(pic_vm1, QStringLiteral("pic_vm2"), QStringLiteral("marke_seite.png"), 0,
                 hoehe - 60, twips(1700), 44);
  // The cast holds because pic_vm2 was just created by bild, which returns a QLabel.
  static_cast<QLabel*>(pic_vm2)->setAlignment(Qt::AlignCenter);
}

void frmHaupt::baue_patientendaten(QWidget* s) {
  lblpatienten = beschriftung(s, QStringLiteral("lblpatienten"), QStringLiteral("Patienten:"),
                              24, 20, 84, 28);
  lblpatienten->setProperty("rolle", "feld");
  cbopatienten = combo(s, QStringLiteral("cbopatienten"), QStringLiteral("Patienten"), 110, 20,
                       380);
  cbopatienten->setToolTip(QStringLiteral("Bedienung siehe unter \"Anleitung\""));
  // Patient names are the text most likely to carry capital umlauts, so the patient list gets the
  // taller rows.
  cbopatienten->setItemDelegate(new GanzeZeilen(cbopatienten));
  cmd_OK = knopf(s, QStringLiteral("cmd_OK"), QStringLiteral("Anwählen"), 506, 56, 116);
  // Created but hidden from the start.
  cmd_OK->hide();
  cmd_folgeruntersuchung = knopf(s, QStringLiteral("cmd_folgeruntersuchung"),
                                 QStringLiteral("Folgeunters."), 506, 19, 116);
  cmd_neuer_patient =
      knopf(s, QStringLiteral("cmd_neuer_patient"), QStringLiteral("Neuer Patient"), 630, 19, 116);
  cmdpraxisdaten =
      knopf(s, QStringLiteral("cmdpraxisdaten"), QStringLiteral("Praxisdaten"), 754, 19, 116);

  lintrenner = neu<QFrame>(s, QStringLiteral("lintrenner"), 24, 66, 846, 1);

  const int lx = 24, fx = 190, lb = 160;
  auto feldbeschriftung = [&](const QString& name, const QString& text, int y) {
    QLabel* l = beschriftung(s, name, text, lx, y, lb, 28);
    l->setProperty("rolle", "feld");
    return l;
  };
  lblPatientennummer =
      feldbeschriftung(QStringLiteral("lblPatientennummer"), QStringLiteral("Patientennummer"), 86);
  txt_patnr = textfeld(s, QStringLiteral("txt_patnr"), fx, 86, 140);
  // Index 0 is "Frau" and index 1 is "Herr"; code that reads or sets the salutation by index
  // depends on this order.
  opt_herrfrau[0] = neu<QRadioButton>(s, QStringLiteral("opt_herrfrau(0)"), fx, 122, 70, 28);
  opt_herrfrau[0]->setText(QStringLiteral("Frau"));
  opt_herrfrau[1] = neu<QRadioButton>(s, QStringLiteral("opt_herrfrau(1)"), fx + 80, 122, 70, 28);
  opt_herrfrau[1]->setText(QStringLiteral("Herr"));
  lblTitel = feldbeschriftung(QStringLiteral("lblTitel"), QStringLiteral("Titel"), 158);
  txt_titel = textfeld(s, QStringLiteral("txt_titel"), fx, 158, 140);
  lblVorname = feldbeschriftung(QStringLiteral("lblVorname"), QStringLiteral("Vorname"), 194);
  txt_vorname = textfeld(s, QStringLiteral("txt_vorname"), fx, 194, 300);
  lblNachname = feldbeschriftung(QStringLiteral("lblNachname"), QStringLiteral("Nachname"), 230);
  txt_nachname = textfeld(s, QStringLiteral("txt_nachname"), fx, 230, 300);
  lblStrasse = feldbeschriftung(QStringLiteral("lblStrasse"), QStringLiteral("Strasse"), 266);
  txt_strasse = textfeld(s, QStringLiteral("txt_strasse"), fx, 266, 300);
  lblPLZ = feldbeschriftung(QStringLiteral("lblPLZ"), QStringLiteral("PLZ"), 302);
  txt_plz = textfeld(s, QStringLiteral("txt_plz"), fx, 302, 80);
  lblOrt = beschriftung(s, QStringLiteral("lblOrt"), QStringLiteral("Ort"), fx + 92, 302, 36, 28);
  lblOrt->setProperty("rolle", "feld");
  txt_ort = textfeld(s, QStringLiteral("txt_ort"), fx + 128, 302, 172);

  lblGeburtsdatum =
      feldbeschriftung(QStringLiteral("lblGeburtsdatum"), QStringLiteral("Geburtsdatum"), 350);
  cbo_geb_tag = combo(s, QStringLiteral("cbo_geb_tag"), QStringLiteral("01"), fx, 350, 64);
  cbo_geb_monat = combo(s, QStringLiteral("cbo_geb_monat"), QStringLiteral("01"), fx + 70, 350, 64);
  cbo_geb_jahr = combo(s, QStringLiteral("cbo_geb_jahr"), QStringLiteral("1959"), fx + 140, 350, 90);
  lblUntersuchungsdatum = feldbeschriftung(QStringLiteral("lblUntersuchungsdatum"),
                                           QStringLiteral("Untersuchungsdatum"), 386);
  cbo_unt_tag = combo(s, QStringLiteral("cbo_unt_tag"), QStringLiteral("01"), fx, 386, 64);
  cbo_unt_monat = combo(s, QStringLiteral("cbo_unt_monat"), QStringLiteral("01"), fx + 70, 386, 64);
  cbo_unt_jahr = combo(s, QStringLiteral("cbo_unt_jahr"), QStringLiteral("2004"), fx + 140, 386, 90);

  lblzeitpunkt = feldbeschriftung(QStringLiteral("lblzeitpunkt"), QStringLiteral("Zeitpunkt"), 434);
  lstzeitpunkt = neu<QListWidget>(s, QStringLiteral("lstzeitpunkt"), fx, 434, twips(975),
                                  twips(450));
  // Sixteen entries, 0 to 15. The list starts disabled and has no scroll bars.
  for (int i = 0; i <= 15; ++i) lstzeitpunkt->addItem(QString::number(i));
  lstzeitpunkt->setEnabled(false);
  lstzeitpunkt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lstzeitpunkt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // Created hidden at the page's corner, so these members always point at existing widgets even
  // though nothing shows them.
  Picture0 = neu<QLabel>(s, QStringLiteral("Picture0"), 0, 0, 10, 10);
  picture1 = neu<QLabel>(s, QStringLiteral("picture1"), 0, 0, 10, 10);
  Picture0->hide();
  picture1->hide();
  txtdoppelt = textfeld(s, QStringLiteral("txtdoppelt"), 0, 0, 10);
  txtdoppelt->hide();

  imgpic[0] = bild(s, QStringLiteral("imgpic(0)"), QStringLiteral("dekor_zahn.png"), 590, 110,
                   220, 220);
}

void frmHaupt::baue_kurzbefund(QWidget* s) {
  const int bx = 24, by = 20;
  img_kurzbefund = bild(s, QStringLiteral("img_kurzbefund"), QStringLiteral("kurzbefund.png"), bx,
                        by, 520, 352);
  const QStringList hilfen = {
      QStringLiteral("Direkthilfe: Mundöffnung asymmetrisch"),
      QStringLiteral("Direkthilfe: Mundöffnung eingeschränkt"),
      QStringLiteral("Direkthilfe: Gelenkgeräusche"),
      QStringLiteral("Direkthilfe: Okklusale Geräusche"),
      QStringLiteral("Direkthilfe: Muskelpalpation"),
      QStringLiteral("Direkthilfe: Exzentrik traumatisch")};
  // Rows top to bottom in item order; hot spot over the item text, check box in the last column.
  for (int i = 0; i < 6; ++i) {
    // Rows are 48 pixels apart starting 52 below the picture's top, so row 0 is at y 72 and row 5
    // at y 312.
    const int zeile = by + 52 + 48 * i;
    imgHotSpot[i] = bild(s, QStringLiteral("imgHotSpot(%1)").arg(i), QString(), bx + 12,
                         zeile + 2, twips(5250), twips(585));
    imgHotSpot[i]->setToolTip(hilfen[i]);
    imgHotSpot[i]->setCursor(Qt::WhatsThisCursor);
    // The 36-pixel box matches the 36-pixel indicator that the QCheckBox[befund="true"] rule draws
    // with its own images.
    chkmnu[i] = neu<QCheckBox>(s, QStringLiteral("chkmnu(%1)").arg(i), bx + 450, zeile + 4, 36,
                               36);
    chkmnu[i]->setProperty("befund", true);
    // Only checked and unchecked exist, since the style sheet gives images just for those two
    // states.
    chkmnu[i]->setTristate(false);
  }

  auto* karte = neu<QFrame>(s, QStringLiteral("karte"), 576, by, 300, 352);
  // Lowered so the card stays behind the verdict images, the result label and the buttons placed
  // over it.
  karte->lower();
  const QStringList urteile = {QStringLiteral("urteil_sehr_wahrscheinlich.png"),
                               QStringLiteral("urteil_wahrscheinlich.png"),
                               QStringLiteral("urteil_unwahrscheinlich.png")};
  for (int i = 0; i < 3; ++i) {
    // The three verdict images share one spot and all start hidden.
    tpic[i] = bild(s, QStringLiteral("tpic(%1)").arg(i), urteile[i], 576 + 86, by + 22, 128, 128);
    tpic[i]->hide();
  }
  lbl_auswertung = beschriftung(s, QStringLiteral("lbl_auswertung"), QStringLiteral("ergebnis"),
                                584, by + 160, 284, 30);
  lbl_auswertung->setAlignment(Qt::AlignCenter);
  cmd_auswertung =
      knopf(s, QStringLiteral("cmd_auswertung"), QStringLiteral("Auswertung"), 600, by + 206, 252, 38);
  lblhinweis = beschriftung(
      s, QStringLiteral("lblhinweis"),
      QStringLiteral("Einzelbefunde und Auswertung wurden als Text in die Windows-Zwischenablage "
                     "kopiert (Einfügen mit STRG-V)"),
      592, by + 258, 268, 74);
  lblhinweis->setWordWrap(true);
  lblhinweis->setAlignment(Qt::AlignCenter);
  // The clipboard notice starts hidden.
  lblhinweis->hide();

  cmd_hilfe = knopf(s, QStringLiteral("cmd_hilfe"), QStringLiteral("Hilfe"), 576, by + 370, 100, 32);
  cmd_hilfe->hide();
  cmdprint[0] =
      knopf(s, QStringLiteral("cmdprint(0)"), QStringLiteral("Drucken"), 736, by + 370, 140, 32);
  // imgpic indices follow the pages: 0 on patient data, 2 here, 1 on notes, 4 on the guide.
  imgpic[2] = bild(s, QStringLiteral("imgpic(2)"), QStringLiteral("marke.png"), bx, by + 370, 130,
                   40);
}

void frmHaupt::baue_notizen(QWidget* s) {
  lblueberschrift_notizen = beschriftung(s, QStringLiteral("lblueberschrift_notizen"),
                                         QStringLiteral("Notizen zu:"), 24, 18, 700, 30);
  lblueberschrift_notizen->setProperty("rolle", "titel");
  imgpic[1] = bild(s, QStringLiteral("imgpic(1)"), QStringLiteral("marke.png"), 746, 12, 130, 40);
  txtnotizen = neu<platform::RichTextBox>(s, QStringLiteral("txtnotizen"), 24, 58, 852, 436);
  txtnotizen->setAcceptRichText(true);
  lblnotizbemerkung = beschriftung(
      s, QStringLiteral("lblnotizbemerkung"),
      QStringLiteral("Raum für ergänzende Notizen zu einzelnen Untersuchungen. Beim Ausdruck "
                     "stehen diese auf einem gesonderten Blatt."),
      24, 506, 680, 40);
  lblnotizbemerkung->setWordWrap(true);
  lblnotizbemerkung->setProperty("rolle", "hinweis");
  cmdprint[1] = knopf(s, QStringLiteral("cmdprint(1)"), QStringLiteral("Drucken"), 736, 508, 140, 32);
}

void frmHaupt::baue_anleitung(QWidget* s) {
  lblhilfeueberschrift = beschriftung(s, QStringLiteral("lblhilfeueberschrift"),
                                      QStringLiteral("hier steht was"), 24, 18, 530, 30);
  lblhilfeueberschrift->setProperty("rolle", "titel");
  cbohilfewahl =
      combo(s, QStringLiteral("cbohilfewahl"), QStringLiteral("Bitte wählen Sie..."), 576, 18, 300);
  rtfhilfetext = neu<platform::RichTextBox>(s, QStringLiteral("rtfhilfetext"), 24, 58, 420, 436);
  rtfhilfetext->setReadOnly(true);
  // A white bordered label behind the video player; the player sits at 461,59 and is 414 by 312,
  // one pixel inside the label's 416 by 314, so the border shows around it.
  lblweiss = neu<QLabel>(s, QStringLiteral("lblweiss"), 460, 58, 416, 314);
  lblweiss->setStyleSheet(QStringLiteral(
      "background: #ffffff; border: 1px solid #c9d4e0; border-radius: 4px;"));
  mediaplayer1 = platform::createVideoPlayer(s);
  mediaplayer1->setObjectName(QStringLiteral("mediaplayer1"));
  mediaplayer1->setGeometry(461, 59, 414, 312);
  cmdweiter = knopf(s, QStringLiteral("cmdweiter"), QStringLiteral("Weiter"), 460, 386, 130, 32);
  cmdabbrechen =
      knopf(s, QStringLiteral("cmdabbrechen"), QStringLiteral("Abbrechen"), 600, 386, 130, 32);
  chksprache = neu<QCheckBox>(s, QStringLiteral("chksprache"), 460, 430, 160, 24);
  chksprache->setText(QStringLiteral("Sprachausgabe"));
  // Starts checked but hidden.
  chksprache->setChecked(true);
  chksprache->hide();
  lblhyp = beschriftung(s, QStringLiteral("lblhyp"), QStringLiteral("Infos und Update:"), 24, 512,
                        140, 22);
  lblhyp->setProperty("rolle", "hinweis");
  hyp1 = beschriftung(s, QStringLiteral("hyp1"), herstellerseite, 164, 512, 340, 22);
  // Given a pointing-hand cursor to look like a link; the style sheet underlines it through its
  // object name.
  hyp1->setCursor(Qt::PointingHandCursor);
  imgpic[4] = bild(s, QStringLiteral("imgpic(4)"), QStringLiteral("marke.png"), 746, 500, 130, 40);
}

void frmHaupt::baue_verborgene_knoepfe(QWidget* flaeche) {
  // Above the visible client area: reached by code (cmdfocus) or by their access keys only.
  cmdfocus = knopf(flaeche, QStringLiteral("cmdfocus"), QString(), twips(360), twips(-1695), 60);
  cmd1 = knopf(flaeche, QStringLiteral("cmd1"), QStringLiteral("&1"), twips(360), twips(-3255), 40);
  cmd2 = knopf(flaeche, QStringLiteral("cmd2"), QStringLiteral("&2"), twips(1200), twips(-3255), 40);
  // NoFocus keeps Tab from moving onto buttons that lie outside the visible area.
  for (QPushButton* k : {cmdfocus, cmd1, cmd2}) k->setFocusPolicy(Qt::NoFocus);
}
