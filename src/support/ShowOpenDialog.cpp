#include "support/ShowOpenDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>
#include <QLocale>
#include <QScreen>
#include <algorithm>
#include <vector>

#include "platform/app.h"
#include "platform/dialog_runner.h"

namespace {
// Lives for the whole run: the next call starts with the filter chosen at the call before.
int filterindex = 0;

constexpr int32_t kNurLesen = 1;
}  // namespace

QString StripNulls(const QString& text) {
  qsizetype nul = text.indexOf(QChar(0));
  return nul < 0 ? text : text.left(nul);
}

namespace {
struct Eintrag {
  QString titel;
  QString qt_filter;
};

std::vector<Eintrag> eintraege(const QString& filter) {
  QStringList teile = filter.split(QChar(0));
  std::vector<Eintrag> ergebnis;
  for (qsizetype i = 0; i + 1 < teile.size(); i += 2) {
    const QString& titel = teile[i];
    const QString& muster = teile[i + 1];
    if (titel.isEmpty() || muster.isEmpty()) break;
    QStringList qt_muster;
    for (QString m : muster.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      m = m.trimmed();
      if (m.isEmpty()) continue;
      qt_muster << (m == QLatin1String("*.*") ? QStringLiteral("*") : m);
    }
    if (qt_muster.isEmpty()) break;
    // The dialog hides the part in parentheses, so the caption is shown as given.
    ergebnis.push_back({titel, titel + QStringLiteral(" (") + qt_muster.join(QLatin1Char(' ')) +
                                   QLatin1Char(')')});
  }
  return ergebnis;
}

// Qt's file list writes sizes and dates in the environment's locale; here they follow the
// program's locale, as the file types and the dialog's texts do.
class Ortsueblich : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* dateien = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (dateien && role == Qt::DisplayRole) {
      const QModelIndex q = mapToSource(index);
      if (index.column() == kGroesse && !dateien->isDir(q))
        return QLocale().formattedDataSize(dateien->size(q));
      if (index.column() == kGeaendert)
        return QLocale().toString(dateien->lastModified(q), QLocale::ShortFormat);
    }
    return QIdentityProxyModel::data(index, role);
  }

 private:
  static constexpr int kGroesse = 1;
  static constexpr int kGeaendert = 3;
};
// Size, type and date as wide as their texts, the name in the width that is left. Where that
// leaves too little for a name (a long file type, as under "All Files"), the dialog grows as
// far as the screen allows, so that no column is cut off or pushed beyond the right edge.
void lesbare_spalten(QFileDialog& dialog, QTreeView* ansicht) {
  QHeaderView* kopf = ansicht->header();
  kopf->setStretchLastSection(false);
  kopf->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int spalte = 1; spalte <= 3; ++spalte)
    kopf->setSectionResizeMode(spalte, QHeaderView::ResizeToContents);
  const int name = ansicht->fontMetrics().horizontalAdvance(QString(24, QLatin1Char('x'))) +
                   ansicht->iconSize().width();
  const auto passe_an = [&dialog, ansicht, kopf, name] {
    int noetig = name;
    for (int spalte = 1; spalte <= 3; ++spalte) noetig += kopf->sectionSize(spalte);
    const int fehlt = noetig - ansicht->viewport()->width();
    if (fehlt <= 0) return;
    const QRect frei = dialog.screen()->availableGeometry();
    const int rahmen = dialog.frameGeometry().width() - dialog.width();
    const int breite = std::min(dialog.width() + fehlt, frei.width() - rahmen);
    if (breite <= dialog.width()) return;
    dialog.resize(breite, dialog.height());
    // Grown to the right beyond the screen: moved back onto it.
    const QRect r = dialog.frameGeometry();
    if (dialog.isVisible() && r.right() > frei.right())
      dialog.move(std::max(frei.left(), frei.right() + 1 - r.width()), r.top());
  };
  // The texts arrive while the folder is listed, and change with the filter.
  QObject::connect(kopf, &QHeaderView::sectionResized, &dialog,
                   [passe_an](int spalte, int, int) {
                     if (spalte > 0) passe_an();
                   }, Qt::QueuedConnection);
}

}  // namespace

QStringList namensfilter(const QString& filter) {
  QStringList l;
  for (const Eintrag& e : eintraege(filter)) l << e.qt_filter;
  return l;
}

QString ShowOpenDialog(QString& filter, int32_t& flags, QString& anfangsordner, QString& titel) {
  if (anfangsordner.isEmpty()) anfangsordner = QStringLiteral("/");
  if (filter.isEmpty())
    filter = QStringLiteral("All Files (*.*)") + QChar(0) + QStringLiteral("*.*") + QChar(0);
  if (titel.isEmpty()) titel = platform::appTitle();

  QFileDialog dialog(nullptr, titel, anfangsordner);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setProxyModel(new Ortsueblich(&dialog));
  if (auto* ansicht = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
    lesbare_spalten(dialog, ansicht);
  if (flags & kNurLesen) dialog.setOption(QFileDialog::ReadOnly);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const std::vector<Eintrag> filters = eintraege(filter);
  if (!filters.empty()) {
    QStringList qt;
    for (const Eintrag& e : filters) qt << e.qt_filter;
    dialog.setNameFilters(qt);
    size_t i = filterindex >= 1 && size_t(filterindex) <= filters.size() ? filterindex - 1 : 0;
    dialog.selectNameFilter(filters[i].qt_filter);
  }

  if (platform::runModal(dialog) != QDialog::Accepted) return QString();
  const QStringList gewaehlt = dialog.selectedFiles();
  if (gewaehlt.isEmpty()) return QString();
  // With the details hidden the dialog reports the caption as shown.
  const QString gewaehlter_filter = dialog.selectedNameFilter();
  for (size_t i = 0; i < filters.size(); ++i) {
    if (gewaehlter_filter == filters[i].qt_filter ||
        gewaehlter_filter == filters[i].titel.trimmed()) {
      filterindex = int(i) + 1;
      break;
    }
  }
  return StripNulls(gewaehlt.first());
}

int ShowOpenDialog_filterindex() { return filterindex; }
void ShowOpenDialog_zuruecksetzen() { filterindex = 0; }
