#include "captions.h"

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
        u"並傳送文字訊框、十六進位行和鍵入的按鍵。");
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
    return t;
}

}  // namespace

const LanguageTextTable& LanguageTexts() {
    static const LanguageTextTable table = Build();
    return table;
}

const CommandLineTextTable& CommandLineTexts() {
    static const CommandLineTextTable table = BuildCommandLine();
    return table;
}

}  // namespace pv
