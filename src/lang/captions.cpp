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

}  // namespace

const LanguageTextTable& LanguageTexts() {
    static const LanguageTextTable table = Build();
    return table;
}

}  // namespace pv
