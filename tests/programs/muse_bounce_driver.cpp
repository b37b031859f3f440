// MusE's own Bounce to File (Audio > Render Downmix to a File...), driven from inside MusE
// for a test: MusE has no command line for it. Preloaded into MusE, the module reads
// requests from the FIFO PELORIN_MUSE_BOUNCE_REQUESTS names, one line each: the file to
// bounce to. For each it triggers MusE's action, asks in its dialog for a stereo WAV file
// of 32-bit floats, accepts, and appends what happened to the file
// PELORIN_MUSE_BOUNCE_REPORT names, a line an event:
//   listening              requests are taken
//   title TEXT             MusE's main window has a new title
//   done MICROSECONDS      the bounce ran and ended, from accepting the dialog
//   failed WHY             nothing more comes of the request
//   message TEXT           MusE shows a message box meanwhile
// MusE bounces the song's range from its left to its right locator with its transport
// recording, the record button checked; the button's release is the bounce's end.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const char* const kMainWindow = "MusEGui::MusE";
const char* const kAudioMenu = "&Audio";
const char* const kBounceAction = "Render Downmix to a File...";
const char* const kRecordAction = "Record";
const char* const kBounceDialog = "MixdownFileDialogBase";

class BounceDriver : public QObject {
 public:
  BounceDriver(int requests, std::string report) : requests_(requests), report_(std::move(report)) {
    notifier_ = new QSocketNotifier(requests_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    Report("listening");
  }
  ~BounceDriver() override { close(requests_); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::WindowTitleChange && widget->isWindow() &&
        std::string(widget->metaObject()->className()) == kMainWindow)
      Report("title " + widget->windowTitle().toStdString());
    if (event->type() != QEvent::Show || file_.isEmpty()) return false;
    if (auto* box = qobject_cast<QMessageBox*>(watched)) {
      Report("message " + box->text().simplified().toStdString());
    } else if (auto* dialog = qobject_cast<QDialog*>(watched);
               dialog && !filling_ && dialog->objectName() == kBounceDialog) {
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

  // MusE fills its Audio menu as it opens, and makes its actions then.
  static QAction* MenuAction(const QString& menuTitle, const QString& text) {
    for (QWidget* widget : QApplication::allWidgets()) {
      auto* menu = qobject_cast<QMenu*>(widget);
      if (!menu || menu->title() != menuTitle) continue;
      emit menu->aboutToShow();
      for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    }
    return nullptr;
  }

  static QAction* CheckableAction(const QString& text) {
    for (QWidget* window : QApplication::topLevelWidgets())
      for (QAction* action : window->findChildren<QAction*>())
        if (action->isCheckable() && action->text() == text) return action;
    return nullptr;
  }

  void Begin(const QString& file) {
    if (!file_.isEmpty()) return Report("failed a request came while another was under way");
    QAction* bounce = MenuAction(kAudioMenu, kBounceAction);
    if (!bounce) return Report("failed MusE has no action " + std::string(kBounceAction));
    if (!bounce->isEnabled()) return Report("failed the action " + std::string(kBounceAction) + " is disabled");
    QAction* record = CheckableAction(kRecordAction);
    if (!record) return Report("failed MusE has no action " + std::string(kRecordAction));
    if (record->isChecked()) return Report("failed MusE is recording already");
    file_ = file;
    filling_ = false;
    recording_ = false;
    record_ = record;
    connect(record, &QAction::toggled, this, [this](bool on) { Recorded(on); });
    // Out of the notifier's call: the dialog runs an event loop of its own.
    QMetaObject::invokeMethod(bounce, &QAction::trigger, Qt::QueuedConnection);
  }

  void Fill(QDialog* dialog) {
    auto* path = dialog->findChild<QLineEdit*>("editPath");
    auto* channels = dialog->findChild<QComboBox*>("comboChannel");
    auto* format = dialog->findChild<QComboBox*>("comboFormat");
    auto* ok = dialog->findChild<QPushButton*>("buttonOk");
    if (!path || !channels || !format || !ok) {
      Finish("failed the bounce dialog lacks a widget it had");
      dialog->reject();
      return;
    }
    path->setText(file_);
    if (!Choose(channels, "Stereo") || !Choose(format, "wav, 32 Bit (float)")) {
      Finish("failed the bounce dialog offers no stereo WAV file of 32-bit floats");
      dialog->reject();
      return;
    }
    took_.start();
    // MusE starts the bounce once the dialog is gone, and runs it in its audio thread.
    ok->click();
    if (dialog->isVisible()) Finish("failed the dialog stayed open after OK");
  }

  void Recorded(bool on) {
    if (file_.isEmpty()) return;
    if (on) {
      recording_ = true;
    } else if (recording_) {
      Finish("done " + std::to_string(took_.nsecsElapsed() / 1000));
    }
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

  void Finish(const std::string& line) {
    if (record_) disconnect(record_, &QAction::toggled, this, nullptr);
    record_ = nullptr;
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
  bool recording_ = false;
  QAction* record_ = nullptr;
  QElapsedTimer took_;
};

void StartBounceDriver() {
  const char* requests = std::getenv("PELORIN_MUSE_BOUNCE_REQUESTS");
  const char* report = std::getenv("PELORIN_MUSE_BOUNCE_REPORT");
  if (!requests || !report) return;
  const std::string requestPath = requests, reportPath = report;
  // Programs MusE starts (its plug-in scanner) are not driven.
  unsetenv("PELORIN_MUSE_BOUNCE_REQUESTS");
  unsetenv("PELORIN_MUSE_BOUNCE_REPORT");
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // MusE's arranger reads the clipboard's data as a project opens, and Qt's offscreen
  // platform has none to give until something is put there.
  QApplication::clipboard()->setMimeData(new QMimeData);
  // Called while the application is still being made: the driver starts with its event loop.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [requestPath, reportPath] {
        // Read and write, so that the test closing its end never reads as the end of the FIFO.
        const int requests = open(requestPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (requests < 0) return;
        auto* driver = new BounceDriver(requests, reportPath);
        driver->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(driver);
      },
      Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartBounceDriver)
