#pragma once

#include <QString>

#include <vector>

namespace pv {

// Where the rows of one line start when it is wrapped to `width`. A row breaks after the last
// blank that fits, so a hex cell never splits, or before the first character that does not
// fit when the row has no blank; blanks at the end of a row may pass the width, and every row
// holds at least one character. `advance(ch, x)` is how far `ch` moves the pen from x (a tab
// depends on where it starts). `starts` gets 0 and the start of every further row.
template <typename Advance>
void WrapRows(const QString& line, double width, Advance&& advance, std::vector<int>& starts) {
    starts.assign(1, 0);
    double x = 0;
    int afterBlank = 0;  // where the row may break: after its last blank, 0 for none yet
    const int n = static_cast<int>(line.size());
    for (int i = 0; i < n; ++i) {
        const QChar ch = line[i];
        const double w = advance(ch, x);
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
                x += advance(line[j], x);
            }
        }
        x += w;
    }
}

}  // namespace pv
