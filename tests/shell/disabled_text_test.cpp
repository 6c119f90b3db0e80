#include "shell/disabled_text.h"

#include <gtest/gtest.h>

namespace pv {
namespace {

TEST(DisabledText, ContrastAsTheGuidelinesCountIt) {
    EXPECT_DOUBLE_EQ(RelativeLuminance(Qt::black), 0.0);
    EXPECT_DOUBLE_EQ(RelativeLuminance(Qt::white), 1.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(QColor(0x777777), QColor(0x777777)), 1.0);
    // The style's grey on the sky blue of a locked field: unreadable.
    EXPECT_NEAR(ContrastRatio(QColor(0xABABAB), QColor(0xA6CAF0)), 1.35, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0x767676), Qt::white), 4.54, 0.01);
    // Each channel counts by its own weight: pure green is far lighter than pure blue.
    EXPECT_NEAR(RelativeLuminance(QColor(0x00FF00)), 0.7152, 1e-9);
    EXPECT_NEAR(RelativeLuminance(QColor(0x0000FF)), 0.0722, 1e-9);
}

TEST(DisabledText, ReadsOnEveryBackgroundAndStaysGrey) {
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xEFEFEF));
    light.setColor(QPalette::Button, QColor(0xEFEFEF));
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::Disabled, QPalette::Text, QColor(0xABABAB));
    const QColor sky(0xA6CAF0);

    const QPalette p = WithReadableDisabledText(light, {sky});
    const QColor grey = p.color(QPalette::Disabled, QPalette::Text);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        EXPECT_EQ(p.color(QPalette::Disabled, text), grey);
    }
    for (const QColor& back : {sky, QColor(0xEFEFEF), QColor(Qt::white)}) {
        EXPECT_GE(ContrastRatio(grey, back), kDisabledTextContrast) << back.name().toStdString();
    }
    // As light as that allows: one step lighter no longer reads on the sky blue.
    const int next = grey.red() + 1;
    EXPECT_LT(ContrastRatio(QColor(next, next, next), sky), kDisabledTextContrast);
    EXPECT_GE(ContrastRatio(grey, Qt::black), 2.0);  // still far from live black text
    // The live groups are left alone.
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Text), QColor(Qt::black));
}

TEST(DisabledText, ADarkPaletteGetsALighterGrey) {
    QPalette dark;
    for (QPalette::ColorRole back : {QPalette::Window, QPalette::Button, QPalette::Base}) {
        dark.setColor(back, QColor(0x202020));
    }
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x505050));
    const QColor grey =
        WithReadableDisabledText(dark, {}).color(QPalette::Disabled, QPalette::WindowText);
    EXPECT_GE(ContrastRatio(grey, QColor(0x202020)), kDisabledTextContrast);
    EXPECT_GT(RelativeLuminance(grey), RelativeLuminance(QColor(0x202020)));
}

}  // namespace
}  // namespace pv
