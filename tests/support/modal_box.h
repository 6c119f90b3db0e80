#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace pvtest {

// What a modal message box showed before the test closed it.
struct BoxSeen {
    bool shown = false;
    QString title;
    QString text;
    QString detail;           // the text below the main text
    bool detailPlain = true;  // the detail is shown as plain text, never as markup
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    bool okButton = false;
    QString okText;  // the OK button's text as shown, in the toolkit's language
};

// Runs `action`, which is expected to open a modal message box, during the action or after it;
// the box is read and closed with OK as soon as it appears. Returns what it showed (shown =
// false if none came within `timeoutMs`).
BoxSeen CloseNextBox(const std::function<void()>& action, int timeoutMs = 5000);

}  // namespace pvtest
