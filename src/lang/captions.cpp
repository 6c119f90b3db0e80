/*
 * Builds, once per run, every window caption and the command line's help and error texts in three
 * languages, plus two helpers that format counts and strip menu markup for dialog titles. Each row
 * is a LanguageText of English, Simplified and Traditional Chinese, made by Texts from UTF-16
 * literals. Build fills the window's rows and hands the link and Send rows to the caption_rows
 * functions. LanguageTexts and CommandLineTexts each build their table on the first call into a
 * function-local static and return that same object afterward.
 */
#include "captions.h"
#include "caption_rows.h"

#include <QLocale>
#include <QRegularExpression>

namespace pv {

namespace {

using caption_rows::AddLinkTexts;
using caption_rows::AddSendTexts;
using caption_rows::Texts;

// Fills every window caption row, each with English first and then Simplified and Traditional
// Chinese. The rows for links and for the Send menu are added by the caption_rows functions at the
// points where they are called. The filled table is returned by value into the static in
// LanguageTexts.
LanguageTextTable Build() {
    LanguageTextTable t;
    t.strTitle = Texts(u"Portvane 0150", u"Portvane0150", u"Portvane 0150");
    // English marks the accelerator with & inside the word, while the Chinese columns append it in
    // parentheses after the text, as in 语言(&Language) or 档案(&F); DialogTitle removes either form.
    t.strLanguage = Texts(u"&Language", u"语言(&Language)", u"語言(&Language)");
    t.strFile = Texts(u"&File", u"档案(&F)", u"檔案(&F)");
    t.strAbout = Texts(u"&About", u"关于(&A)", u"關於(&A)");
    t.strExit = Texts(u"E&xit", u"离开(&x)", u"離開(&x)");
    t.strLanguageNames =
        Texts(u"&English", u"&Simplified chinese(简体)", u"&Traditional chinese(繁體)");
    t.strErrorCaption = Texts(u"Error message", u"错误讯息", u"錯誤訊息");
    t.strOpenError =
        Texts(u"Open communication port error!", u"开启通讯阜错误!", u"開啟通訊阜錯誤!");
    t.strCom = Texts(u"COM", u"串列", u"串列");
    t.strNet = Texts(u"NET", u"网路", u"網路");
    t.strSpeed = Texts(u"Speed:", u"速率:", u"速率:");
    t.strPort = Texts(u"Port:", u"连接阜:", u"連接阜:");
    t.strReceiveData = Texts(u"Receive data", u"接收资料", u"接收資料");
    t.strSendData = Texts(u"Send data", u"发送资料", u"發送資料");
    t.strSend = Texts(u"Send", u"发送", u"發送");
    t.strOpenPort = Texts(u"Open Communication Port", u"开启通讯阜", u"開啟通訊阜");
    t.strClosePort = Texts(u"Close Communication Port", u"关闭通讯阜", u"關閉通訊阜");
    t.strAboutCaption = Texts(u"About", u"关于", u"關於");
    t.strAboutText = Texts(u"This tool support net and serial communication test.",
                           u"本程式为通讯测试程式，提供网路与串口通讯测试使用。",
                           u"本程式為通訊測試程式，提供網路與串口通訊測試使用。");

    AddLinkTexts(t);
    t.strNewWindow = Texts(u"&New window", u"新建窗口(&N)", u"開新視窗(&N)");
    t.strLogToFile = Texts(u"&Log to file...", u"记录到文件(&L)...", u"記錄到檔案(&L)...");
    t.strLogDialogTitle = Texts(u"Log to file", u"记录到文件", u"記錄到檔案");
    t.strLogRawType = Texts(u"Raw bytes (*.bin)", u"原始字节 (*.bin)", u"原始位元組 (*.bin)");
    t.strLogTranscriptType = Texts(u"Timestamped transcript (*.txt)", u"带时间戳的收发记录 (*.txt)",
                                   u"含時間戳記的收發紀錄 (*.txt)");
    // Each language keeps one %1 for QString::arg to fill; moving or dropping it in one column
    // would leave that language's message without the value.
    t.strLogCreateError =
        Texts(u"Cannot create the log file %1.", u"无法创建记录文件 %1。", u"無法建立記錄檔 %1。");
    t.strLogWriteError = Texts(u"Logging stopped: writing to %1 failed.",
                               u"记录已停止：写入 %1 失败。", u"記錄已停止：寫入 %1 失敗。");
    t.strLogDiskFull = Texts(u"The disk is full.", u"磁盘已满。", u"磁碟已滿。");
    t.strLogDenied = Texts(u"Permission denied.", u"没有访问权限。", u"沒有存取權限。");
    t.strLogNoFolder = Texts(u"The folder does not exist.", u"文件夹不存在。", u"資料夾不存在。");
    t.strLogReadOnly =
        Texts(u"The file system is read-only.", u"文件系统为只读。", u"檔案系統為唯讀。");
    t.strLogGone = Texts(u"The file or the disk it is on is no longer available.",
                         u"文件或其所在的磁盘已无法访问。", u"檔案或其所在的磁碟已無法存取。");
    t.strLogStalled = Texts(u"The disk did not keep up with the data.", u"磁盘写入速度跟不上数据。",
                            u"磁碟寫入速度跟不上資料。");
    // Two places, %1 before %2 in all three columns, so one order of arg calls serves every
    // language; the Chinese columns use full-width parentheses.
    t.strLogSystemError =
        Texts(u"System error %1 (%2).", u"系统错误 %1（%2）。", u"系統錯誤 %1（%2）。");

    t.strPortMenu = Texts(u"&Port", u"端口(&P)", u"連接埠(&P)");
    // DTR, RTS and the flow names stay in Latin letters, with the same accelerator in every
    // column.
    t.strDtr = Texts(u"&DTR", u"&DTR", u"&DTR");
    t.strRts = Texts(u"&RTS", u"&RTS", u"&RTS");
    t.strFlowControl = Texts(u"&Flow control", u"流控制(&F)", u"流量控制(&F)");
    t.strFlowNone = Texts(u"&None", u"无(&N)", u"無(&N)");
    t.strFlowRtsCts = Texts(u"&RTS/CTS", u"&RTS/CTS", u"&RTS/CTS");
    t.strFlowXonXoff = Texts(u"&XON/XOFF", u"&XON/XOFF", u"&XON/XOFF");
    t.strSendBreak = Texts(u"Send &break", u"发送中断信号(&B)", u"送出中斷訊號(&B)");
    t.strAutoReconnect =
        Texts(u"Reconnect &automatically", u"自动重新连接(&A)", u"自動重新連線(&A)");
    t.strNoModemLines = Texts(u"This link has no modem control lines (a pty or a TCP link).",
                              u"此连接没有调制解调器控制线（伪终端或 TCP 连接）。",
                              u"此連線沒有數據機控制線（虛擬終端機或 TCP 連線）。");
    t.strFlowAtOpen = Texts(u"Flow control applies to serial ports when they are opened.",
                            u"流控制在打开串口时生效。", u"流量控制在開啟序列埠時生效。");
    t.strWaitingFor = Texts(u"waiting for %1", u"正在等待 %1", u"正在等待 %1");
    t.strCounters = Texts(u"RX %1  TX %2", u"收 %1  发 %2", u"收 %1  發 %2");
    t.strCountersTip = Texts(u"Bytes received and sent since the port was opened. Click to reset.",
                             u"自打开端口以来接收和发送的字节数。单击可清零。",
                             u"自開啟連接埠以來接收與發送的位元組數。按一下可歸零。");
    // Short enough for the status bar beside the counters; the Chinese names of the buttons
    // are short enough to be given whole.
    t.strLinkLost = Texts(u"%1: link lost. Press Close, then Open, to reconnect.",
                          u"%1：连接已断开。请按“关闭通讯阜”，再按“开启通讯阜”重新连接。",
                          u"%1：連線已中斷。請按「關閉通訊阜」，再按「開啟通訊阜」重新連線。");
    t.strLightsClosed =
        Texts(u"The input lines of a serial port show here while it is open.",
              u"串口打开后，这里显示它的输入线状态。", u"序列埠開啟後，這裡會顯示它的輸入線狀態。");
    // Adjacent u"" literals join into one string at compile time, so a long row can span lines
    // without adding a break to the text.
    t.strNotConfirmed = Texts(
        u"The device server did not confirm this when the port was opened: it may not reach "
        u"the device.",
        u"打开端口时设备服务器没有确认此项：它可能不会传到设备。",
        u"開啟連接埠時裝置伺服器沒有確認此項：它可能不會傳到裝置。");
    t.strViewMenu = Texts(u"&View", u"视图(&V)", u"檢視(&V)");
    t.strTextEncoding = Texts(u"Text &encoding", u"文本编码(&E)", u"文字編碼(&E)");
    t.strEncodingBytes =
        Texts(u"&One character per byte", u"每字节一个字符(&O)", u"每個位元組一個字元(&O)");
    t.strTimestamps = Texts(u"&Timestamps", u"时间戳(&T)", u"時間戳記(&T)");
    t.strTimestampsOff = Texts(u"&Off", u"关闭(&O)", u"關閉(&O)");
    t.strTimestampsTime = Texts(u"Time of &day", u"接收时刻(&D)", u"接收時刻(&D)");
    t.strTimestampsDelta =
        Texts(u"Time since the &previous line", u"距上一行的时间(&P)", u"距上一行的時間(&P)");
    t.strCheckFrames =
        Texts(u"&Check received frames", u"校验接收到的数据帧(&C)", u"檢查收到的訊框(&C)");
    t.strShowSent = Texts(u"Show &sent data", u"显示发送的数据(&S)", u"顯示送出的資料(&S)");
    t.strPacketCheck =
        Texts(u"&Block check for packets...", u"数据包的校验码(&B)...", u"封包的檢查碼(&B)...");
    // The check and cross marks are written as escapes and are the same two marks in each column.
    // The Chinese columns quote the Frames counter and the Check received frames item by their own
    // captions, so a change to strFrames or strCheckFrames calls for the same change here.
    t.strPacketCheckNote = Texts(
        u"In packet mode each packet gets \u2713 when its last bytes, before any end bytes that "
        u"ended it, are this check of the bytes before them, and \u2717 otherwise; the Frames "
        u"counter counts them. With None, packets are checked as frames while Check received "
        u"frames is on.",
        u"在数据包模式下，若数据包末尾的字节（不计使其结束的结束字节）正是前面各字节的此校验码，"
        u"则标记 \u2713，否则标记 \u2717；状态栏的“帧”计数一并计入。选择“无”时，如已勾选"
        u"“校验接收到的数据帧”，数据包按数据帧校验。",
        u"在封包模式下，若封包末尾的位元組（不計使其結束的結束位元組）正是前面各位元組的此檢查碼，"
        u"則標記 \u2713，否則標記 \u2717；狀態列的「訊框」計數一併計入。選擇「無」時，如已勾選"
        u"「檢查收到的訊框」，封包會依訊框規則檢查。");
    t.strFrames = Texts(u"Frames", u"帧", u"訊框");
    t.strFramesTip = Texts(
        u"Frames received since the port was opened: \u2713 with a right block check, \u2717 "
        u"with a wrong one.",
        u"自打开端口以来收到的数据帧：\u2713 表示校验码正确，\u2717 表示校验码错误。",
        u"自開啟連接埠以來收到的訊框：\u2713 表示檢查碼正確，\u2717 表示檢查碼錯誤。");
    AddSendTexts(t);
    t.strTimeline = Texts(u"Time&line...", u"时间线(&L)...", u"時間軸(&L)...");
    t.strTimelineTime = Texts(u"Time", u"时间", u"時間");
    t.strTimelineWindow = Texts(u"Window", u"窗口", u"視窗");
    t.strTimelineDirection = Texts(u"Direction", u"方向", u"方向");
    t.strTimelineLength = Texts(u"Length", u"长度", u"長度");
    t.strTimelineBytes = Texts(u"Bytes", u"字节", u"位元組");
    t.strTimelineAnswer = Texts(u"Answer time", u"应答时间", u"回應時間");
    t.strTimelineText = Texts(u"Text", u"文本", u"文字");
    t.strTimelineReceived = Texts(u"received", u"接收", u"接收");
    t.strTimelineSent = Texts(u"sent", u"发送", u"發送");
    t.strTimelineCopy = Texts(u"&Copy", u"复制(&C)", u"複製(&C)");
    t.strTimelineClear = Texts(u"C&lear", u"清空(&L)", u"清除(&L)");
    // The caption ends with "...", which DialogTitle strips along with the accelerator, giving
    // "Save as CSV" or "另存为 CSV".
    t.strTimelineSave = Texts(u"&Save as CSV...", u"另存为 CSV(&S)...", u"另存為 CSV(&S)...");
    t.strTimelineCsvType = Texts(u"CSV files", u"CSV 文件", u"CSV 檔案");
    t.strTimelineWriteError = Texts(u"The timeline cannot be saved to %1.",
                                    u"无法将时间线保存到 %1。", u"無法將時間軸儲存到 %1。");
    t.strPacketsItem = Texts(u"&Packets...", u"数据包(&P)...", u"封包(&P)...");
    t.strPacketGap = Texts(u"Split where the line is &quiet for", u"线路静默达到此时长时分包(&Q)",
                           u"線路靜默達到此時長時分包(&Q)");
    t.strPacketEnd = Texts(u"Split after the &end bytes", u"在结束字节之后分包(&E)",
                           u"在結束位元組之後分包(&E)");
    t.strPacketLength = Texts(u"Split after this many &bytes", u"每收到此数量的字节分包(&B)",
                              u"每收到此數量的位元組分包(&B)");
    // When joined, each column reads as one paragraph. That is why each English piece ends with a
    // space and the Chinese pieces have none.
    t.strPacketsNote = Texts(
        u"With no rule ticked, a line ends at byte 13 as usual. With several, a packet ends at "
        u"the first that applies. Each packet is a line with the time of its first byte and its "
        u"length; the first packet after a send also shows the time since its last byte went.",
        u"不勾选任何规则时，照常在字节 13 处换行。勾选多条规则时，数据包在最先满足的一条处结束。"
        u"每个数据包占一行，显示其第一个字节的时间和长度；发送后的第一个数据包还显示距发出最后一个"
        u"字节的时间。",
        u"不勾選任何規則時，照常在位元組 13 處換行。勾選多條規則時，封包在最先符合的一條處結束。"
        u"每個封包佔一行，顯示其第一個位元組的時間和長度；送出後的第一個封包還顯示距送出最後一個"
        u"位元組的時間。");
    // The suffixes start with a space, so a number placed before them stays apart, as in 250 ms or
    // 250 毫秒.
    t.strMsSuffix = Texts(u" ms", u" 毫秒", u" 毫秒");
    t.strBytesSuffix = Texts(u" bytes", u" 字节", u" 位元組");
    t.strPacketEndBad = Texts(u"Type the end bytes in hex, such as 0D 0A.",
                              u"请用十六进制输入结束字节，例如 0D 0A。",
                              u"請用十六進位輸入結束位元組，例如 0D 0A。");
    t.strAnswerTip = Texts(
        u"The last answer time: from the last byte sent to the first byte of the packet that "
        u"answered it.",
        u"最近一次应答时间：从发出最后一个字节到应答数据包第一个字节的时间。",
        u"最近一次應答時間：從送出最後一個位元組到應答封包第一個位元組的時間。");
    t.strLowLatencyRefused = Texts(
        u"The driver refused low latency: received bytes may wait for its latency timer (16 ms "
        u"on common USB adapters) before they are read, and their times are late by as much.",
        u"驱动程序拒绝了低延迟模式：收到的字节可能要等它的延迟定时器（常见 USB 转接器为 16 毫秒）"
        u"到期才能读取，记下的时间也会晚这么多。",
        u"驅動程式拒絕了低延遲模式：收到的位元組可能要等它的延遲計時器（常見 USB 轉接器為 16 毫秒）"
        u"到期才能讀取，記下的時間也會晚這麼多。");
    return t;
}

// Texts for the command line, kept in their own table so that CommandLineTexts builds them without
// the window's captions.
CommandLineTextTable BuildCommandLine() {
    CommandLineTextTable t;
    // The placeholders PORT and SETTINGS stay untranslated in every column.
    t.strCliUsage =
        Texts(u"Usage: %1 [OPTION]... [PORT [SETTINGS]]", u"用法：%1 [选项]... [PORT [SETTINGS]]",
              u"用法：%1 [選項]... [PORT [SETTINGS]]");
    // The \n breaks the summary in two at a matching point in each column.
    t.strCliSummary = Texts(
        u"Tests equipment over a serial line or a TCP connection: shows every received byte\n"
        u"as text and as hex, and sends text frames, hex lines and typed keys.",
        u"通过串口或 TCP 连接测试设备：以文本和十六进制显示收到的每个字节，\n"
        u"并发送文本帧、十六进制行和键入的按键。",
        u"透過序列埠或 TCP 連線測試設備：以文字和十六進位顯示收到的每個位元組，\n"
        u"並發送文字訊框、十六進位行和鍵入的按鍵。");
    t.strCliArguments = Texts(u"Arguments:", u"参数：", u"參數：");
    t.strCliPortArgument =
        Texts(u"serial port for the COM page, such as ttyUSB0, /dev/ttyS1 or COM1",
              u"填入“串列”页的串口，例如 ttyUSB0、/dev/ttyS1 或 COM1",
              u"填入「串列」頁的序列埠，例如 ttyUSB0、/dev/ttyS1 或 COM1");
    t.strCliSettingsArgument = Texts(u"line settings for the COM page, such as 115200,n,8,1",
                                     u"填入“串列”页的线路设置，例如 115200,n,8,1",
                                     u"填入「串列」頁的線路設定，例如 115200,n,8,1");
    t.strCliNothingOpened = Texts(u"Nothing is opened or stored until you press %1.",
                                  u"按下“%1”之前，不会打开或保存任何内容。",
                                  u"按下「%1」之前，不會開啟或儲存任何內容。");
    t.strCliOptions = Texts(u"Options:", u"选项：", u"選項：");
    t.strCliHelpOption =
        Texts(u"show this help and exit", u"显示此帮助并退出", u"顯示此說明並結束");
    t.strCliVersionOption = Texts(u"show the version and the license and exit",
                                  u"显示版本和许可证并退出", u"顯示版本與授權條款並結束");
    t.strCliLicense =
        Texts(u"Released under the MIT license.", u"以 MIT 许可证发布。", u"以 MIT 授權條款發布。");
    // %1 in these rows is filled by one arg call. The Chinese columns wrap it in their own
    // quotation marks where English uses single quotes.
    t.strCliUnknownOption = Texts(u"unknown option '%1'", u"未知选项“%1”", u"未知的選項「%1」");
    t.strCliNoValueAllowed =
        Texts(u"option '%1' takes no value", u"选项“%1”不接受值", u"選項「%1」不接受值");
    t.strCliValueMissing =
        Texts(u"option '%1' needs a value", u"选项“%1”需要一个值", u"選項「%1」需要一個值");
    t.strCliTooManyArguments = Texts(u"too many arguments, starting at '%1'",
                                     u"参数过多，从“%1”开始", u"參數過多，從「%1」開始");
    t.strCliTryHelp =
        Texts(u"Try '%1 --help' for more information.", u"请运行“%1 --help”获取更多信息。",
              u"請執行「%1 --help」以取得更多資訊。");
    t.strCliNoDisplay = Texts(u"%1: no display was found; the window needs a desktop session.",
                              u"%1：找不到图形显示环境，窗口需要在桌面会话中运行。",
                              u"%1：找不到圖形顯示環境，視窗需要在桌面工作階段中執行。");
    return t;
}

}  // namespace

// Formats n with the digit grouping of the language's locale: index 0 is English (United States),
// 1 Chinese in simplified script (China), 2 Chinese in traditional script (Taiwan). The locales
// are built once, on the first call, as a function-local static array. For example,
// CountText(1234567, 0) gives 1,234,567.
QString CountText(qint64 n, int language) {
    static const QLocale locales[kLanguageCount] = {
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China),
        QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)};
    // Index 0 is the fallback, so CountText(42, -1), or an index past the table, formats with the
    // English locale.
    QLocale locale = locales[language >= 0 && language < kLanguageCount ? language : 0];
    // The static locales stay as constructed. Only the copy's options are reset, to the defaults,
    // which keep group separators.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(n);
}

// Removes, all at once, every (&X) group holding one non-& character, every single & before a
// non-& character, and a trailing ... or ellipsis character. Then it turns each && into & and
// trims the spaces left behind. Traces: "Time&line..." gives "Timeline", "时间线(&L)..." gives "时间线",
// and "A&&B" keeps both & through the removal and becomes "A&B".
QString DialogTitle(const QString& caption) {
    // "E&xport..." and "导出(&X)..." both become the word alone; "&&" stands for a "&".
    static const QRegularExpression mark(
        QStringLiteral("\\(&[^&]\\)|(?<!&)&(?=[^&])|(\\.\\.\\.|\u2026)$"));
    QString title = caption;
    title.remove(mark);
    return title.replace(QStringLiteral("&&"), QStringLiteral("&")).trimmed();
}

// Built on the first call and kept for the rest of the run. C++ runs the static's initializer once
// even if several threads call at the same time, and every caller gets the same object.
const LanguageTextTable& LanguageTexts() {
    static const LanguageTextTable table = Build();
    return table;
}

// The same pattern for the command line's table, which is built apart from the window's.
const CommandLineTextTable& CommandLineTexts() {
    static const CommandLineTextTable table = BuildCommandLine();
    return table;
}

}  // namespace pv
