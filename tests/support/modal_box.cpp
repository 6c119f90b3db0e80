#include "modal_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

namespace pvtest {

BoxSeen CloseNextBox(const std::function<void()>& action, int timeoutMs) {
    BoxSeen seen;
    QElapsedTimer clock;
    clock.start();
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            seen.shown = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.detail = box->informativeText();
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text() == seen.detail && !seen.detail.isEmpty()) {
                    seen.detailPlain = label->textFormat() == Qt::PlainText;
                }
            }
            seen.icon = box->icon();
            seen.buttonCount = static_cast<int>(box->buttons().size());
            seen.okButton = box->button(QMessageBox::Ok) != nullptr;
            if (seen.okButton) {
                seen.okText = box->button(QMessageBox::Ok)->text();
            }
            box->done(QMessageBox::Ok);
            watcher.stop();
        } else if (clock.elapsed() > timeoutMs) {
            watcher.stop();
        }
    });
    watcher.start();
    action();
    // A box may also come after the action returns, when what it started ends later (a
    // connect): the watcher goes on until it saw one or the time is up.
    while (watcher.isActive()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return seen;
}

}  // namespace pvtest
