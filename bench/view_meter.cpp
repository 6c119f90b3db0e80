#include "view_meter.h"

#include <algorithm>
#include <chrono>

#include "shell/recv_view.h"
#include "views/hex_text.h"
#include "views/receive_model.h"

namespace pvbench {

namespace {

constexpr QChar kByte13 = u'\r';

}  // namespace

ViewMeter::ViewMeter(const pv::RecvView* view, Kind kind)
    : view_(view),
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
    const QStringList lines = view_->toPlainText().split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        shown += lines[i];
        if (i + 1 < lines.size() && lines[i].size() != fullLine_) {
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
