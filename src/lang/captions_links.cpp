// Caption rows for opening links and for the network modes.
#include "caption_rows.h"

namespace pv::caption_rows {

// Fills the table's fields for why a serial port or network link did not open, each with its hint,
// and the network-mode menu items, tips and status-bar texts. Each Texts call takes three variants
// in one fixed order: English, then Simplified Chinese, then Traditional Chinese. Every row keeps
// that order. The caller fills the placeholders as the header's field comments say.
void AddLinkTexts(LanguageTextTable& t) {
    // Reason rows name the cause and carry the path or address in %1. The hint row that follows
    // tells the user what to do, so a reason and its hint are edited together.
    t.strReasonNoDevice =
        Texts(u"There is no device %1.", u"设备 %1 不存在。", u"裝置 %1 不存在。");
    t.strHintNoDevice = Texts(
        u"Check that the adapter is plugged in; the port list shows the ports the system has now.",
        u"请检查适配器是否已插好；端口列表显示的是系统当前的端口。",
        u"請確認轉接器已插好；連接埠清單列出的是系統目前的連接埠。");
    t.strReasonAccessDenied = Texts(u"You are not allowed to open %1.", u"您没有打开 %1 的权限。",
                                    u"您沒有開啟 %1 的權限。");
    // This row and strReasonAccessSession both take %1 the device path and %2 the group. They
    // differ only in cause: here the user is not in the group, there the membership is newer than
    // the login session.
    t.strReasonAccessGroup =
        Texts(u"You are not allowed to open %1: it belongs to the group %2, and you are not in it.",
              u"您没有打开 %1 的权限：它属于 %2 组，而您不在该组中。",
              u"您沒有開啟 %1 的權限：它屬於 %2 群組，而您不在該群組中。");
    t.strReasonAccessSession = Texts(
        u"You are not allowed to open %1: it belongs to the group %2, which you joined after "
        u"this session started.",
        u"您没有打开 %1 的权限：它属于 %2 组，而您是在当前会话开始之后才加入该组的。",
        u"您沒有開啟 %1 的權限：它屬於 %2 群組，而您是在目前工作階段開始之後才加入該群組的。");
    // The \n puts the command on a line of its own, apart from the sentence. %1 becomes the group
    // name, while $USER stays literal for the shell to expand.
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
    // %2 is the program and %3 its process id. The Chinese rows keep them in the same order,
    // inside full-width parentheses.
    t.strReasonHeldByProgram =
        Texts(u"%1 is in use by %2 (process %3).", u"%1 正被 %2（进程 %3）占用。",
              u"%1 正由 %2（行程 %3）使用中。");
    t.strHintHeld = Texts(u"Close that program, or choose another port.",
                          u"请关闭该程序，或选择其他端口。", u"請關閉該程式，或選擇其他連接埠。");
    // %2 is the number of another window of this same program, written in square brackets in every
    // language.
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
    // The typed text in %1 is quoted with each language's own marks: escaped straight quotes in
    // English, curly quotes in Simplified Chinese and corner brackets in Traditional Chinese.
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
    // The parity letters, data-bit range and stop-bit values listed here repeat those in
    // strReasonSettingsParity, strReasonSettingsData and strReasonSettingsStop. Changing the
    // accepted set therefore means changing all four rows in each language. Adjacent literals join
    // into one string, so the Traditional row split after "到 " still reads "到 8；".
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
    // 1 to 65535 is the full range of a TCP port number. The example 5003 appears unchanged in all
    // three rows.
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
    // %1 is address:port and %2 is the timeout as a bare number, so each row writes the word for
    // seconds itself.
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
    // A general reason: %2 is the system's own error text, and it comes last in each row.
    t.strReasonSystem = Texts(u"%1 could not be opened. The system reported: %2",
                              u"无法打开 %1。系统报告：%2", u"無法開啟 %1。系統回報：%2");
    // %2 is one of the strRemote* phrases, so those phrases are lowercase fragments that read
    // mid-sentence. The Chinese rows leave no space before %2 because the phrase follows the verb
    // directly.
    t.strReasonServerRefused = Texts(u"The device server at %1 refused %2.",
                                     u"设备服务器 %1 拒绝了%2。", u"裝置伺服器 %1 拒絕了%2。");
    // The English row gives %2 before %3, while the Chinese rows give %3 first. Placeholders are
    // matched by number, not position, so each language can order them as its grammar needs.
    t.strReasonServerSilent =
        Texts(u"The device server at %1 did not answer the request for %2 within %3 seconds.",
              u"设备服务器 %1 在 %3 秒内没有回应请求：%2。",
              u"裝置伺服器 %1 在 %3 秒內沒有回應請求：%2。");
    // Takes %1 only. No strRemote* phrase goes into this row.
    t.strReasonServerClosed = Texts(
        u"The device server at %1 closed the connection while the port was being set up.",
        u"设备服务器 %1 在设置端口时关闭了连接。", u"裝置伺服器 %1 在設定連接埠時關閉了連線。");
    t.strHintServer = Texts(
        u"Check that the server offers RFC 2217 on this port and that its serial port allows "
        u"these settings.",
        u"请确认服务器在此端口上提供 RFC 2217，并且其串口支持这些设置。",
        u"請確認伺服器在此連接埠上提供 RFC 2217，並且其序列埠支援這些設定。");
    // These fragments fill %2 of strReasonServerRefused and strReasonServerSilent. The rate, data
    // bits, parity, stop bits and flow rows carry their own %1 for the value.
    t.strRemoteBinary = Texts(u"binary transmission", u"二进制传输", u"二進位傳輸");
    t.strRemoteComPort = Texts(u"serial port control (RFC 2217)", u"串口控制（RFC 2217）",
                               u"序列埠控制（RFC 2217）");
    t.strRemoteRate = Texts(u"the line speed %1", u"波特率 %1", u"鮑率 %1");
    t.strRemoteDataBits = Texts(u"%1 data bits", u"数据位 %1", u"資料位元 %1");
    t.strRemoteParity = Texts(u"parity %1", u"校验位 %1", u"同位檢查 %1");
    t.strRemoteStopBits = Texts(u"%1 stop bits", u"停止位 %1", u"停止位元 %1");
    t.strRemoteFlow = Texts(u"flow control %1", u"流控制 %1", u"流量控制 %1");
    // The & marks the menu accelerator's letter. The Chinese rows append it as "(&N)" because
    // their words hold no Latin letter. strModeUdp reads the same in all three languages, "UDP"
    // included.
    t.strNetMode = Texts(u"&Network mode", u"网络模式(&N)", u"網路模式(&N)");
    t.strModeTcpClient = Texts(u"TCP &client", u"TCP 客户端(&C)", u"TCP 用戶端(&C)");
    t.strModeTcpServer = Texts(u"TCP &server", u"TCP 服务器(&S)", u"TCP 伺服器(&S)");
    t.strModeUdp = Texts(u"&UDP", u"&UDP", u"&UDP");
    // A mode change does not touch a link already open. It takes effect when the NET page is next
    // opened.
    t.strModeAtOpen = Texts(u"The network mode applies when the NET page is next opened.",
                            u"网络模式在下次打开“网路”页的连接时生效。",
                            u"網路模式在下次開啟「網路」頁的連線時生效。");
    t.strUdpLocalPort =
        Texts(u"UDP &local port...", u"UDP 本地端口(&L)...", u"UDP 本機連接埠(&L)...");
    // An empty field means no fixed local port. strTipUdpPort repeats that the system then picks
    // one.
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
    // The limit of 8 clients is written into each of the three rows, so changing it means editing
    // all of them.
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
    // %1 is the address and port being listened on; %2 is the number of clients connected now.
    t.strListening = Texts(u"listening on %1, clients: %2", u"正在监听 %1，客户端：%2",
                           u"正在接聽 %1，用戶端：%2");
    t.strUdpLink = Texts(u"UDP to %1 from local port %2", u"UDP 发往 %1，本地端口 %2",
                         u"UDP 送往 %1，本機連接埠 %2");
    t.strUnreachable = Texts(u"%1: port unreachable", u"%1：端口不可达", u"%1：連接埠無法連線");
    // These use the same words as strReasonHeld and strHintHeld but are separate fields, so a
    // listener's or UDP link's message can change without touching the serial port's.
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
}

}  // namespace pv::caption_rows
