#include "view_meter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>

#include "views/hex_text.h"
#include "views/receive_model.h"

namespace pvbench {

namespace {

constexpr QChar kByte13 = u'\r';

}  // namespace

ViewMeter::ViewMeter(QTextDocument* doc, Kind kind)
    : doc_(doc),
      kind_(kind),
      cellWidth_(kind == Text ? 1 : 3),
      // A line ends when its count exceeds the limit: 81 characters, or 54 cells of three.
      fullLine_(kind == Text ? pv::ReceiveModel::kTextLineLimit + 1
                             : (pv::ReceiveModel::kHexLineLimit / 3 + 1) * 3) {}

QString ViewMeter::Render(uint8_t byte) const {
    if (byte == 13) {
        return QString(kByte13);
    }
    if (kind_ == Text) {
        return QString(pv::ReceiveModel::TextCharFor(byte));
    }
    return QString(reinterpret_cast<const QChar*>(pv::HexCell(byte)), 3);
}

size_t ViewMeter::MatchingTail(const std::vector<uint8_t>& tail) const {
    QString shown;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
        const QString line = b.text();
        shown += line;
        if (b.next().isValid() && line.size() != fullLine_) {
            shown += kByte13;
        }
    }
    size_t matched = 0;
    qsizetype end = shown.size();
    for (auto it = tail.rbegin(); it != tail.rend(); ++it, ++matched) {
        const QString cell = Render(*it);
        if (end < cell.size() || QStringView(shown).mid(end - cell.size(), cell.size()) != cell) {
            break;
        }
        end -= cell.size();
    }
    return matched;
}

}  // namespace pvbench
