/*
 * Rebuilds the text a receive view shows as one string and compares its end with the bytes the far
 * end sent. Shown turns the view's lines back into a stream, with '\r' where byte 13 ended a line.
 * MatchingTail walks the tail backwards, one rendered cell per byte, or leaves decoded text to
 * MatchingDecodedTail.
 */
#include "view_meter.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>

#include "shell/recv_view.h"
#include "views/hex_text.h"
#include "views/receive_model.h"
#include "views/text_decoder.h"

namespace pvbench {

namespace {

constexpr QChar kByte13 = u'\r';

}  // namespace

ViewMeter::ViewMeter(const pv::RecvView* view, Kind kind, pv::TextEncoding encoding, bool timeOfDay)
    : view_(view),
      kind_(kind),
      encoding_(kind == Text ? encoding : pv::TextEncoding::Bytes),
      timeOfDay_(timeOfDay),
      cellWidth_(kind == Text ? 1 : 3),
      // A line ends when its count exceeds the limit: 81 characters, or 54 cells of three.
      fullLine_(kind == Text ? pv::ReceiveModel::kTextLineLimit + 1
                             : (pv::ReceiveModel::kHexLineLimit / 3 + 1) * 3) {}

QString ViewMeter::Render(uint8_t byte) const {
    // Checked first so that byte 13 always renders as the '\r' that Shown puts at line ends, never
    // through TextCharFor or HexCell.
    if (byte == 13) {
        return QString(kByte13);
    }
    if (kind_ == Text) {
        return QString(pv::ReceiveModel::TextCharFor(byte));
    }
    return QString(reinterpret_cast<const QChar*>(pv::HexCell(byte)), 3);
}

QString ViewMeter::Shown() const {
    QString shown;
    QStringList lines = view_->toPlainText().split(QLatin1Char('\n'));
    if (timeOfDay_) {
        // "hh:mm:ss.mmm " before every line begun, not part of what arrived.
        static const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
        for (QString& line : lines) {
            line.remove(stamp);
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        shown += lines[i];
        // A line of exactly fullLine_ characters was ended by length, so no '\r' joins it to the
        // next. The last line never gets one.
        if (i + 1 < lines.size() && lines[i].size() != fullLine_) {
            shown += kByte13;
        }
    }
    return shown;
}

size_t ViewMeter::MatchingDecodedTail(const std::vector<uint8_t>& tail) const {
    // With no byte 10 in the tail there is no known character start, so nothing is checked and 0
    // is returned.
    const auto start = std::find(tail.begin(), tail.end(), uint8_t{10});
    if (start == tail.end()) {
        return 0;
    }
    pv::TextDecoder decoder(encoding_);
    QString expected;
    char32_t chars[pv::TextDecoder::kMaxChars];
    for (auto it = start; it != tail.end(); ++it) {
        const int n = decoder.Feed(*it, chars);
        for (int k = 0; k < n; ++k) {
            expected += chars[k] == 13  ? QString(kByte13)
                        : chars[k] < 32 ? QString(pv::ReceiveModel::TextCharFor(chars[k]))
                                        : QString::fromUcs4(&chars[k], 1);
        }
    }
    // All or nothing: endsWith gives no count of the bytes matched.
    return Shown().endsWith(expected) ? tail.size() : 0;
}

size_t ViewMeter::MatchingTail(const std::vector<uint8_t>& tail) const {
    if (encoding_ != pv::TextEncoding::Bytes) {
        return MatchingDecodedTail(tail);
    }
    const QString shown = Shown();
    size_t matched = 0;
    qsizetype end = shown.size();
    // Each byte's cell must sit just before the cells already matched. The count stops at the
    // first mismatch or when the shown text runs out.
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
