/*
 * Tests the command-line parser and the language chosen from the locale. A table of argument lists
 * checks each result's action, exit code, port and line settings. Error texts are compared whole,
 * while help and version only have to contain a fragment. Further tests build the help, version
 * and unknown-option texts from the caption tables for every language index, pin a few texts in
 * languages 1 and 2 word for word, and check which index each combination of locale values yields.
 */
#include <gtest/gtest.h>

#include "app/command_line.h"
#include "lang/captions.h"

namespace {

using pv::CommandLine;
using Action = pv::CommandLine::Action;

CommandLine Parse(QStringList args, int lang = 0) {
    // The parser expects the program path first, as in argv, so the cases list only the arguments
    // after it.
    args.prepend(QStringLiteral("/usr/bin/portvane"));
    return pv::ParseCommandLine(args, lang);
}

TEST(CommandLine, WhatEachLineAsksFor) {
    struct Case {
        QStringList args;
        Action action;
        int exitCode;
        QString text;  // the whole text for errors, a part of it for help and version
        QString port;
        QString settings;
    };
    // Every error text ends with this line.
    const QString tryHelp = QStringLiteral("\nTry 'portvane --help' for more information.\n");
    // Settings errors insert the settings hint from the language table, index 0, before the
    // try-help line.
    const QString settingsHint = pv::LanguageTexts().strHintSettings[0];
    // The cases show that no arguments means Run with nothing set, that two positional arguments
    // are accepted and a third is the one reported, and that the line settings are checked here,
    // before any window opens.
    const Case cases[] = {
        {{}, Action::Run, 0, {}, {}, {}},
        {{"--help"}, Action::Print, 0, "Usage: portvane [OPTION]... [PORT [SETTINGS]]\n", {}, {}},
        {{"-h", "ttyS0"}, Action::Print, 0, "  -v, --version  show the version", {}, {}},
        {{"--version"}, Action::Print, 0, "Portvane " PORTVANE_VERSION "\n", {}, {}},
        {{"-v"}, Action::Print, 0, "Released under the MIT license.\n", {}, {}},
        {{"--bogus"}, Action::Fail, 2, "portvane: unknown option '--bogus'" + tryHelp, {}, {}},
        {{"ttyS0", "-x"}, Action::Fail, 2, "portvane: unknown option '-x'" + tryHelp, {}, {}},
        {{"--help=yes"},
         Action::Fail,
         2,
         "portvane: option '--help' takes no value" + tryHelp,
         {},
         {}},
        {{"-platform"},
         Action::Fail,
         2,
         "portvane: option '-platform' needs a value" + tryHelp,
         {},
         {}},
        {{"a", "b", "c", "d"},
         Action::Fail,
         2,
         "portvane: too many arguments, starting at 'c'" + tryHelp,
         {},
         {}},
        {{"ttyUSB0"}, Action::Run, 0, {}, "ttyUSB0", {}},
        {{"/dev/ttyS1", "9600,e,8,1"}, Action::Run, 0, {}, "/dev/ttyS1", "9600,e,8,1"},
        // The toolkit's own options are left for QApplication, with their values.
        {{"-platform", "offscreen", "-style=fusion", "--reverse", "COM2"},
         Action::Run,
         0,
         {},
         "COM2",
         {}},
        // Settings that could never open are refused before any window.
        {{"ttyS0", "abc"},
         Action::Fail,
         2,
         "portvane: The line settings \"abc\" are not four parts separated by commas.\n" +
             settingsHint + tryHelp,
         {},
         {}},
        {{"ttyS0", "4800,n,9,1"},
         Action::Fail,
         2,
         "portvane: The data bits \"9\" are not one of 5, 6, 7, 8.\n" + settingsHint + tryHelp,
         {},
         {}},
        {{"ttyS0", "4800,n,8,3"},
         Action::Fail,
         2,
         "portvane: The stop bits \"3\" are not one of 1, 1.5, 2.\n" + settingsHint + tryHelp,
         {},
         {}},
        // After "--" a port name may start with a dash.
        {{"--", "-odd", "4800,o,7,2"}, Action::Run, 0, {}, "-odd", "4800,o,7,2"},
    };
    for (const Case& c : cases) {
        const CommandLine r = Parse(c.args);
        const QString what = c.args.join(u' ');
        EXPECT_EQ(r.action, c.action) << qPrintable(what);
        EXPECT_EQ(r.exitCode, c.exitCode) << qPrintable(what);
        // Help and version are matched by fragment, so wording elsewhere in them can change
        // without touching these cases.
        if (c.action == Action::Fail) {
            EXPECT_EQ(r.text, c.text) << qPrintable(what);
        } else {
            // On a mismatch, the full text is printed for comparison.
            EXPECT_TRUE(r.text.contains(c.text)) << qPrintable(what) << "\n" << qPrintable(r.text);
        }
        EXPECT_EQ(r.portName, c.port) << qPrintable(what);
        EXPECT_EQ(r.lineSettings, c.settings) << qPrintable(what);
    }
}

TEST(CommandLine, TextsInTheLocalesLanguage) {
    const pv::CommandLineTextTable& t = pv::CommandLineTexts();
    // Every language index from 0 to kLanguageCount - 1 gets the same checks against its own table
    // entries.
    for (int lang = 0; lang < pv::kLanguageCount; ++lang) {
        const QString help = Parse({"--help"}, lang).text;
        EXPECT_TRUE(help.startsWith(t.strCliUsage[lang].arg("portvane"))) << lang;
        EXPECT_TRUE(help.contains(t.strCliHelpOption[lang])) << lang;
        // The help names the Open button as the window shows it in that language.
        EXPECT_TRUE(help.contains(pv::LanguageTexts().strOpenPort[lang])) << lang;
        EXPECT_TRUE(Parse({"-v"}, lang).text.contains(t.strCliLicense[lang])) << lang;
        // An unknown option gives "portvane: ", the message, a newline, the try-help line and a
        // final newline.
        EXPECT_EQ(Parse({"--nope"}, lang).text,
                  "portvane: " + t.strCliUnknownOption[lang].arg("--nope") + "\n" +
                      t.strCliTryHelp[lang].arg("portvane") + "\n")
            << lang;
    }
    // These literal texts pin the actual wording in languages 1 and 2, which the table-based
    // checks above cannot catch if a table entry is wrong.
    EXPECT_EQ(Parse({"ttyS0", "4800,x,8,1"}, 1).text,
              QString::fromUtf16(u"portvane: 校验位“x”不是 n、e、o、m、s 之一。\n") +
                  pv::LanguageTexts().strHintSettings[1] +
                  QString::fromUtf16(u"\n请运行“portvane --help”获取更多信息。\n"));
    EXPECT_EQ(Parse({"--nope"}, 2).text,
              QString::fromUtf16(u"portvane: 未知的選項「--nope」\n"
                                 u"請執行「portvane --help」以取得更多資訊。\n"));
}

TEST(CommandLine, LanguageFromTheLocale) {
    // The cases show LC_ALL deciding alone when set, LC_MESSAGES coming before the third value,
    // and Chinese locales sorting by territory: CN and SG give 1; TW, HK and MO give 2; anything
    // else gives 0.
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int index;
    } cases[] = {
        {"", "", "", 0},
        {"", "", "en_US.UTF-8", 0},
        {"", "", "zh_CN.UTF-8", 1},
        {"", "", "zh_SG.GB2312", 1},
        {"", "", "zh_TW.UTF-8", 2},
        {"", "zh_HK.UTF-8", "en_GB.UTF-8", 2},
        {"", "", "zh_MO@stroke", 2},
        {"C", "zh_CN.UTF-8", "zh_TW.UTF-8", 0},  // LC_ALL set: the others do not count
        {"zh_TW", "", "zh_CN", 2},
        {"", "", "zh", 0},  // no territory: the script is unknown
        {"", "", "zh_TWN", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pv::LanguageIndexForLocale(c.lcAll, c.lcMessages, c.lang), c.index)
            << c.lcAll << "|" << c.lcMessages << "|" << c.lang;
    }
}

}  // namespace
