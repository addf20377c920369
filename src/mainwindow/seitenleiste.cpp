// The side tab bar at the window's left edge: four image buttons for the four tabs, with a
// border under the mouse.
#include <QFrame>
#include <QLabel>
#include <QTabWidget>

#include "findings/hilfe.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/events.h"
#include "support/ShowErrMsg.h"

namespace {

QString label(const char* handler) {
  return QStringLiteral("Error in frmHaupt: Sub ") + QString::fromLatin1(handler);
}

// Only the button under the mouse keeps its border. The mouse reports many moves: a border
// is only restyled when it changes.
void rahmen_um(frmHaupt& f, QLabel* bild) {
  for (QLabel* b : {f.img_vm1, f.img_vm2, f.img_vm3, f.img_vm4}) {
    const bool soll = b == bild;
    if (frmHaupt::hat_rahmen(b) != soll) frmHaupt::setze_rahmen(b, soll);
  }
}

bool hat_einen_rahmen(const frmHaupt& f) {
  for (const QLabel* b : {f.img_vm1, f.img_vm2, f.img_vm3, f.img_vm4})
    if (frmHaupt::hat_rahmen(b)) return true;
  return false;
}

}  // namespace

void frmHaupt::verbinde_seitenleiste() {
  using namespace platform;
  // A move over a button or between the buttons is not a move over the bar's background.
  fra_vm1->setAttribute(Qt::WA_NoMousePropagation);
  pic_vm2->setAttribute(Qt::WA_NoMousePropagation);

  onMouseMove(img_vm1, [this] { img_vm1_MouseMove(); });
  onMouseMove(img_vm2, [this] { img_vm2_MouseMove(); });
  onMouseMove(img_vm3, [this] { img_vm3_MouseMove(); });
  onMouseMove(img_vm4, [this] { img_vm4_MouseMove(); });
  onMouseClick(img_vm1, [this] { img_vm1_Click(); });
  onMouseClick(img_vm2, [this] { img_vm2_Click(); });
  onMouseClick(img_vm3, [this] { img_vm3_Click(); });
  onMouseClick(img_vm4, [this] { img_vm4_Click(); });
  onMouseMove(pic_vm1, [this] { pic_vm1_MouseMove(); });
  onMouseMove(pic_vm2, [this] { pic_vm2_MouseMove(); });
}

void frmHaupt::img_vm1_MouseMove() {
  schritt(label("img_vm1_MouseMove"), [this] { rahmen_um(*this, img_vm1); });
}
void frmHaupt::img_vm2_MouseMove() {
  schritt(label("img_vm2_MouseMove"), [this] { rahmen_um(*this, img_vm2); });
}
void frmHaupt::img_vm3_MouseMove() {
  schritt(label("img_vm3_MouseMove"), [this] { rahmen_um(*this, img_vm3); });
}
void frmHaupt::img_vm4_MouseMove() {
  schritt(label("img_vm4_MouseMove"), [this] { rahmen_um(*this, img_vm4); });
}

void frmHaupt::pic_vm1_MouseMove() {
  schritt(label("pic_vm1_MouseMove"), [this] {
    if (hat_einen_rahmen(*this)) ClearSelections();
  });
}
void frmHaupt::pic_vm2_MouseMove() {
  schritt(label("pic_vm2_MouseMove"), [this] {
    if (hat_einen_rahmen(*this)) ClearSelections();
  });
}

void frmHaupt::img_vm1_Click() {
  schritt(label("img_vm1_Click"), [this] { mstmenu->setCurrentIndex(0); });
}
void frmHaupt::img_vm2_Click() {
  schritt(label("img_vm2_Click"), [this] { mstmenu->setCurrentIndex(1); });
}
void frmHaupt::img_vm3_Click() {
  schritt(label("img_vm3_Click"), [this] { mstmenu->setCurrentIndex(2); });
}
void frmHaupt::img_vm4_Click() {
  const QString l = label("img_vm4_Click");
  // lade_hilfe turns the marker into "SSTAB": help opened here pages on like a tab's.
  schritt(l, [] { hilfethema = hilfethema_seitenleiste; });
  schritt(l, [this] { mstmenu->setCurrentIndex(3); });
}
