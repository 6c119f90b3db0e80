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
    return t;
}

}  // namespace

const LanguageTextTable& LanguageTexts() {
    static const LanguageTextTable table = Build();
    return table;
}

}  // namespace pv
