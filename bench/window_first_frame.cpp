// The time to a window's first frame, for bench/compare.py to take with hyperfine:
//   window-first-frame trivial       a QDialog with one label
//   window-first-frame window DIR    the main window started in DIR, with its remembered list
//   window-first-frame window DIR N  the same, to the first frame that shows N games listed
// Each shows its window and ends the process as soon as that frame is painted, without closing
// anything, so that neither side writes a file or pays for its teardown.
#include "ui/builder_dlg.h"
#include "ui/qt/builder_window.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QWindow>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unistd.h>

namespace {

// Ends the process once a frame of `window` has been painted and flushed while `ready` holds.
// A frame comes from the window system's expose of the window or Qt's update request to it,
// handled here in place, so that the process ends as soon as the frame is out.
class FirstFrame : public QObject {
  public:
    FirstFrame(QWidget* window, std::function<bool()> ready) : m_window(window), m_ready(std::move(ready)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            m_painted = true;
        const bool frame = (event->type() == QEvent::Expose && watched == m_window->windowHandle()) ||
                           (event->type() == QEvent::UpdateRequest && watched == m_window);
        if (!frame) return false;
        m_painted = false;
        watched->event(event);
        if (m_painted && m_ready()) _exit(0);
        return true;
    }

  private:
    QWidget* m_window;
    std::function<bool()> m_ready;
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    const bool trivial = argc == 2 && std::strcmp(argv[1], "trivial") == 0;
    const bool window = (argc == 3 || argc == 4) && std::strcmp(argv[1], "window") == 0;
    if (!trivial && !window) {
        std::fprintf(stderr, "usage: window-first-frame trivial | window FOLDER [GAMES]\n");
        return 2;
    }
    QApplication application(argc, argv);
    if (trivial) {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Faldrane"), &dialog));
        FirstFrame first(&dialog, [] { return true; });
        application.installEventFilter(&first);
        dialog.show();
        return application.exec();
    }
    faldrane::ui::qt::BuilderWindow builder;
    faldrane::ui::CBuilderDlg dlg(builder, faldrane::ui::DialogOptions{nullptr, argv[2]});
    const int games = argc == 4 ? std::atoi(argv[3]) : 0;
    FirstFrame first(&builder, [&] { return builder.listCount() >= games; });
    application.installEventFilter(&first);
    builder.start(dlg);
    return application.exec();
}
