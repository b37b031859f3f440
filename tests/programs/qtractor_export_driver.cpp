// Qtractor's own audio export (Track > Export Tracks > Audio), driven from inside Qtractor
// for a test: Qtractor has no command line for it. Preloaded into Qtractor, the module
// reads requests from the FIFO PELORIN_QTRACTOR_EXPORT_REQUESTS names, one line each: the
// file to export to. For each it opens the export dialog through Qtractor's action, asks
// for a WAV file of 32-bit floats, the session's range and the master bus, accepts, and
// appends what happened to the file PELORIN_QTRACTOR_EXPORT_REPORT names, a line an event:
//   listening              requests are taken
//   title TEXT             Qtractor's main window has a new title
//   range START END        the range the dialog shows, in frames
//   done MICROSECONDS      the dialog accepted and gone, the file written
//   failed WHY             nothing more comes of the request
//   message TEXT           Qtractor shows a message box meanwhile
// Qtractor's dialog runs the export before it closes (its own event loop turning), so the
// module waits for nothing. Its actions and widgets are found by the object names Qtractor's
// forms give them.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const char* const kMainWindow = "qtractorMainForm";
const char* const kExportAction = "trackExportAudioAction";
const char* const kExportDialog = "qtractorExportForm";

class ExportDriver : public QObject {
 public:
  ExportDriver(int requests, std::string report) : requests_(requests), report_(std::move(report)) {
    notifier_ = new QSocketNotifier(requests_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    Report("listening");
  }
  ~ExportDriver() override { close(requests_); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    // Qtractor names its main window after the session file once the session is open.
    if (event->type() == QEvent::WindowTitleChange && static_cast<QWidget*>(watched)->isWindow() &&
        watched->objectName() == kMainWindow)
      Report("title " + static_cast<QWidget*>(watched)->windowTitle().toStdString());
    if (event->type() != QEvent::Show || file_.isEmpty()) return false;
    if (auto* box = qobject_cast<QMessageBox*>(watched)) {
      Report("message " + box->text().simplified().toStdString());
    } else if (auto* dialog = qobject_cast<QDialog*>(watched);
               dialog && !filling_ && dialog->objectName() == kExportDialog) {
      filling_ = true;
      // Filled once the dialog's own event loop turns, after it has set itself up.
      QTimer::singleShot(0, dialog, [this, dialog] { Fill(dialog); });
    }
    return false;
  }

 private:
  void Read() {
    char bytes[4096];
    ssize_t count;
    while ((count = read(requests_, bytes, sizeof bytes)) > 0) pending_.append(bytes, static_cast<std::size_t>(count));
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      const std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty()) Begin(QString::fromStdString(line));
    }
  }

  void Begin(const QString& file) {
    if (!file_.isEmpty()) return Report("failed a request came while another was under way");
    QAction* action = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (!action) action = window->findChild<QAction*>(kExportAction);
    if (!action) return Report("failed Qtractor has no action " + std::string(kExportAction));
    if (!action->isEnabled()) return Report("failed the action " + std::string(kExportAction) + " is disabled");
    file_ = file;
    filling_ = false;
    // Out of the notifier's call: the dialog runs an event loop of its own.
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
  }

  void Fill(QDialog* dialog) {
    const std::string why = FillIn(dialog);
    if (!why.empty()) {
      Finish("failed " + why);
      dialog->reject();
      return;
    }
    QElapsedTimer took;
    took.start();
    // Returns once Qtractor has exported and closed the dialog.
    dialog->findChild<QDialogButtonBox*>("DialogButtonBox")->button(QDialogButtonBox::Ok)->click();
    const qint64 micros = took.nsecsElapsed() / 1000;
    Finish(dialog->isVisible() ? std::string("failed the dialog stayed open after OK")
                               : "done " + std::to_string(micros));
  }

  // Empty when the dialog is filled in and may be accepted, else what is wrong.
  std::string FillIn(QDialog* dialog) {
    auto* path = dialog->findChild<QComboBox*>("AudioExportPathComboBox");
    auto* type = dialog->findChild<QComboBox*>("AudioExportTypeComboBox");
    auto* format = dialog->findChild<QComboBox*>("AudioExportFormatComboBox");
    auto* session = dialog->findChild<QRadioButton*>("SessionRangeRadioButton");
    auto* units = dialog->findChild<QComboBox*>("FormatComboBox");
    auto* start = dialog->findChild<QAbstractSpinBox*>("ExportStartSpinBox");
    auto* end = dialog->findChild<QAbstractSpinBox*>("ExportEndSpinBox");
    auto* buses = dialog->findChild<QListWidget*>("ExportBusNameListBox");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("DialogButtonBox");
    if (!path || !type || !format || !session || !units || !start || !end || !buses || !buttons ||
        !buttons->button(QDialogButtonBox::Ok))
      return "the export dialog lacks a widget it had: " + WidgetNames(dialog);
    path->setEditText(file_);
    if (!Choose(type, "WAV Microsoft") || !Choose(format, "Float 32-Bit") || !Choose(units, "Frames"))
      return "the export dialog offers no WAV file of 32-bit floats, or no frames";
    // The dialog follows a person's choice of units (activated), not the index set.
    emit units->activated(units->currentIndex());
    session->click();
    const QList<QListWidgetItem*> master = buses->findItems("Master", Qt::MatchExactly);
    if (master.isEmpty()) return "the export dialog offers no master bus";
    buses->setCurrentItem(master.front());
    master.front()->setSelected(true);
    QMetaObject::invokeMethod(dialog, "stabilizeForm");
    Report("range " + start->text().toStdString() + " " + end->text().toStdString());
    if (!buttons->button(QDialogButtonBox::Ok)->isEnabled()) return "the export dialog's OK stays disabled";
    return {};
  }

  // Chooses the item that reads `text` (spaces aside).
  static bool Choose(QComboBox* box, const QString& text) {
    for (int i = 0; i < box->count(); ++i) {
      if (box->itemText(i).simplified() == text) {
        box->setCurrentIndex(i);
        return true;
      }
    }
    return false;
  }

  static std::string WidgetNames(QWidget* dialog) {
    std::string names;
    for (QWidget* widget : dialog->findChildren<QWidget*>())
      if (!widget->objectName().isEmpty()) names += widget->objectName().toStdString() + " ";
    return names;
  }

  void Finish(const std::string& line) {
    file_.clear();
    Report(line);
  }

  void Report(const std::string& line) const {
    const int file = open(report_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) return;
    const std::string text = line + "\n";
    // One write a line: the test never reads half of one.
    if (write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      // The test then waits for a line that never comes, and its time-out says so.
    }
    close(file);
  }

  int requests_;
  std::string report_;
  QSocketNotifier* notifier_ = nullptr;
  std::string pending_;
  QString file_;  // the request under way; empty when none
  bool filling_ = false;
};

void StartExportDriver() {
  const char* requests = std::getenv("PELORIN_QTRACTOR_EXPORT_REQUESTS");
  const char* report = std::getenv("PELORIN_QTRACTOR_EXPORT_REPORT");
  if (!requests || !report) return;
  const std::string requestPath = requests, reportPath = report;
  // Programs Qtractor starts (its plug-in scanner) are not driven.
  unsetenv("PELORIN_QTRACTOR_EXPORT_REQUESTS");
  unsetenv("PELORIN_QTRACTOR_EXPORT_REPORT");
  // Called while the application is still being made: the driver starts with its event loop.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [requestPath, reportPath] {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
        // Read and write, so that the test closing its end never reads as the end of the FIFO.
        const int requests = open(requestPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (requests < 0) return;
        auto* driver = new ExportDriver(requests, reportPath);
        driver->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(driver);
      },
      Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartExportDriver)
