/*
 * Builds and drives the error dialog, which holds an icon, the read-only message, four buttons and
 * a details pane that only the tall form shows. The constructor places every widget at fixed pixel
 * positions and calls SetForm for the error layout. SetzeInformationsform switches to the
 * information layout, and both layouts end in ordneKnoepfe, which places the buttons that are not
 * hidden. SetzeDetails keeps the details text, which the bug-report button turns into a mail link
 * through Bugreport_Link. WritetoLog and Detailblock are static, so log entries can be formatted
 * and appended without a dialog.
 */
#include "support/frmError.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <cstdio>

#include "platform/app.h"
#include "platform/cp1252.h"
#include "platform/url_opener.h"
#include "platform/version.h"
#include "support/ErrorFunction.h"
#include "support/ShowErrMsg.h"

namespace {
// The button text doubles as the pane state: cmdDetails_Click opens the pane when the text equals
// kDetailsAuf, and closes it otherwise.
const QString kDetailsAuf = QStringLiteral("D&etails >>");
const QString kDetailsZu = QStringLiteral("<< D&etails");
constexpr int kRand = 12;
constexpr int kKnopfHoehe = 25;
constexpr int kAbstand = 6;

// The details text arrives with CR LF; the edit fields get LF only, while details_ keeps the CR LF
// text for the report.
QString zeilen(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

// A number as text: a non-negative number gets a blank where the sign goes.
QString mitVorzeichenstelle(int n) {
  return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

// Percent-encodes every character except the unreserved ones, so blanks, CR LF and "&" cannot
// break the mailto query.
QString kodiert(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
}  // namespace

frmError::frmError(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  // The order must match imgImage: 0 error, 1 warning, 2 information.
  const QIcon icons[3] = {style()->standardIcon(QStyle::SP_MessageBoxCritical),
                          style()->standardIcon(QStyle::SP_MessageBoxWarning),
                          style()->standardIcon(QStyle::SP_MessageBoxInformation)};
  for (int i = 0; i < 3; ++i) {
    imgImage[i] = new QLabel(this);
    imgImage[i]->setObjectName(QStringLiteral("imgImage%1").arg(i));
    // All three icons share one spot, and visibility decides which one is seen.
    imgImage[i]->setGeometry(kRand, kRand, 32, 32);
    imgImage[i]->setPixmap(icons[i].pixmap(32, 32));
  }

  txtMsg = new QPlainTextEdit(this);
  txtMsg->setObjectName(QStringLiteral("txtMsg"));
  txtMsg->setReadOnly(true);
  txtMsg->setFrameShape(QFrame::NoFrame);
  txtMsg->setFocusPolicy(Qt::ClickFocus);
  txtMsg->viewport()->setAutoFillBackground(false);
  // With the constants this gives x 56, y 8, width 432 and height 62, which ends above the button
  // row at y 82.
  txtMsg->setGeometry(kRand + 32 + kRand, kRand - 4, kBreite - 3 * kRand - 32,
                      kHoeheKlein - kRand - kKnopfHoehe - 2 * kAbstand - (kRand - 4));

  cmdOK = new QPushButton(QStringLiteral("O&K"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdExit = new QPushButton(QStringLiteral("&Abbruch"), this);
  cmdExit->setObjectName(QStringLiteral("cmdExit"));
  cmdDetails = new QPushButton(kDetailsAuf, this);
  cmdDetails->setObjectName(QStringLiteral("cmdDetails"));
  cmdbugreport = new QPushButton(QStringLiteral("Bugreport per E-Mail senden"), this);
  cmdbugreport->setObjectName(QStringLiteral("cmdbugreport"));

  txtDetails = new QPlainTextEdit(this);
  txtDetails->setObjectName(QStringLiteral("txtDetails"));
  txtDetails->setReadOnly(true);
  txtDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The details pane starts at y 119, the small height, so only the tall form (225) shows it, 94
  // pixels high.
  txtDetails->setGeometry(kRand, kHoeheKlein, kBreite - 2 * kRand,
                          kHoeheGross - kHoeheKlein - kRand);

  connect(cmdOK, &QPushButton::clicked, this, &frmError::cmdOK_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmError::cmdExit_Click);
  connect(cmdDetails, &QPushButton::clicked, this, &frmError::cmdDetails_Click);
  connect(cmdbugreport, &QPushButton::clicked, this, &frmError::cmdbugreport_Click);

  setTabOrder(cmdOK, cmdExit);
  setTabOrder(cmdExit, cmdDetails);
  setTabOrder(cmdDetails, cmdbugreport);
  setTabOrder(cmdbugreport, txtDetails);
  SetForm();
}

void frmError::SetForm() {
  setWindowTitle(QStringLiteral("Fehler"));
  setFixedSize(kBreite, kHoeheKlein);
  cmdDetails->setText(kDetailsAuf);
  txtDetails->setVisible(false);
  imgImage[0]->setVisible(true);
  imgImage[1]->setVisible(false);
  imgImage[2]->setVisible(false);
  // ordneKnoepfe skips hidden buttons, so all four are made visible before it runs.
  for (QPushButton* b : {cmdOK, cmdExit, cmdDetails, cmdbugreport}) b->setVisible(true);
  cmdDetails->setEnabled(true);
  cmdOK->setDefault(true);
  cmdOK->setFocus();
  ordneKnoepfe();
}

void frmError::SetzeInformationsform(bool fatal) {
  imgImage[0]->setVisible(false);
  imgImage[2]->setVisible(true);
  // The visibility of "&Abbruch" must be set before ordneKnoepfe, which closes the gap that a
  // hidden button leaves.
  cmdExit->setVisible(fatal);
  setWindowTitle(QStringLiteral("Information"));
  ordneKnoepfe();
}

// "O&K", "&Abbruch" and "D&etails" right-aligned in this order, the report button on the left.
void frmError::ordneKnoepfe() {
  // The buttons are placed right to left from x 488: Details at 392, "&Abbruch" at 306, "O&K" at
  // 220. Without "&Abbruch", "O&K" moves to 306. The report button spans 12 to 212.
  const int y = kHoeheKlein - kRand - kKnopfHoehe;
  cmdbugreport->setGeometry(kRand, y, 200, kKnopfHoehe);
  int x = kBreite - kRand;
  for (QPushButton* b : {cmdDetails, cmdExit, cmdOK}) {
    if (b->isHidden()) continue;
    const int w = b == cmdDetails ? 96 : 80;
    x -= w;
    b->setGeometry(x, y, w, kKnopfHoehe);
    x -= kAbstand;
  }
}

void frmError::SetzeDetails(const QString& details) {
  details_ = details;
  txtDetails->setPlainText(zeilen(details));
}

void frmError::SetzeMeldung(const QString& text) { txtMsg->setPlainText(zeilen(text)); }

// The number and label are ignored.
QString frmError::ChangeErrMsg(int32_t, const QString& text, const QString&) { return text; }

bool frmError::WritetoLog(const QString& text, QString* fehler) {
  QFile f(CorrectPath(platform::programFolder()) + QStringLiteral("Errorlog.txt"));
  const QByteArray bytes = platform::toCp1252(text + QStringLiteral("\r\n\r\n"));
  // The file is opened for appending without a buffer; the write counts only if every Windows-1252
  // byte was written.
  bool ok = f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) &&
            f.write(bytes) == bytes.size();
  if (!ok && fehler) *fehler = f.fileName() + QStringLiteral(": ") + f.errorString();
  f.close();
  return ok;
}

QString frmError::Detailblock(int32_t nummer, const QString& text, const QString& loesung,
                              int letzterSystemfehler, const QString& quelle,
                              const QString& label, const QDateTime& zeit) {
  const QString nl = QStringLiteral("\r\n");
  // Number 0 marks an information message; any other number is printed as "Error n: ".
  QString d = nummer == 0 ? QStringLiteral("Information Message : ") + text
                          : QStringLiteral("Error %1: ").arg(nummer) + text;
  d += nl;
  // The solution block appears only when a solution text is given.
  if (!loesung.isEmpty()) {
    d += QStringLiteral("!============Error Information/Solution =============!") + nl;
    d += loesung + nl;
    d += QStringLiteral("!============End of Information/Solution ============!") + nl;
  }
  d += QStringLiteral("Last DLL Error: %1").arg(letzterSystemfehler) + nl;
  d += QStringLiteral("Error Source: ") + quelle + nl;
  d += QStringLiteral("Procedure: ") + label + nl;
  d += QStringLiteral("Date: ") + zeit.toString(QStringLiteral("dd.MM.yyyy")) +
       QStringLiteral(" Time: ") + zeit.toString(QStringLiteral("HH:mm:ss")) + nl;
  return d;
}

QString frmError::Bugreport_Link(const QString& details) {
  const QString nl = QStringLiteral("\r\n");
  // mitVorzeichenstelle turns version 2.5 into " 2. 5".
  const QString body = QStringLiteral("Guten Tag,") + nl + QStringLiteral("Das Programm ") +
                       platform::appTitle() + QStringLiteral(" in der Version ") +
                       mitVorzeichenstelle(platform::versionMajor()) + QLatin1Char('.') +
                       mitVorzeichenstelle(platform::versionMinor()) +
                       QStringLiteral(" hat einen Fehler verursacht.") + nl + nl + nl + nl +
                       details + nl + nl + QStringLiteral("Mit freundlichem Gruß") + nl + nl +
                       QStringLiteral("Ihr Anwender");
  const QString betreff = platform::exeName() + QStringLiteral(" Fehlerbericht !");
  const QString anhang = CorrectPath(platform::programFolder()) + QStringLiteral("Errorlog.txt");
  // Subject, body and attachment path are each percent-encoded before they join the query.
  return QStringLiteral("mailto:") + QString::fromLatin1(platform::kBugreportAddress) +
         QStringLiteral("?Subject=") + kodiert(betreff) + QStringLiteral("&Body=") +
         kodiert(body) + QStringLiteral("&Attach=") + kodiert(anhang);
}

void frmError::cmdOK_Click() {
  // done(Accepted) closes the dialog and ends its modal loop.
  schritt_in_fehlerroutine("frmError.cmdOK_Click", [&] { done(QDialog::Accepted); });
}

void frmError::cmdExit_Click() {
  programm_abbrechen();
  // Only reached when a test replaced the end of the process.
  hide();
}

void frmError::cmdDetails_Click() {
  schritt_in_fehlerroutine("frmError.cmdDetails_Click", [&] {
    // A toggle: the first click gives the tall form and "<< D&etails", the second restores the
    // small one.
    const bool auf = cmdDetails->text() == kDetailsAuf;
    setFixedSize(kBreite, auf ? kHoeheGross : kHoeheKlein);
    txtDetails->setVisible(auf);
    cmdDetails->setText(auf ? kDetailsZu : kDetailsAuf);
  });
}

void frmError::cmdbugreport_Click() {
  schritt_in_fehlerroutine("frmError.cmdbugreport_Click", [&] {
    // A mail program that fails to open leaves only a line on stderr, and the dialog stays as it
    // is.
    if (!platform::openUrl(Bugreport_Link(details_)))
      std::fprintf(stderr, "frmError.cmdbugreport_Click: the mail program could not be opened\n");
  });
}

void frmError::reject() {
  // A disabled "O&K" keeps the dialog open.
  if (cmdOK->isEnabled()) cmdOK_Click();
}
