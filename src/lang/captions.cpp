#include "captions.h"

#include <QLocale>
#include <QRegularExpression>

namespace pv {

namespace {

LanguageText Texts(const char16_t* en, const char16_t* gb, const char16_t* big5) {
    return {QString::fromUtf16(en), QString::fromUtf16(gb), QString::fromUtf16(big5)};
}

LanguageTextTable Build() {
    LanguageTextTable t;
    t.strTitle = Texts(u"Portvane 0150", u"Portvane0150", u"Portvane 0150");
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

    t.strReasonNoDevice =
        Texts(u"There is no device %1.", u"设备 %1 不存在。", u"裝置 %1 不存在。");
    t.strHintNoDevice = Texts(
        u"Check that the adapter is plugged in; the port list shows the ports the system has now.",
        u"请检查适配器是否已插好；端口列表显示的是系统当前的端口。",
        u"請確認轉接器已插好；連接埠清單列出的是系統目前的連接埠。");
    t.strReasonAccessDenied = Texts(u"You are not allowed to open %1.", u"您没有打开 %1 的权限。",
                                    u"您沒有開啟 %1 的權限。");
    t.strReasonAccessGroup =
        Texts(u"You are not allowed to open %1: it belongs to the group %2, and you are not in it.",
              u"您没有打开 %1 的权限：它属于 %2 组，而您不在该组中。",
              u"您沒有開啟 %1 的權限：它屬於 %2 群組，而您不在該群組中。");
    t.strReasonAccessSession = Texts(
        u"You are not allowed to open %1: it belongs to the group %2, which you joined after "
        u"this session started.",
        u"您没有打开 %1 的权限：它属于 %2 组，而您是在当前会话开始之后才加入该组的。",
        u"您沒有開啟 %1 的權限：它屬於 %2 群組，而您是在目前工作階段開始之後才加入該群組的。");
    t.strHintJoinGroup = Texts(
        u"To join it, run this command, then log out and log in again:\nsudo usermod -aG %1 $USER",
        u"要加入该组，请运行下面的命令，然后注销并重新登录：\nsudo usermod -aG %1 $USER",
        u"若要加入該群組，請執行下列指令，然後登出再重新登入：\nsudo usermod -aG %1 $USER");
    t.strHintLogInAgain = Texts(u"Log out and log in again to use the new group.",
                                u"请注销并重新登录，使新的组成员身份生效。",
                                u"請登出再重新登入，讓新的群組成員身分生效。");
    t.strReasonHeld = Texts(u"%1 is in use by another program.", u"%1 正被其他程序占用。",
                            u"%1 正由其他程式使用中。");
    t.strReasonHeldByProcess =
        Texts(u"%1 is in use by process %2.", u"%1 正被进程 %2 占用。", u"%1 正由行程 %2 使用中。");
    t.strReasonHeldByProgram =
        Texts(u"%1 is in use by %2 (process %3).", u"%1 正被 %2（进程 %3）占用。",
              u"%1 正由 %2（行程 %3）使用中。");
    t.strHintHeld = Texts(u"Close that program, or choose another port.",
                          u"请关闭该程序，或选择其他端口。", u"請關閉該程式，或選擇其他連接埠。");
    t.strReasonHeldByWindow =
        Texts(u"%1 is open in window [%2] of this program.", u"%1 已在本程序的窗口 [%2] 中打开。",
              u"%1 已在本程式的視窗 [%2] 中開啟。");
    t.strHintHeldByWindow = Texts(u"Close it in that window first, or choose another port.",
                                  u"请先在那个窗口中关闭它，或选择其他端口。",
                                  u"請先在該視窗中關閉它，或選擇其他連接埠。");
    t.strReasonDirectory = Texts(u"%1 is a folder, not a serial port.", u"%1 是文件夹，不是串口。",
                                 u"%1 是資料夾，不是序列埠。");
    t.strReasonPlainFile = Texts(u"%1 is an ordinary file, not a serial port.",
                                 u"%1 是普通文件，不是串口。", u"%1 是一般檔案，不是序列埠。");
    t.strReasonNotSerial = Texts(u"%1 is not a serial port.", u"%1 不是串口。", u"%1 不是序列埠。");
    t.strHintNotSerial = Texts(u"Choose a port from the list, or type a name such as ttyUSB0.",
                               u"请从列表中选择端口，或输入端口名，例如 ttyUSB0。",
                               u"請從清單中選擇連接埠，或輸入名稱，例如 ttyUSB0。");
    t.strReasonSettingsEmpty =
        Texts(u"No line settings were given.", u"未填写线路设置。", u"未填寫線路設定。");
    t.strReasonSettingsForm = Texts(
        u"The line settings \"%1\" are not four parts separated by commas.",
        u"线路设置“%1”不是用逗号分隔的四个部分。", u"線路設定「%1」不是以逗號分隔的四個部分。");
    t.strReasonSettingsRate =
        Texts(u"The rate \"%1\" is not a whole number above 0.", u"速率“%1”不是大于 0 的整数。",
              u"速率「%1」不是大於 0 的整數。");
    t.strReasonSettingsParity =
        Texts(u"The parity \"%1\" is not one of n, e, o, m, s.",
              u"校验位“%1”不是 n、e、o、m、s 之一。", u"同位檢查「%1」不是 n、e、o、m、s 之一。");
    t.strReasonSettingsData =
        Texts(u"The data bits \"%1\" are not one of 5, 6, 7, 8.",
              u"数据位“%1”不是 5、6、7、8 之一。", u"資料位元「%1」不是 5、6、7、8 之一。");
    t.strReasonSettingsStop =
        Texts(u"The stop bits \"%1\" are not one of 1, 1.5, 2.", u"停止位“%1”不是 1、1.5、2 之一。",
              u"停止位元「%1」不是 1、1.5、2 之一。");
    t.strHintSettings = Texts(
        u"Type the line settings as rate,parity,data,stop, such as 115200,n,8,1: a rate the "
        u"driver accepts; parity n (none), e (even), o (odd), m (mark) or s (space); 5 to 8 data "
        u"bits; 1, 1.5 or 2 stop bits.",
        u"请按“速率,校验位,数据位,停止位”的格式填写，例如 115200,n,8,1：速率须为驱动程序支持的值；"
        u"校验位为 n（无）、e（偶）、o（奇）、m（标记）或 s（空格）；数据位为 5 到 8；"
        u"停止位为 1、1.5 或 2。",
        u"請依「速率,同位檢查,資料位元,停止位元」的格式填寫，例如 115200,n,8,1：速率須為驅動程式"
        u"支援的值；同位檢查為 n（無）、e（偶）、o（奇）、m（標記）或 s（空白）；資料位元為 5 到 "
        u"8；"
        u"停止位元為 1、1.5 或 2。");
    t.strReasonBadPort = Texts(u"\"%1\" is not a TCP port.", u"“%1”不是有效的 TCP 端口。",
                               u"「%1」不是有效的 TCP 連接埠。");
    t.strHintBadPort =
        Texts(u"Type a whole number from 1 to 65535, such as 5003, with digits only.",
              u"请输入 1 到 65535 之间的整数，只能包含数字，例如 5003。",
              u"請輸入 1 到 65535 之間的整數，只能包含數字，例如 5003。");
    t.strReasonBadAddress = Texts(u"\"%1\" is not an IPv4 address.", u"“%1”不是有效的 IPv4 地址。",
                                  u"「%1」不是有效的 IPv4 位址。");
    t.strHintBadAddress =
        Texts(u"Type four numbers from 0 to 255 separated by dots, such as 192.168.1.101.",
              u"请输入四个 0 到 255 之间的数字，用点分隔，例如 192.168.1.101。",
              u"請輸入四個介於 0 到 255 的數字，以點分隔，例如 192.168.1.101。");
    t.strReasonRefused = Texts(u"%1 refused the connection: nothing is listening on that port.",
                               u"%1 拒绝了连接：该端口上没有程序在监听。",
                               u"%1 拒絕連線：該連接埠上沒有程式在接聽。");
    t.strHintRefused =
        Texts(u"Check the port number, and that the server on the device is running.",
              u"请检查端口号，并确认设备上的服务端已经运行。",
              u"請檢查連接埠號碼，並確認裝置上的伺服器已在執行。");
    t.strReasonNoAnswer = Texts(u"%1 did not answer within %2 seconds.", u"%1 在 %2 秒内没有响应。",
                                u"%1 在 %2 秒內沒有回應。");
    t.strHintNoAnswer =
        Texts(u"Check the address, and that the device is switched on and connected.",
              u"请检查地址，并确认设备已开机并已连入网络。",
              u"請檢查位址，並確認裝置已開機並已連上網路。");
    t.strReasonHostUnreachable =
        Texts(u"There is no route to the host %1.", u"无法到达主机 %1（没有路由）。",
              u"無法連到主機 %1（沒有路由）。");
    t.strReasonNetworkDown =
        Texts(u"The network is down, or has no route to %1.", u"网络未连接，或没有通往 %1 的路由。",
              u"網路未連線，或沒有通往 %1 的路由。");
    t.strHintNetwork = Texts(u"Check the network cable and this computer's network settings.",
                             u"请检查网线和本机的网络设置。", u"請檢查網路線和本機的網路設定。");
    t.strReasonSystem = Texts(u"%1 could not be opened. The system reported: %2",
                              u"无法打开 %1。系统报告：%2", u"無法開啟 %1。系統回報：%2");
    t.strReasonServerRefused = Texts(u"The device server at %1 refused %2.",
                                     u"设备服务器 %1 拒绝了%2。", u"裝置伺服器 %1 拒絕了%2。");
    t.strReasonServerSilent =
        Texts(u"The device server at %1 did not answer the request for %2 within %3 seconds.",
              u"设备服务器 %1 在 %3 秒内没有回应请求：%2。",
              u"裝置伺服器 %1 在 %3 秒內沒有回應請求：%2。");
    t.strReasonServerClosed = Texts(
        u"The device server at %1 closed the connection while the port was being set up.",
        u"设备服务器 %1 在设置端口时关闭了连接。", u"裝置伺服器 %1 在設定連接埠時關閉了連線。");
    t.strHintServer = Texts(
        u"Check that the server offers RFC 2217 on this port and that its serial port allows "
        u"these settings.",
        u"请确认服务器在此端口上提供 RFC 2217，并且其串口支持这些设置。",
        u"請確認伺服器在此連接埠上提供 RFC 2217，並且其序列埠支援這些設定。");
    t.strRemoteBinary = Texts(u"binary transmission", u"二进制传输", u"二進位傳輸");
    t.strRemoteComPort = Texts(u"serial port control (RFC 2217)", u"串口控制（RFC 2217）",
                               u"序列埠控制（RFC 2217）");
    t.strRemoteRate = Texts(u"the line speed %1", u"波特率 %1", u"鮑率 %1");
    t.strRemoteDataBits = Texts(u"%1 data bits", u"数据位 %1", u"資料位元 %1");
    t.strRemoteParity = Texts(u"parity %1", u"校验位 %1", u"同位檢查 %1");
    t.strRemoteStopBits = Texts(u"%1 stop bits", u"停止位 %1", u"停止位元 %1");
    t.strRemoteFlow = Texts(u"flow control %1", u"流控制 %1", u"流量控制 %1");
    t.strNewWindow = Texts(u"&New window", u"新建窗口(&N)", u"開新視窗(&N)");
    t.strLogToFile = Texts(u"&Log to file...", u"记录到文件(&L)...", u"記錄到檔案(&L)...");
    t.strLogDialogTitle = Texts(u"Log to file", u"记录到文件", u"記錄到檔案");
    t.strLogRawType = Texts(u"Raw bytes (*.bin)", u"原始字节 (*.bin)", u"原始位元組 (*.bin)");
    t.strLogTranscriptType = Texts(u"Timestamped transcript (*.txt)", u"带时间戳的收发记录 (*.txt)",
                                   u"含時間戳記的收發紀錄 (*.txt)");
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
    t.strLogSystemError =
        Texts(u"System error %1 (%2).", u"系统错误 %1（%2）。", u"系統錯誤 %1（%2）。");

    t.strPortMenu = Texts(u"&Port", u"端口(&P)", u"連接埠(&P)");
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
    t.strFrames = Texts(u"Frames", u"帧", u"訊框");
    t.strFramesTip = Texts(
        u"Frames received since the port was opened: \u2713 with a right block check, \u2717 "
        u"with a wrong one.",
        u"自打开端口以来收到的数据帧：\u2713 表示校验码正确，\u2717 表示校验码错误。",
        u"自開啟連接埠以來收到的訊框：\u2713 表示檢查碼正確，\u2717 表示檢查碼錯誤。");
    t.strSendMenu = Texts(u"&Send", u"发送(&S)", u"發送(&S)");
    t.strRepeat = Texts(u"&Repeat...", u"重复发送(&R)...", u"重複發送(&R)...");
    t.strSendFile = Texts(u"Send &file...", u"发送文件(&F)...", u"發送檔案(&F)...");
    t.strEnterSends = Texts(u"&Enter in the text view sends", u"在“接收资料”中按 Enter 发送(&E)",
                            u"在「接收資料」中按 Enter 發送(&E)");
    t.strSendOnEnter =
        Texts(u"Enter in the send fields &sends", u"在“发送资料”中按 Enter 即发送(&S)",
              u"在「發送資料」中按 Enter 即發送(&S)");
    t.strRecvViewTip = Texts(
        u"Keys typed here go to the device at once: Ctrl+C and Ctrl+A, with or without Shift, "
        u"send 03 and 01 (then copy and select all).\nTo copy or select all without sending, "
        u"press Ctrl+Insert or use the right mouse button's menu.",
        u"在此键入的按键会立即发送给设备：Ctrl+C 和 Ctrl+A（无论是否按住 Shift）会发送 03 和 "
        u"01（随后再复制、全选）。\n如需复制或全选而不发送，请按 Ctrl+Insert，或使用右键菜单。",
        u"在此鍵入的按鍵會立即發送給裝置：Ctrl+C 和 Ctrl+A（無論是否按住 Shift）會發送 03 和 "
        u"01（然後再複製、全選）。\n若要複製或全選而不發送，請按 Ctrl+Insert，或使用右鍵選單。");
    t.strOk = Texts(u"OK", u"确定", u"確定");
    t.strCancel = Texts(u"Cancel", u"取消", u"取消");
    t.strRepeatTitle = Texts(u"Repeat", u"重复发送", u"重複發送");
    t.strRepeatSendField =
        Texts(u"The frame of the send field", u"发送栏的数据帧", u"發送欄的訊框");
    t.strRepeatHexLine = Texts(u"The hex line", u"十六进制行", u"十六進位行");
    t.strRepeatEvery = Texts(u"Every:", u"间隔:", u"間隔:");
    t.strRepeatTimes = Texts(u"Times:", u"次数:", u"次數:");
    t.strRepeatUntilStopped = Texts(u"Until stopped", u"直到停止", u"直到停止");
    t.strFileDialogTitle = Texts(u"Send file", u"发送文件", u"發送檔案");
    t.strFileAllFiles = Texts(u"All files", u"所有文件", u"所有檔案");
    t.strPaceNone = Texts(u"No pauses", u"不暂停", u"不暫停");
    t.strPaceBytes = Texts(u"Pause after every this many bytes:", u"每发送以下字节数后暂停:",
                           u"每發送以下位元組數後暫停:");
    t.strPaceLines = Texts(u"Pause after every line end", u"每行结束后暂停", u"每行結束後暫停");
    t.strPausePerStep = Texts(u"Pause:", u"暂停时间:", u"暫停時間:");
    t.strFileProgress = Texts(u"%1 of %2 bytes sent\n%3 bytes/s, %4 s left",
                              u"已发送 %1 / %2 字节\n%3 字节/秒，剩余 %4 秒",
                              u"已發送 %1 / %2 位元組\n%3 位元組/秒，剩餘 %4 秒");
    t.strFileReadError =
        Texts(u"The file %1 cannot be read.", u"无法读取文件 %1。", u"無法讀取檔案 %1。");
    t.strFileMissing = Texts(u"The file does not exist.", u"文件不存在。", u"檔案不存在。");
    t.strFileIsFolder =
        Texts(u"It is a folder, not a file.", u"这是文件夹，不是文件。", u"這是資料夾，不是檔案。");
    t.strFileLineStopped =
        Texts(u"Sending %1 stopped after %2 of %3 bytes: the line took no more.",
              u"发送文件 %1 中断：已发送 %2 字节（共 %3 字节），线路不再接收数据。",
              u"發送檔案 %1 中斷：已發送 %2 位元組（共 %3 位元組），線路不再接收資料。");
    t.strCommands = Texts(u"&Commands...", u"命令列表(&C)...", u"命令清單(&C)...");
    t.strCommandsTitle = Texts(u"Commands", u"命令列表", u"命令清單");
    t.strCommandAdd = Texts(u"&Add...", u"添加(&A)...", u"新增(&A)...");
    t.strCommandEdit = Texts(u"&Edit...", u"编辑(&E)...", u"編輯(&E)...");
    t.strCommandRemove = Texts(u"&Remove", u"删除(&R)", u"刪除(&R)");
    t.strCommandExport = Texts(u"E&xport...", u"导出(&X)...", u"匯出(&X)...");
    t.strCommandImport = Texts(u"&Import...", u"导入(&I)...", u"匯入(&I)...");
    t.strCommandName = Texts(u"Name:", u"名称:", u"名稱:");
    t.strCommandKind = Texts(u"Kind:", u"类型:", u"類型:");
    t.strCommandTextFrame = Texts(u"Text frame", u"文本帧", u"文字訊框");
    t.strCommandHexLine = Texts(u"Hex line", u"十六进制行", u"十六進位行");
    t.strCommandText = Texts(u"Text:", u"内容:", u"內容:");
    t.strCommandKey = Texts(u"Key:", u"快捷键:", u"快速鍵:");
    t.strCommandNoKey = Texts(u"None", u"无", u"無");
    t.strCommandFileType = Texts(u"Command lists", u"命令列表文件", u"命令清單檔案");
    t.strCommandImportError = Texts(u"The command list %1 cannot be read.",
                                    u"无法读取命令列表 %1。", u"無法讀取命令清單 %1。");
    t.strCommandBadLine = Texts(u"Line %1: %2", u"第 %1 行：%2", u"第 %1 行：%2");
    t.strCommandWriteError = Texts(u"The command list %1 cannot be written.",
                                   u"无法写入命令列表 %1。", u"無法寫入命令清單 %1。");
    t.strCommandKeyColumn = Texts(u"Key", u"快捷键", u"快速鍵");
    t.strCommandNameColumn = Texts(u"Name", u"名称", u"名稱");
    t.strCommandKindColumn = Texts(u"Kind", u"类型", u"類型");
    t.strCommandFramingColumn = Texts(u"Framing", u"帧格式", u"訊框格式");
    t.strCommandTextColumn = Texts(u"Text", u"内容", u"內容");
    t.strCommandImportAsk =
        Texts(u"Replace the commands in the list with those in %1, or add them after the list?",
              u"要用 %1 中的命令替换列表中的命令，还是把它们添加到列表末尾？",
              u"要以 %1 中的命令取代清單中的命令，還是把它們加到清單末尾？");
    t.strCommandReplace = Texts(u"&Replace", u"替换(&R)", u"取代(&R)");
    t.strCommandAppend = Texts(u"&Add after the list", u"添加到末尾(&A)", u"加到末尾(&A)");
    t.strCommandNotUtf8 =
        Texts(u"The line is not UTF-8 text.", u"该行不是 UTF-8 文本。", u"該行不是 UTF-8 文字。");
    t.strCommandFieldCount = Texts(u"A line holds 5 fields separated by tabs; this one holds %1.",
                                   u"每行应有 5 个以制表符分隔的字段，该行有 %1 个。",
                                   u"每行應有 5 個以定位字元分隔的欄位，該行有 %1 個。");
    t.strCommandUnknownKey = Texts(u"The key %1 is not one of F1 to F12, nor - for none.",
                                   u"快捷键 %1 不是 F1 到 F12 之一，也不是表示无的 -。",
                                   u"快速鍵 %1 不是 F1 到 F12 之一，也不是表示無的 -。");
    t.strCommandUnknownKind =
        Texts(u"The kind %1 is neither text nor hex.", u"类型 %1 既不是 text 也不是 hex。",
              u"類型 %1 既不是 text 也不是 hex。");
    t.strCommandBadFraming =
        Texts(u"The framing word %1 is unknown (known: soh, soh=XX, bcc, cr, none, or - alone).",
              u"帧格式中的 %1 无法识别（可用：soh、soh=XX、bcc、cr、none，或单独的 -）。",
              u"訊框格式中的 %1 無法辨識（可用：soh、soh=XX、bcc、cr、none，或單獨的 -）。");
    t.strCommandBadEscape = Texts(u"A backslash starts none of \\t, \\n, \\r and \\\\.",
                                  u"反斜杠后面不是 \\t、\\n、\\r 或 \\\\ 之一。",
                                  u"反斜線後面不是 \\t、\\n、\\r 或 \\\\ 之一。");
    t.strCommandHexRefused = Texts(u"The command cannot be kept: its hex line cannot be read.",
                                   u"无法保存该命令：无法识别其中的十六进制数据。",
                                   u"無法儲存此命令：無法辨識其中的十六進位資料。");
    t.strQuoted = Texts(u"\"%1\"", u"“%1”", u"「%1」");
    t.strHexRefused = Texts(u"Nothing was sent: the hex line cannot be read.",
                            u"未发送任何数据：无法识别这行十六进制数据。",
                            u"未發送任何資料：無法辨識這行十六進位資料。");
    t.strHexNotDigit =
        Texts(u"The character %2 at position %1 is not a hex digit.",
              u"第 %1 个字符 %2 不是十六进制数字。", u"第 %1 個字元 %2 不是十六進位數字。");
    t.strHexLoneDigit = Texts(u"The digit %2 at position %1 stands alone: a byte takes two digits.",
                              u"第 %1 个字符 %2 是单独的一位数字：每个字节要写两位数字。",
                              u"第 %1 個字元 %2 是單獨的一位數字：每個位元組要寫兩位數字。");
    t.strHexStrayMark =
        Texts(u"The %2 at position %1 does not stand between two bytes.",
              u"第 %1 个字符 %2 不在两个字节之间。", u"第 %1 個字元 %2 不在兩個位元組之間。");
    t.strHexRule = Texts(
        u"Write each byte as two hex digits (0-9, A-F), such as 41 42 0D. Between two bytes "
        u"there may be nothing, or blanks, commas, hyphens or colons.",
        u"每个字节写成两位十六进制数字（0-9、A-F），例如 41 42 0D。两个字节之间可以什么都不加，"
        u"也可以用空格、逗号、连字符或冒号分隔。",
        u"每個位元組寫成兩位十六進位數字（0-9、A-F），例如 41 42 0D。兩個位元組之間可以什麼都不加，"
        u"也可以用空格、逗號、連字號或冒號分隔。");
    t.strHexCheck = Texts(u"&Block check for hex lines...", u"十六进制行的校验码(&B)...",
                          u"十六進位行的檢查碼(&B)...");
    t.strHexCheckKind = Texts(u"Check:", u"校验方式:", u"檢查方式:");
    t.strHexCheckNone = Texts(u"None", u"无", u"無");
    t.strByteOrder = Texts(u"Byte order:", u"字节顺序:", u"位元組順序:");
    t.strLittleFirst =
        Texts(u"Low byte first (little-endian)", u"低字节在前（小端）", u"低位元組在前（小端）");
    t.strBigFirst =
        Texts(u"High byte first (big-endian)", u"高字节在前（大端）", u"高位元組在前（大端）");
    t.strHexCheckPreview = Texts(u"The hex line now goes out as: %1", u"当前十六进制行将发送为：%1",
                                 u"目前的十六進位行將發送為：%1");
    t.strHexCheckNote = Texts(
        u"The check is appended as raw bytes to every hex line sent: Send(HEX), the hex "
        u"commands of the command list and Repeat. The hex field stays as typed.",
        u"校验码以原始字节附加在每个发送的十六进制行之后：发送(HEX)、命令列表中的十六进制命令"
        u"以及重复发送。十六进制栏中的内容保持不变。",
        u"檢查碼以原始位元組附加在每個發送的十六進位行之後：發送(HEX)、命令清單中的十六進位命令"
        u"以及重複發送。十六進位欄中的內容保持不變。");
    t.strHexCheckAppended =
        Texts(u"The block check appended to the last hex line sent",
              u"上次发送的十六进制行所附加的校验码", u"上次發送的十六進位行所附加的檢查碼");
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
        u"on common USB adapters) before they are read, and their times are that much late.",
        u"驱动程序拒绝了低延迟模式：收到的字节可能要等它的延迟定时器（常见 USB 转接器为 16 毫秒）"
        u"到期才能读取，记下的时间也会晚这么多。",
        u"驅動程式拒絕了低延遲模式：收到的位元組可能要等它的延遲計時器（常見 USB 轉接器為 16 毫秒）"
        u"到期才能讀取，記下的時間也會晚這麼多。");
    t.strNetMode = Texts(u"&Network mode", u"网络模式(&N)", u"網路模式(&N)");
    t.strModeTcpClient = Texts(u"TCP &client", u"TCP 客户端(&C)", u"TCP 用戶端(&C)");
    t.strModeTcpServer = Texts(u"TCP &server", u"TCP 服务器(&S)", u"TCP 伺服器(&S)");
    t.strModeUdp = Texts(u"&UDP", u"&UDP", u"&UDP");
    t.strModeAtOpen = Texts(u"The network mode applies when the NET page is next opened.",
                            u"网络模式在下次打开“网路”页的连接时生效。",
                            u"網路模式在下次開啟「網路」頁的連線時生效。");
    t.strUdpLocalPort =
        Texts(u"UDP &local port...", u"UDP 本地端口(&L)...", u"UDP 本機連接埠(&L)...");
    t.strUdpLocalPortField =
        Texts(u"Local port (empty: the system picks one):", u"本地端口（留空则由系统选择）：",
              u"本機連接埠（留空則由系統選擇）：");
    t.strTipClientAddress = Texts(u"The IPv4 address of the device to connect to.",
                                  u"要连接的设备的 IPv4 地址。", u"要連線的裝置的 IPv4 位址。");
    t.strTipClientPort = Texts(u"The TCP port the device listens on.", u"设备监听的 TCP 端口。",
                               u"裝置接聽的 TCP 連接埠。");
    t.strTipServerAddress =
        Texts(u"An address of this computer to listen on; 0.0.0.0 listens on all of them.",
              u"本机用于监听的地址；0.0.0.0 表示监听本机的所有地址。",
              u"本機用來接聽的位址；0.0.0.0 表示接聽本機的所有位址。");
    t.strTipServerPort = Texts(u"The TCP port to listen on; up to 8 clients may connect at once.",
                               u"要监听的 TCP 端口；最多可同时连接 8 个客户端。",
                               u"要接聽的 TCP 連接埠；最多可同時連線 8 個用戶端。");
    t.strTipUdpAddress =
        Texts(u"The IPv4 address datagrams are sent to; datagrams from any sender are shown.",
              u"数据报发往的 IPv4 地址；任何发送方发来的数据报都会显示。",
              u"資料包送往的 IPv4 位址；任何傳送端送來的資料包都會顯示。");
    t.strTipUdpPort = Texts(
        u"The UDP port datagrams are sent to. They leave from the local port set under Port > "
        u"UDP local port, or from one the system picks.",
        u"数据报发往的 UDP 端口。数据报从“端口 > UDP 本地端口”中设置的本地端口发出，"
        u"未设置时由系统选择。",
        u"資料包送往的 UDP 連接埠。資料包從「連接埠 > UDP 本機連接埠」中設定的本機連接埠送出，"
        u"未設定時由系統選擇。");
    t.strListening = Texts(u"listening on %1, clients: %2", u"正在监听 %1，客户端：%2",
                           u"正在接聽 %1，用戶端：%2");
    t.strUdpLink = Texts(u"UDP to %1 from local port %2", u"UDP 发往 %1，本地端口 %2",
                         u"UDP 送往 %1，本機連接埠 %2");
    t.strUnreachable = Texts(u"%1: port unreachable", u"%1：端口不可达", u"%1：連接埠無法連線");
    t.strReasonAddressInUse = Texts(u"%1 is in use by another program.", u"%1 正被其他程序占用。",
                                    u"%1 正由其他程式使用中。");
    t.strReasonAddressInUseBy =
        Texts(u"%1 is in use by %2 (process %3).", u"%1 正被 %2（进程 %3）占用。",
              u"%1 正由 %2（行程 %3）使用中。");
    t.strHintAddressInUse =
        Texts(u"Close that program, or choose another port.", u"请关闭该程序，或选择其他端口。",
              u"請關閉該程式，或選擇其他連接埠。");
    t.strReasonBadUdpPort = Texts(u"\"%1\" is not a UDP port.", u"“%1”不是有效的 UDP 端口。",
                                  u"「%1」不是有效的 UDP 連接埠。");
    t.strReasonNotLocal = Texts(
        u"%1 is not an address of this computer, so nothing can listen on it.",
        u"%1 不是本机的地址，无法在该地址上监听。", u"%1 不是本機的位址，無法在該位址上接聽。");
    t.strHintNotLocal =
        Texts(u"Type an address of this computer, or 0.0.0.0 to listen on all of them.",
              u"请输入本机的地址，或输入 0.0.0.0 以监听本机的所有地址。",
              u"請輸入本機的位址，或輸入 0.0.0.0 以接聽本機的所有位址。");
    return t;
}

CommandLineTextTable BuildCommandLine() {
    CommandLineTextTable t;
    t.strCliUsage =
        Texts(u"Usage: %1 [OPTION]... [PORT [SETTINGS]]", u"用法：%1 [选项]... [PORT [SETTINGS]]",
              u"用法：%1 [選項]... [PORT [SETTINGS]]");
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

QString CountText(qint64 n, int language) {
    static const QLocale locales[kLanguageCount] = {
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China),
        QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)};
    QLocale locale = locales[language >= 0 && language < kLanguageCount ? language : 0];
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(n);
}

QString DialogTitle(const QString& caption) {
    // "E&xport..." and "导出(&X)..." both become the word alone; "&&" stands for a "&".
    static const QRegularExpression mark(
        QStringLiteral("\\(&[^&]\\)|(?<!&)&(?=[^&])|(\\.\\.\\.|\u2026)$"));
    QString title = caption;
    title.remove(mark);
    return title.replace(QStringLiteral("&&"), QStringLiteral("&")).trimmed();
}

const LanguageTextTable& LanguageTexts() {
    static const LanguageTextTable table = Build();
    return table;
}

const CommandLineTextTable& CommandLineTexts() {
    static const CommandLineTextTable table = BuildCommandLine();
    return table;
}

}  // namespace pv
