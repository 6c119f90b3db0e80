/*
 * Checks the caption table from LanguageTexts, where each entry holds one text per language: index
 * 0 English, 1 Simplified Chinese, 2 Traditional Chinese. Tests reach entries through pointers to
 * members and compare whole texts for the menu and dialog captions. For the other texts they
 * compare only the placeholders and accelerator letters that every language must share, and check
 * that the Chinese texts are written in Chinese. Further tests cover DialogTitle, CountText and
 * the per-language font rows.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

#include "lang/captions.h"
#include "lang/language_fonts.h"

namespace {

// The Simplified Chinese texts are written down with their user-defined codes in brackets;
// this is the character each code stands for.
QString Decode(const char16_t* written) {
    // A code missing from this table turns into '?'.
    static const QMap<QString, char16_t> codes = {
        {"836F", u'为'}, {"83D8", u'讯'}, {"8451", u'启'}, {"84B2", u'连'},
        {"84B8", u'闭'}, {"84F2", u'测'}, {"84FA", u'发'}, {"857B", u'开'},
        {"8649", u'试'}, {"8656", u'资'}, {"874E", u'语'}, {"8752", u'误'},
        {"897D", u'错'}, {"89E3", u'档'}, {"8BD7", u'关'}, {"8AE9", u'简'},
    };
    QString text = QString::fromUtf16(written);
    // Only four upper-case hex digits in square brackets count as a code; any other bracketed text
    // is copied as it stands.
    static const QRegularExpression code(QStringLiteral("\\[([0-9A-F]{4})\\]"));
    QString out;
    qsizetype last = 0;
    for (auto it = code.globalMatch(text); it.hasNext();) {
        auto m = it.next();
        // Copies the plain text between the previous code and this one, then the character looked
        // up for this code.
        out += text.mid(last, m.capturedStart() - last);
        out += QChar(codes.value(m.captured(1), u'?'));
        last = m.capturedEnd();
    }
    // Whatever follows the last code is appended unchanged.
    return out + text.mid(last);
}

// One caption: its name for failure messages, the table member holding it, and the expected text
// per language, with the Simplified column passed through Decode first.
struct Row {
    const char* name;
    const pv::LanguageText pv::LanguageTextTable::*entry;
    const char16_t* en;
    const char16_t* gb;
    const char16_t* big5;
};

using T = pv::LanguageTextTable;

// What `marker` finds in a text (placeholders, accelerator letters in either case), sorted, so
// that two languages' texts can be seen to take the same ones.
QStringList Markers(const QRegularExpression& marker, const QString& text) {
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        // Upper-casing lets an accelerator written as &x in one language match &X in another, and
        // sorting ignores where each marker stands.
        found << it.next().captured().toUpper();
    }
    found.sort();
    return found;
}
// The test below pins this table at 19 rows, so adding a caption to the table means adding its row
// here too.
const Row kRows[] = {
    {"strTitle", &T::strTitle, u"Portvane 0150", u"Portvane0150", u"Portvane 0150"},
    {"strLanguage", &T::strLanguage, u"&Language", u"[874E]言(&Language)", u"語言(&Language)"},
    {"strFile", &T::strFile, u"&File", u"[89E3]案(&F)", u"檔案(&F)"},
    {"strAbout", &T::strAbout, u"&About", u"[8BD7]于(&A)", u"關於(&A)"},
    {"strExit", &T::strExit, u"E&xit", u"离[857B](&x)", u"離開(&x)"},
    {"strLanguageNames", &T::strLanguageNames, u"&English", u"&Simplified chinese([8AE9]体)",
     u"&Traditional chinese(繁體)"},
    {"strErrorCaption", &T::strErrorCaption, u"Error message", u"[897D][8752][83D8]息",
     u"錯誤訊息"},
    {"strOpenError", &T::strOpenError, u"Open communication port error!",
     u"[857B][8451]通[83D8]阜[897D][8752]!", u"開啟通訊阜錯誤!"},
    {"strCom", &T::strCom, u"COM", u"串列", u"串列"},
    {"strNet", &T::strNet, u"NET", u"网路", u"網路"},
    {"strSpeed", &T::strSpeed, u"Speed:", u"速率:", u"速率:"},
    {"strPort", &T::strPort, u"Port:", u"[84B2]接阜:", u"連接阜:"},
    {"strReceiveData", &T::strReceiveData, u"Receive data", u"接收[8656]料", u"接收資料"},
    {"strSendData", &T::strSendData, u"Send data", u"[84FA]送[8656]料", u"發送資料"},
    {"strSend", &T::strSend, u"Send", u"[84FA]送", u"發送"},
    {"strOpenPort", &T::strOpenPort, u"Open Communication Port", u"[857B][8451]通[83D8]阜",
     u"開啟通訊阜"},
    {"strClosePort", &T::strClosePort, u"Close Communication Port", u"[8BD7][84B8]通[83D8]阜",
     u"關閉通訊阜"},
    {"strAboutCaption", &T::strAboutCaption, u"About", u"[8BD7]于", u"關於"},
    {"strAboutText", &T::strAboutText, u"This tool support net and serial communication test.",
     u"本程式[836F]通[83D8][84F2][8649]程式，提供网路与串口通[83D8][84F2][8649]使用。",
     u"本程式為通訊測試程式，提供網路與串口通訊測試使用。"},
};

TEST(Captions, EveryTextOfEveryLanguage) {
    const T& table = pv::LanguageTexts();
    for (const Row& r : kRows) {
        // Reads the member named by the row from the single table LanguageTexts returns.
        const pv::LanguageText& texts = table.*(r.entry);
        EXPECT_EQ(texts[0], QString::fromUtf16(r.en)) << r.name;
        EXPECT_EQ(texts[1], Decode(r.gb)) << r.name;
        EXPECT_EQ(texts[2], QString::fromUtf16(r.big5)) << r.name;
    }
    EXPECT_EQ(std::size(kRows), 19u);
}

TEST(Captions, IssueExamplesReadAsGiven) {
    const T& t = pv::LanguageTexts();
    // These three are spelled out directly, so they do not depend on Decode's table being right.
    EXPECT_EQ(t.strOpenPort[1], QString::fromUtf16(u"开启通讯阜"));
    EXPECT_EQ(t.strAboutText[1],
              QString::fromUtf16(u"本程式为通讯测试程式，提供网路与串口通讯测试使用。"));
    EXPECT_EQ(t.strLanguageNames[1], QString::fromUtf16(u"&Simplified chinese(简体)"));
    // Every Chinese text is free of replacement characters and private-use code points.
    for (const Row& r : kRows) {
        // Checks both Chinese columns of every row, not only the three above.
        for (int i = 1; i <= 2; ++i) {
            for (QChar c : (t.*(r.entry))[i]) {
                EXPECT_NE(c, QChar(0xFFFD)) << r.name;
                EXPECT_NE(c.category(), QChar::Other_PrivateUse) << r.name;
            }
        }
    }
}

// The reasons an open failed are filled in with paths, names and numbers: every language
// must take the same ones, or a translation would drop or misplace them.
TEST(Captions, ReasonTextsTakeTheSameArgumentsInEveryLanguage) {
    const pv::LanguageText T::*const reasons[] = {
        &T::strReasonNoDevice,
        &T::strHintNoDevice,
        &T::strReasonAccessDenied,
        &T::strReasonAccessGroup,
        &T::strReasonAccessSession,
        &T::strHintJoinGroup,
        &T::strHintLogInAgain,
        &T::strReasonHeld,
        &T::strReasonHeldByProcess,
        &T::strReasonHeldByProgram,
        &T::strHintHeld,
        &T::strReasonDirectory,
        &T::strReasonPlainFile,
        &T::strReasonNotSerial,
        &T::strHintNotSerial,
        &T::strReasonBadAddress,
        &T::strHintBadAddress,
        &T::strReasonRefused,
        &T::strHintRefused,
        &T::strReasonNoAnswer,
        &T::strHintNoAnswer,
        &T::strReasonHostUnreachable,
        &T::strReasonNetworkDown,
        &T::strHintNetwork,
        &T::strReasonSystem,
        &T::strReasonAddressInUse,
        &T::strReasonAddressInUseBy,
        &T::strHintAddressInUse,
        &T::strReasonNotLocal,
        &T::strHintNotLocal,
        &T::strReasonBadUdpPort,
    };
    // Only numbered placeholders such as %1 are compared here, not accelerator letters.
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    const T& table = pv::LanguageTexts();
    for (size_t i = 0; i < std::size(reasons); ++i) {
        const pv::LanguageText& texts = table.*(reasons[i]);
        SCOPED_TRACE(texts[0].toStdString());
        // Language 0 is compared with itself, so for English only the non-empty check does any
        // work.
        for (int language = 0; language < 3; ++language) {
            EXPECT_FALSE(texts[language].isEmpty()) << language;
            EXPECT_EQ(Markers(marker, texts[language]), Markers(marker, texts[0])) << language;
        }
        // Traditional must differ from Simplified just as Simplified must differ from English, so
        // a text copied from another column is caught.
        EXPECT_NE(texts[1], texts[0]);
        EXPECT_NE(texts[2], texts[1]);
    }
}

TEST(Captions, LogTextsInEveryLanguage) {
    const T& t = pv::LanguageTexts();
    struct Entry {
        const char* name;
        const pv::LanguageText T::*entry;
        const char* mustHold;  // in every language: a mnemonic, a file pattern, placeholders
    } entries[] = {
        {"strLogToFile", &T::strLogToFile, "&L"},
        {"strLogDialogTitle", &T::strLogDialogTitle, ""},
        {"strLogRawType", &T::strLogRawType, " (*.bin)"},
        {"strLogTranscriptType", &T::strLogTranscriptType, " (*.txt)"},
        {"strLogCreateError", &T::strLogCreateError, "%1"},
        {"strLogWriteError", &T::strLogWriteError, "%1"},
        {"strLogDiskFull", &T::strLogDiskFull, ""},
        {"strLogDenied", &T::strLogDenied, ""},
        {"strLogNoFolder", &T::strLogNoFolder, ""},
        {"strLogReadOnly", &T::strLogReadOnly, ""},
        {"strLogGone", &T::strLogGone, ""},
        {"strLogStalled", &T::strLogStalled, ""},
        {"strLogSystemError", &T::strLogSystemError, "%2"},
    };
    for (const Entry& e : entries) {
        const pv::LanguageText& texts = t.*(e.entry);
        for (int i = 0; i < 3; ++i) {
            // Every language must hold the listed mnemonic, file pattern or placeholder, and none
            // may use %3.
            EXPECT_TRUE(texts[i].contains(QLatin1String(e.mustHold))) << e.name << " " << i;
            EXPECT_FALSE(texts[i].contains(QLatin1String("%3"))) << e.name << " " << i;
        }
        // Each language has its own words: both Chinese texts hold Chinese characters.
        for (int i = 1; i <= 2; ++i) {
            EXPECT_TRUE(std::any_of(texts[i].begin(), texts[i].end(),
                                    [](QChar c) { return c.script() == QChar::Script_Han; }))
                << e.name << " " << i;
            EXPECT_NE(texts[i], texts[0]) << e.name;
        }
    }
    // The English wording is fixed exactly for this one entry.
    EXPECT_EQ(t.strLogToFile[0], "&Log to file...");
}

// Texts added for the window since: every language fills in the same placeholders, and both
// Chinese texts are written in Chinese.
TEST(Captions, AddedTextsTakeTheSameArgumentsInEveryLanguage) {
    const pv::LanguageText T::*const added[] = {
        &T::strLinkLost,
        &T::strLightsClosed,
        &T::strRecvViewTip,
        &T::strCommandKeyColumn,
        &T::strCommandNameColumn,
        &T::strCommandKindColumn,
        &T::strCommandFramingColumn,
        &T::strCommandTextColumn,
        &T::strCommandImportAsk,
        &T::strCommandReplace,
        &T::strCommandAppend,
        &T::strCommandNotUtf8,
        &T::strCommandFieldCount,
        &T::strCommandUnknownKey,
        &T::strCommandUnknownKind,
        &T::strCommandBadFraming,
        &T::strCommandBadEscape,
        &T::strCommandHexRefused,
        &T::strNetMode,
        &T::strModeTcpClient,
        &T::strModeTcpServer,
        &T::strModeAtOpen,
        &T::strUdpLocalPort,
        &T::strUdpLocalPortField,
        &T::strTipClientAddress,
        &T::strTipClientPort,
        &T::strTipServerAddress,
        &T::strTipServerPort,
        &T::strTipUdpAddress,
        &T::strTipUdpPort,
        &T::strListening,
        &T::strUdpLink,
        &T::strUnreachable,
    };
    // Accelerators count here too, as & followed by a word character, so each Chinese text must
    // keep the English text's placeholders and mnemonic letters; the English column itself is only
    // the reference.
    static const QRegularExpression marker(QStringLiteral("%\\d|&\\w"));
    const T& table = pv::LanguageTexts();
    for (const auto entry : added) {
        const pv::LanguageText& texts = table.*entry;
        SCOPED_TRACE(texts[0].toStdString());
        for (int i = 1; i <= 2; ++i) {
            EXPECT_EQ(Markers(marker, texts[i]), Markers(marker, texts[0])) << i;
            EXPECT_TRUE(std::any_of(texts[i].begin(), texts[i].end(), [](QChar c) {
                return c.script() == QChar::Script_Han;
            })) << i;
        }
    }
}

TEST(Captions, DialogTitlesAndCounts) {
    const struct {
        const char16_t* caption;
        const char16_t* title;
    } titles[] = {
        {u"E&xport...", u"Export"},       {u"导出(&X)...", u"导出"}, {u"匯入(&I)...", u"匯入"},
        {u"Send &file...", u"Send file"}, {u"R&&D", u"R&D"},         {u"Commands", u"Commands"},
    };
    for (const auto& t : titles) {
        // DialogTitle drops an accelerator, whether written as &x inside the word or as (&X) after
        // it, and a trailing ellipsis, while && becomes a single & and a plain caption stays as it
        // is.
        EXPECT_EQ(pv::DialogTitle(QString::fromUtf16(t.caption)), QString::fromUtf16(t.title));
    }
    for (int language = 0; language < 3; ++language) {
        // CountText groups thousands with commas in every language, so 4252779 gives 4,252,779,
        // and leaves 999 without a separator.
        EXPECT_EQ(pv::CountText(4252779, language), "4,252,779") << language;
        EXPECT_EQ(pv::CountText(999, language), "999") << language;
    }
}

TEST(LanguageFonts, RowsConvert) {
    struct Case {
        int index;
        const char16_t* name;
        int charset;
    } cases[] = {{0, u"MS Sans Serif", 0}, {1, u"宋体", 134}, {2, u"細明體", 136}};
    for (const Case& c : cases) {
        // Each language's font row converts with point size 10, style 0 and colour 0; only the
        // name and charset differ.
        pv::LanguageFont s = pv::ConvertFontRow(pv::LanguageFontFor(c.index));
        EXPECT_EQ(s.name, QString::fromUtf16(c.name));
        EXPECT_EQ(s.charset, c.charset);
        EXPECT_EQ(s.pointSize, 10);
        EXPECT_EQ(s.style, 0);
        EXPECT_EQ(s.color, 0u);
    }
    // Style numbers outside 0..15 leave the style alone.
    for (const char* style : {"16", "-1", "255"}) {
        pv::LanguageFontRow row = pv::LanguageFontFor(0);
        row.style = QString::fromLatin1(style);
        // A style of 16, -1 or 255 converts to -1 rather than being kept.
        EXPECT_EQ(pv::ConvertFontRow(row).style, -1) << style;
    }
    pv::LanguageFontRow row = pv::LanguageFontFor(0);
    row.style = QStringLiteral("15");
    // 15 is the highest style that is kept.
    EXPECT_EQ(pv::ConvertFontRow(row).style, 15);
}

}  // namespace
