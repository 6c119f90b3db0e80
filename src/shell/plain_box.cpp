#include "plain_box.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace pv {

namespace {

// The width of the longest line of `text`, with a character's room to spare for the margins
// a selectable label keeps around its text.
int PlainTextWidth(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest + metrics.height();
}

}  // namespace

void ShowPlainBox(QWidget* parent, const QString& caption, const QString& text,
                  const QString& detail) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // a plain box: no picture anywhere
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
        // The detail carries typed names and paths: never let one read as markup.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
            // Wide enough that a command in it stays on one line, and it can be copied.
            label->setMinimumWidth(std::min(PlainTextWidth(label->fontMetrics(), detail), 600));
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        } else {
            box.setInformativeText(Qt::convertFromPlainText(detail));
        }
    }
    box.exec();
}

void OpenPlainBox(QWidget* parent, const QString& caption, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

}  // namespace pv
