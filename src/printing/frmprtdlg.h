#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The print dialog: the printer for the rest of the run, its driver's properties, and the
// document, the findings sheet or the notes of the examination the main window shows.
class frmprtdlg : public QDialog {
  Q_OBJECT
 public:
  // The loaded dialog, loading it (Form_Load) first when needed; nullptr when it closed
  // itself while loading (no printer installed).
  static frmprtdlg* instanz();
  // The loaded dialog, or nullptr while it is unloaded.
  static frmprtdlg* geladen();
  // Hides the dialog (ending a modal run) and frees it once the event loop regains control.
  static void entladen();

  std::array<QLabel*, 4> Label1{};  // 1 "Name:", 2 "Status:", 3 "Wo?"
  QComboBox* cbxprinters;
  QLabel* lblStatus;
  QLabel* lblPort;
  QPushButton* cmdPropert;
  QGroupBox* frawas;
  std::array<QRadioButton*, 3> optwas{};  // 0 findings sheet, 1 notes, 2 never offered
  QGroupBox* frawahl;                     // never offered
  std::array<QRadioButton*, 2> optqal{};
  QLabel* imgmax;
  QPushButton* cmdOK;
  QPushButton* cmdCANCEL;

  // The printer that was current when the dialog was loaded.
  QString standarddrucker;

  // The system's default printer and the port of the printer named in the printer box.
  QString GetCurrPrinter();
  QString GetPrinterPort();
  void GetPrinter();
  void GetPort();
  void ListPrinters();

  void Form_Load();
  void cbxPrinters_Click();
  void cmdPropert_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

 public slots:
  void reject() override;  // Escape: as Abbruch

 protected:
  void closeEvent(QCloseEvent* event) override;  // the close box: as Abbruch

 private:
  frmprtdlg();
  // The printer box's text: set from code it selects the matching entry, else none.
  void setze_druckertext(const QString& text);
  QString druckertext_;       // what the last setze_druckertext asked for
  bool abgebrochen_ = false;  // Form_Load found no printer
};

// Opens the print dialog afresh for the examination the main window shows: modal (the print
// buttons) or modeless (the menu entry). An open dialog is brought to the front instead.
void zeige_druckdialog(bool modal);
// The print buttons' entry: the dialog, modal, without an owner window.
void DruckGDI();
