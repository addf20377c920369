#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The error dialog. ShowErrMsg creates one for every error and deletes it afterwards.
class frmError : public QDialog {
  Q_OBJECT

 public:
  // The two heights: 1785 and 3375 twips.
  static constexpr int kHoeheKlein = 119;
  static constexpr int kHoeheGross = 225;
  static constexpr int kBreite = 500;

  explicit frmError(QWidget* parent = nullptr);

  QPlainTextEdit* txtMsg;
  QPlainTextEdit* txtDetails;
  std::array<QLabel*, 3> imgImage;  // error, warning (never shown), information
  QPushButton* cmdOK;
  QPushButton* cmdExit;
  QPushButton* cmdDetails;
  QPushButton* cmdbugreport;

  // Error layout: caption "Fehler", error icon, all four buttons, short height.
  void SetForm();
  // Information layout: caption "Information", information icon, no "&Abbruch" unless
  // the error is fatal (a disabled "O&K" must leave a way out).
  void SetzeInformationsform(bool fatal);

  // The details text (CR LF line ends) shown in txtDetails and sent with the bug report.
  void SetzeDetails(const QString& details);
  const QString& Details() const { return details_; }
  void SetzeMeldung(const QString& text);

  // What txtMsg shows: the error text unchanged.
  static QString ChangeErrMsg(int32_t nummer, const QString& text, const QString& label);
  // Appends text, CR LF and the line end of the write to "Errorlog.txt" in the program
  // folder (Windows-1252). Never reports through the error routine: on failure it returns
  // false and puts the reason into fehler.
  static bool WritetoLog(const QString& text, QString* fehler = nullptr);
  // The details block for one error; every line ends with CR LF.
  static QString Detailblock(int32_t nummer, const QString& text, const QString& loesung,
                             int letzterSystemfehler, const QString& quelle, const QString& label,
                             const QDateTime& zeit);
  // The error-report mail link for a details text.
  static QString Bugreport_Link(const QString& details);

  void cmdOK_Click();
  void cmdExit_Click();
  void cmdDetails_Click();
  void cmdbugreport_Click();

  // Escape and the close box act as "O&K", and do nothing while "O&K" is disabled.
  void reject() override;

 private:
  void ordneKnoepfe();
  QString details_;
};
