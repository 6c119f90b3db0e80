/*
 * Checks how names from an enumerator become the offered port list. BuildPortList strips blanks
 * and characters below 32 from both ends of each name but keeps everything else, including inner
 * blanks, empty names, duplicates and order. It falls back to COM1 through COM16 when nothing is
 * found or the enumerator throws. BuildPortEntries trims names and descriptions alike, and
 * PortToolTip joins the two.
 */
#include "app/port_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct PortListCase {
    const char* label;
    QStringList enumerated;
    QStringList expected;
};

// Readable in a failure message, control characters included.
std::vector<std::string> Shown(const QStringList& names) {
    std::vector<std::string> shown;
    for (const QString& name : names) {
        std::string text;
        for (QChar c : name) {
            text += c.unicode() < 32 || c.unicode() > 126
                        ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar('0')).toStdString()
                        : std::string(1, static_cast<char>(c.unicode()));
        }
        shown.push_back(text);
    }
    return shown;
}

// The list BuildPortList is expected to offer when enumeration yields nothing or throws.
QStringList Fallback() {
    QStringList names;
    for (int i = 1; i <= 16; ++i) {
        names << QStringLiteral("COM%1").arg(i);
    }
    return names;
}

TEST(PortList, BuildsTheOfferedNames) {
    // U+00A0 is a Unicode space but not below 32, and the case using it shows it is kept at both
    // ends.
    const QString nbsp = QString(QChar(0x00A0));
    const PortListCase cases[] = {
        {"blanks and tabs", {"  ttyS0\t", "\tttyUSB0 "}, {"ttyS0", "ttyUSB0"}},
        {"line ends", {"\r\nttyACM0\r\n"}, {"ttyACM0"}},
        {"other controls",
         {QString("\x01\x1f"
                  "ttyS1\x7f")
              .append(QChar(0))
              .prepend(QChar(0))},
         {QString("ttyS1\x7f")}},
        {"inner blanks kept", {" my port "}, {"my port"}},
        {"unicode space is not a control", {nbsp + "ttyS2" + nbsp}, {nbsp + "ttyS2" + nbsp}},
        {"non-ascii survives the locale",
         {QString::fromUtf8("ttyÜ0")},
         {QString::fromUtf8("ttyÜ0")}},
        {"empty and blank names stay", {"", " \t\r\n"}, {"", ""}},
        {"duplicates kept", {"ttyS0", " ttyS0", "ttyS0"}, {"ttyS0", "ttyS0", "ttyS0"}},
        {"order kept", {"ttyUSB1", "ttyS0", "ttyACM2"}, {"ttyUSB1", "ttyS0", "ttyACM2"}},
        {"nothing found", {}, Fallback()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList input = c.enumerated;
        // The enumerator is passed as a callable, so each case feeds its own list without touching
        // the system.
        EXPECT_EQ(Shown(pv::BuildPortList([&] { return input; })), Shown(c.expected));
    }
}

TEST(PortList, DescriptionsBecomeToolTipsBesideTheBareName) {
    // The tooltip shows the description with its doubled inner blank reduced to one, and an empty
    // description gives an empty tooltip rather than a name with a dash.
    const QList<pv::PortEntry> found = {{" ttyUSB0\n", " FT232R  USB UART "}, {"ttyS0", ""}};
    const QList<pv::PortEntry> offered = pv::BuildPortEntries([&] { return found; });
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].name, "ttyUSB0");
    EXPECT_EQ(pv::PortToolTip(offered[0]), "ttyUSB0 - FT232R USB UART");
    EXPECT_EQ(offered[1].name, "ttyS0");
    EXPECT_EQ(pv::PortToolTip(offered[1]), "");
}

TEST(PortList, AFailingEnumerationGivesTheFallback) {
    const QStringList offered =
        pv::BuildPortList([]() -> pv::PortEntries { throw std::runtime_error("udev gone"); });
    EXPECT_EQ(offered, Fallback());
}

TEST(PortList, SystemEnumerationRuns) {
    pv::PortEntries found;
    EXPECT_NO_THROW(found = pv::SystemPorts());
    for (const pv::PortEntry& port : found.entries) {
        // System ports are reported by bare name, never as a path starting with '/'.
        EXPECT_FALSE(port.name.startsWith('/')) << port.name.toStdString();
    }
    EXPECT_NO_THROW(pv::BuildPortList());
}

}  // namespace
