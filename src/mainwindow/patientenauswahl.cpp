// Handlers of the patient box, the hidden selection button, the focus button and the
// follow-up button.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "datastore/DB_Interface.h"
#include "findings/befund.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "findings/start.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/events.h"
#include "platform/like.h"
#include "support/ShowErrMsg.h"

namespace {

QString label(const char* handler) {
  return QStringLiteral("Error in frmHaupt: Sub ") + QString::fromLatin1(handler);
}

int16_t keydown_code(int key) {
  switch (key) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Delete:
      return 46;
    default:
      return int16_t(key & 0x7fff);
  }
}

// The open list of the patient box. Typing goes on in the box as if the list were not open;
// the arrow keys take each entry they pass over as a pick; Return closes the list and is the
// box's Enter.
class OffeneListe : public QObject {
 public:
  OffeneListe(frmHaupt* form) : QObject(form->cbopatienten), form_(form) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The list's own handling of Return comes with the shortcut test before the key.
    if (event->type() == QEvent::ShortcutOverride) {
      auto* k = static_cast<QKeyEvent*>(event);
      const int key = k->key();
      if (ist_zugriffstaste(k)) {
        // Keys with Alt are access keys (Alt+1, Alt+2, the menus), never text. While the list
        // is open its window is the active one, where the main window's access keys do not
        // count: close it before the shortcuts are looked up. The box's edit field keeps the
        // keys it claims for itself.
        form_->cbopatienten->hidePopup();
        QKeyEvent kopie(QEvent::ShortcutOverride, key, k->modifiers(), k->text(),
                        k->isAutoRepeat(), ushort(k->count()));
        kopie.setTimestamp(k->timestamp());
        kopie.ignore();
        QCoreApplication::sendEvent(form_->cbopatienten->lineEdit(), &kopie);
        if (!kopie.isAccepted()) return false;
        event->accept();
        return true;
      }
      if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
      event->accept();
      return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    QComboBox* box = form_->cbopatienten;
    const int key = k->key();
    const bool alt = k->modifiers() & Qt::AltModifier;
    if (ist_zugriffstaste(k)) {
      // No shortcut took it: an access key is never text.
      box->hidePopup();
      return true;
    }
    switch (key) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        if (alt) return false;  // closes the list
        gehe(key);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        box->hidePopup();
        weiter(k);
        return true;
      case Qt::Key_Backspace:
      case Qt::Key_Delete:
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Home:
      case Qt::Key_End:
        weiter(k);
        return true;
      default:
        break;
    }
    if ((!k->text().isEmpty() && k->text().at(0).isPrint()) ||
        (k->modifiers() & Qt::ControlModifier)) {
      weiter(k);
      return true;
    }
    return false;
  }

 private:
  static bool nur_umschalter(int key) {
    return key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Shift ||
           key == Qt::Key_Control || key == Qt::Key_Meta;
  }

  static bool ist_zugriffstaste(const QKeyEvent* k) {
    const int key = k->key();
    return (k->modifiers() & Qt::AltModifier) && !nur_umschalter(key) && key != Qt::Key_Up &&
           key != Qt::Key_Down;
  }

  void weiter(QKeyEvent* k) {
    QKeyEvent kopie(k->type(), k->key(), k->modifiers(), k->text(), k->isAutoRepeat(),
                    ushort(k->count()));
    kopie.setTimestamp(k->timestamp());
    QCoreApplication::sendEvent(form_->cbopatienten->lineEdit(), &kopie);
  }

  void gehe(int key) {
    QComboBox* box = form_->cbopatienten;
    QAbstractItemView* liste = box->view();
    const int anzahl = box->count();
    if (anzahl == 0) return;
    const int seite = std::max(1, box->maxVisibleItems() - 1);
    int zeile = liste->currentIndex().isValid() ? liste->currentIndex().row() : -1;
    if (key == Qt::Key_Up) zeile = zeile < 0 ? 0 : zeile - 1;
    if (key == Qt::Key_Down) zeile += 1;
    if (key == Qt::Key_PageUp) zeile = zeile < 0 ? 0 : zeile - seite;
    if (key == Qt::Key_PageDown) zeile += seite;
    zeile = std::clamp(zeile, 0, anzahl - 1);
    if (liste->currentIndex().row() == zeile && box->currentIndex() == zeile) return;
    liste->setCurrentIndex(box->model()->index(zeile, box->modelColumn(), box->rootModelIndex()));
    box->setCurrentIndex(zeile);
    form_->cbopatienten_Click();
  }

  frmHaupt* form_;
};

// The list also opens while the box keeps its focus (the arrow, F4, Alt+Up/Down): it opens
// with what the tables hold now, also what another copy added.
class ListeVorDemOeffnen : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    bool oeffnet = event->type() == QEvent::MouseButtonPress;
    if (event->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(event);
      oeffnet = k->key() == Qt::Key_F4 || ((k->modifiers() & Qt::AltModifier) &&
                                           (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down));
    }
    if (oeffnet) nimm_fremde_aenderungen_auf();
    return false;
  }
};

const QString kOeffnenNachLoslassen = QStringLiteral("oeffnen_nach_loslassen");

// Opens the patient box's list once the mouse button that gave the box the focus is up.
// Opened under the pressed button, the list would take the release as a click beside it and
// close again; a press on the arrow opens it itself, so the list is then already open.
class OeffnenNachLoslassen : public QObject {
 public:
  explicit OeffnenNachLoslassen(frmHaupt* form) : QObject(form->cbopatienten), form_(form) {
    setObjectName(kOeffnenNachLoslassen);
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    qApp->removeEventFilter(this);
    setObjectName(QString());
    QPointer<frmHaupt> form = form_;
    // After the release has reached its receiver.
    QTimer::singleShot(0, form_, [form] {
      if (!form || form->fokus->current() != form->cbopatienten) return;
      // Open already (the arrow), or another popup stands (the edit field's context menu).
      if (QApplication::activePopupWidget()) return;
      form->cbopatienten->showPopup();
    });
    deleteLater();
    return false;
  }

 private:
  frmHaupt* form_;
};

// Notes that a write-back could not store stay in the box: selecting their own set again
// keeps them instead of loading the file, and another set takes their place only after they
// were tried once more on their own set and the user gave them up. True when the window stays
// with them; PERSON then stands on its record from before (person_vorher) again.
bool notizen_bleiben(const QString& satz_vorher, int32_t person_vorher) {
  if (!notizen_nicht_gespeichert()) return false;
  if (satzkennung() == satz_vorher) return true;
  DB_Interface& db = datenbank();
  const QString P = QStringLiteral("PERSON");
  if (!db.tabelle(P)) return false;
  const int32_t ziel = db.tabelle(P)->RecordNumber();
  db.gehe_zu_satz(P, person_vorher);
  if (satzkennung() != satz_vorher) return false;  // gone meanwhile: nothing to come back to
  if (!wird_gefuellt) schreibe_patientendaten_zurueck();
  if (notizen_aufgeben(
          QStringLiteral("Wenn Sie jetzt einen anderen Patienten wählen, gehen die Notizen "
                         "verloren."),
          QStringLiteral("Trotzdem wechseln? Mit \"Nein\" bleiben Sie bei %1 und den Notizen.")
              .arg(aktueller_eintrag()))) {
    db.gehe_zu_satz(P, ziel);
    return false;
  }
  return true;
}

}  // namespace

void frmHaupt::verbinde_patientenauswahl() {
  using namespace platform;
  // Large lists: the popup must not measure every entry.
  if (auto* liste = qobject_cast<QListView*>(cbopatienten->view()))
    liste->setUniformItemSizes(true);
  fokus->onGotFocus(cbopatienten, [this] { cbopatienten_GotFocus(); });
  fokus->onLostFocus(cbopatienten, [this] { cbopatienten_LostFocus(); });
  onComboChange(cbopatienten, [this] { cbopatienten_Change(); });
  // A pick is a pick: Qt would also report one when the box is left, or Return pressed, with
  // a text that equals an entry other than the current one.
  QObject::disconnect(cbopatienten->lineEdit(), SIGNAL(editingFinished()), cbopatienten,
                      SLOT(_q_editingFinished()));
  onComboClick(cbopatienten, [this] { cbopatienten_Click(); });
  // Typed text selects by the text alone.
  QObject::connect(cbopatienten->lineEdit(), &QLineEdit::textEdited, this,
                   [this] { gewaehlte_zeile = -1; });
  onKeyDown(cbopatienten, [this](int key, Qt::KeyboardModifiers mods) {
    cbopatienten_KeyDown(keydown_code(key), int16_t(mods >> 25));
  });
  cbopatienten->view()->installEventFilter(new OffeneListe(this));
  cbopatienten->installEventFilter(new ListeVorDemOeffnen(cbopatienten));
  onButtonClick(cmd_OK, [this] { cmd_OK_Click(); });
  onButtonClick(cmdfocus, [this] { cmdfocus_Click(); });
  onButtonClick(cmd_folgeruntersuchung, [this] { cmd_folgeruntersuchung_Click(); });
}

bool frmHaupt::gewaehlt(const QString& text) const {
  const int z = gewaehlte_zeile;
  return z >= 0 && z < cbopatienten->count() && cbopatienten->itemText(z) == text &&
         cbopatienten->itemData(z, Qt::UserRole) == QVariant(gewaehlte_nummer);
}

void frmHaupt::cmdfocus_Click() {
  schritt(label("cmdfocus_Click"), [this] {
    if (isEnabled()) cbopatienten->setFocus(Qt::OtherFocusReason);
  });
}

void frmHaupt::cbopatienten_GotFocus() {
  schritt(label("cbopatienten_GotFocus"), [this] {
    // The list opens on the entry the box shows, so that the arrow keys go on from there.
    // The list opens with what the tables hold now, also what another copy added.
    nimm_fremde_aenderungen_auf();
    const QString text = cbopatienten->currentText();
    if (!gewaehlt(text)) markiere_aktuellen_satz();
    int zeile = gewaehlte_zeile;
    if (zeile < 0 || zeile >= cbopatienten->count() || cbopatienten->itemText(zeile) != text)
      zeile = cbopatienten->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (zeile >= 0 && zeile != cbopatienten->currentIndex()) {
      QLineEdit* feld = cbopatienten->lineEdit();
      const int start = feld->selectionStart(), laenge = int(feld->selectedText().size());
      const int caret = feld->cursorPosition();
      cbopatienten->setCurrentIndex(zeile);
      if (laenge > 0)
        feld->setSelection(start, laenge);
      else
        feld->setCursorPosition(caret);
    }
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
      if (!cbopatienten->findChild<QObject*>(kOeffnenNachLoslassen, Qt::FindDirectChildrenOnly))
        new OeffnenNachLoslassen(this);
      return;
    }
    cbopatienten->showPopup();
  });
}

void frmHaupt::cbopatienten_Change() {
  schritt(label("cbopatienten_Change"), [this] {
    if (patientenbox_wird_gefuellt) return;
    if (patientenbox_text_gesetzt) autoergaenzung_aktiv = true;
    QLineEdit* feld = cbopatienten->lineEdit();
    const QString text = feld->text();
    if (text.isEmpty() || autoergaenzung_aktiv) return;
    const int pos = feld->hasSelectedText() ? feld->selectionStart() : feld->cursorPosition();
    const platform::LikePattern muster(platform::upperPerChar(text.left(pos)) + QLatin1Char('*'));
    const QString text_gross = platform::upperPerChar(text);
    const int anzahl = cbopatienten->count();
    for (int i = 0; i < anzahl; ++i) {
      const QString eintrag = cbopatienten->itemText(i);
      const QString gross = platform::upperPerChar(eintrag);
      if (!muster.matches(gross) || gross == text_gross) continue;
      autoergaenzung_aktiv = true;
      const int laenge = int(feld->selectedText().size());
      const QString neu = text.left(pos) + eintrag.mid(pos) + text.mid(pos + laenge);
      feld->setText(neu);
      feld->setSelection(pos, int(neu.size()) - pos);
      autoergaenzung_aktiv = false;
      break;
    }
  });
}

void frmHaupt::cbopatienten_KeyDown(int16_t KeyCode, int16_t) {
  schritt(label("cbopatienten_KeyDown"), [&] {
    QLineEdit* feld = cbopatienten->lineEdit();
    if (KeyCode == 46 || KeyCode == 8) {
      autoergaenzung_aktiv = true;
      if (feld->hasSelectedText()) {
        const int start = feld->selectionStart();
        feld->setText(feld->text().remove(start, feld->selectedText().size()));
        feld->setCursorPosition(start);
      }
      autoergaenzung_aktiv = false;
    } else if (KeyCode == 13) {
      const int start = feld->hasSelectedText() ? feld->selectionStart() : feld->cursorPosition();
      feld->setSelection(start, int(feld->text().size()));
      txt_nachname->setFocus(Qt::OtherFocusReason);
    }
  });
}

void frmHaupt::cbopatienten_Click() {
  schritt(label("cbopatienten_Click"), [this] {
    gewaehlte_zeile = cbopatienten->currentIndex();
    const QVariant nummer = cbopatienten->itemData(gewaehlte_zeile, Qt::UserRole);
    if (gewaehlte_zeile < 0 || !nummer.isValid()) gewaehlte_zeile = -1;
    gewaehlte_nummer = nummer.toInt();
    cmd_OK_Click();
  });
}

void frmHaupt::cbopatienten_LostFocus() {
  // A list left open after the focus went elsewhere (the page change hands the focus to the
  // box for a moment) would swallow the next click; the list closes with the focus.
  if (cbopatienten->view()->isVisible()) {
    // Not from within the focus change itself: the popup's closing re-activates the window.
    QTimer::singleShot(0, cbopatienten, [box = cbopatienten] {
      if (!box->hasFocus() && box->view()->isVisible()) box->hidePopup();
    });
  }
  if (patientenbox_wird_gefuellt) return;
  schritt(label("cbopatienten_LostFocus"), [this] {
    const QString text = cbopatienten->currentText();
    if (text.trimmed().isEmpty()) return;
    const QString gross = platform::upperPerChar(text);
    const int anzahl = cbopatienten->count();
    for (int i = 0; i < anzahl; ++i) {
      const QString eintrag = cbopatienten->itemText(i);
      if (eintrag.size() != text.size() || platform::upperPerChar(eintrag) != gross) continue;
      autoergaenzung_aktiv = true;
      platform::setComboText(cbopatienten, eintrag);
      autoergaenzung_aktiv = false;
      break;
    }
  });
  cmd_OK_Click();
}

void frmHaupt::cmd_OK_Click() {
  const QString l = label("cmd_OK_Click");
  QString s;
  std::optional<int32_t> nummer;
  QString satz_vorher;
  int32_t person_vorher = 0;
  schritt(l, [&] {
    const dbases* person = datenbank().tabelle(QStringLiteral("PERSON"));
    if (!person) return;
    satz_vorher = satzkennung();
    person_vorher = person->RecordNumber();
  });
  schritt(l, [&] {
    s = cbopatienten->currentText();
    // Not picked from the list: a text equal to the current set's entry keeps that set, also
    // when an older set (a follow-up's source, a namesake) has the same entry.
    if (!gewaehlt(s)) markiere_aktuellen_satz();
    if (gewaehlt(s)) nummer = gewaehlte_nummer;
  });
  bool gefunden = false;
  schritt(l, [&] {
    gefunden = suche_patienteneintrag(s, nummer) || (nummer && suche_patienteneintrag(s));
  });
  if (!gefunden) {
    // Gone at another copy, perhaps with the set on screen: that is read again and named.
    bool neu_gelesen = false;
    schritt(l, [&] { neu_gelesen = nimm_fremde_aenderungen_auf(); });
    if (neu_gelesen) return;
    // Nothing to select: stay on the current set and show its entry again.
    schritt(l, [this] {
      autoergaenzung_aktiv = true;
      platform::setComboText(cbopatienten, aktueller_eintrag());
      autoergaenzung_aktiv = false;
    });
    return;
  }
  bool bleiben = false;
  schritt(l, [&] { bleiben = notizen_bleiben(satz_vorher, person_vorher); });
  if (bleiben) {
    schritt(l, [this] {
      autoergaenzung_aktiv = true;
      platform::setComboText(cbopatienten, aktueller_eintrag());
      autoergaenzung_aktiv = false;
    });
    return;
  }
  schritt(l, [] {
    // Both findings tables are walked from their first record: in blocks.
    DB_Interface& db = datenbank();
    dbases::Stapellesen c1(*db.tabelle(QStringLiteral("CMDDAT1")));
    dbases::Stapellesen c2(*db.tabelle(QStringLiteral("CMDDAT2")));
    richte_befundtabellen_aus();
  });
  schritt(l, [] { merke_satznummern(); });
  schritt(l, [] { fuelle_patientendaten(); });
  schritt(l, [] { fuelle_befund(); });
  // What another copy changed meanwhile shows in the list from now on.
  schritt(l, [] { nimm_fremde_aenderungen_auf(); });
}

void frmHaupt::cmd_folgeruntersuchung_Click() {
  const QString l = label("cmd_folgeruntersuchung_Click");
  // The selection reloads the fields: what is typed must be stored first.
  if (!speichere_vor_dem_wechsel(
          l,
          QStringLiteral("Wenn Sie jetzt eine Folgeuntersuchung anlegen, gehen die Notizen "
                         "verloren."),
          QStringLiteral("Trotzdem eine Folgeuntersuchung anlegen?")))
    return;
  schritt(l, [] { lege_folgeuntersuchung_an(); });
}
