#pragma once

#include <QString>

#include <vector>

namespace pv {

// Where the rows of one line start when it is wrapped to `width`. A row breaks after the last
// blank that fits, so a hex cell never splits, or before the first character that does not
// fit when the row has no blank; blanks at the end of a row may pass the width, and every row
// holds at least one character, never half of one past U+FFFF. `advance(i, x)` is how far the
// character at i moves the pen from x (a tab depends on where it starts; the second half of a
// pair is not asked). `starts` gets 0 and the start of every further row.
template <typename Advance>
void WrapRows(const QString& line, double width, Advance&& advance, std::vector<int>& starts) {
    starts.assign(1, 0);
    double x = 0;
    int afterBlank = 0;  // where the row may break: after its last blank, 0 for none yet
    const int n = static_cast<int>(line.size());
    for (int i = 0; i < n; ++i) {
        const QChar ch = line[i];
        if (ch.isLowSurrogate() && i > 0 && line[i - 1].isHighSurrogate()) {
            continue;  // the pair went as one
        }
        const double w = advance(i, x);
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t')) {
            x += w;
            afterBlank = i + 1;
            continue;
        }
        if (x + w > width && i > starts.back()) {
            const int start = afterBlank > starts.back() ? afterBlank : i;
            starts.push_back(start);
            x = 0;
            for (int j = start; j < i; ++j) {
                if (!(line[j].isLowSurrogate() && j > 0 && line[j - 1].isHighSurrogate())) {
                    x += advance(j, x);
                }
            }
        }
        x += w;
    }
}

}  // namespace pv
