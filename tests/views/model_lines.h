#pragma once

// Feeding a receive model and reading back the lines of its views, for the model's tests.
#include <QByteArray>
#include <QStringList>

#include "views/receive_model.h"

namespace pv {

inline void Feed(ReceiveModel& model, const QByteArray& bytes) {
    model.ShowReceived(reinterpret_cast<const uint8_t*>(bytes.constData()),
                       static_cast<size_t>(bytes.size()));
}

// A view's lines: text after the last line end is a line only if it is not empty.
inline QStringList Lines(const ReceiveModel& m, ReceiveModel::View view) {
    QStringList lines = m.Lines(view).Text().split(QChar('\n'));
    if (lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Each text line's mark: R right, W wrong, . none.
inline QString Marks(const ReceiveModel& m) {
    QString marks;
    for (int i = 0; i < Lines(m, ReceiveModel::Text).size(); ++i) {
        const LineMark mark = m.Lines(ReceiveModel::Text).Tag(i).mark;
        marks += mark == LineMark::Right ? 'R' : mark == LineMark::Wrong ? 'W' : '.';
    }
    return marks;
}

}  // namespace pv
