// Caption rows for the Send menu's tools.
#include "caption_rows.h"

namespace pv::caption_rows {

// Fills the table's fields for the Send menu, the Repeat and Send-file dialogs, the commands
// window and its import errors, the hex-line errors and the block-check dialog. Every row gives
// English, then Simplified Chinese, then Traditional Chinese.
void AddSendTexts(LanguageTextTable& t) {
    t.strSendMenu = Texts(u"&Send", u"发送(&S)", u"發送(&S)");
    t.strRepeat = Texts(u"&Repeat...", u"重复发送(&R)...", u"重複發送(&R)...");
    t.strSendFile = Texts(u"Send &file...", u"发送文件(&F)...", u"發送檔案(&F)...");
    // The Chinese rows name the receive pane and the send fields by their own captions in quotes,
    // where the English says "text view" and "send fields".
    t.strEnterSends = Texts(u"&Enter in the text view sends", u"在“接收资料”中按 Enter 发送(&E)",
                            u"在「接收資料」中按 Enter 發送(&E)");
    t.strSendOnEnter =
        Texts(u"Enter in the send fields &sends", u"在“发送资料”中按 Enter 即发送(&S)",
              u"在「發送資料」中按 Enter 即發送(&S)");
    // 03 and 01 are the control bytes that Ctrl+C and Ctrl+A produce. The \n moves the second
    // sentence, about copying without sending, onto a new line.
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
    // No unit here, because the interval's box adds " ms" itself. strPausePerStep's box does the
    // same.
    t.strRepeatEvery = Texts(u"Every:", u"间隔:", u"間隔:");
    t.strRepeatTimes = Texts(u"Times:", u"次数:", u"次數:");
    t.strRepeatUntilStopped = Texts(u"Until stopped", u"直到停止", u"直到停止");
    t.strFileDialogTitle = Texts(u"Send file", u"发送文件", u"發送檔案");
    t.strFileAllFiles = Texts(u"All files", u"所有文件", u"所有檔案");
    t.strPaceNone = Texts(u"No pauses", u"不暂停", u"不暫停");
    // Only the label: the byte count goes in a separate box.
    t.strPaceBytes = Texts(u"Pause after every this many bytes:", u"每发送以下字节数后暂停:",
                           u"每發送以下位元組數後暫停:");
    t.strPaceLines = Texts(u"Pause after every line end", u"每行结束后暂停", u"每行結束後暫停");
    t.strPausePerStep = Texts(u"Pause:", u"暂停时间:", u"暫停時間:");
    // %1 is bytes sent, %2 bytes in all, %3 bytes a second and %4 seconds left. The \n puts the
    // rate and time left on a second line.
    t.strFileProgress = Texts(u"%1 of %2 bytes sent\n%3 bytes/s, %4 s left",
                              u"已发送 %1 / %2 字节\n%3 字节/秒，剩余 %4 秒",
                              u"已發送 %1 / %2 位元組\n%3 位元組/秒，剩餘 %4 秒");
    t.strFileReadError =
        Texts(u"The file %1 cannot be read.", u"无法读取文件 %1。", u"無法讀取檔案 %1。");
    // Neither this row nor strFileIsFolder carries a placeholder.
    t.strFileMissing = Texts(u"The file does not exist.", u"文件不存在。", u"檔案不存在。");
    t.strFileIsFolder =
        Texts(u"It is a folder, not a file.", u"这是文件夹，不是文件。", u"這是資料夾，不是檔案。");
    // %1 is the file, %2 the bytes sent before the line stopped taking data, and %3 the file's
    // size.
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
    // %1 arrives already quoted, so this row and the kind and framing rows put no quote marks
    // around it.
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
    // Wraps one character in the language's quote marks. Its result fills %2 of strHexNotDigit,
    // strHexLoneDigit and strHexStrayMark.
    t.strQuoted = Texts(u"\"%1\"", u"“%1”", u"「%1」");
    t.strHexRefused = Texts(u"Nothing was sent: the hex line cannot be read.",
                            u"未发送任何数据：无法识别这行十六进制数据。",
                            u"未發送任何資料：無法辨識這行十六進位資料。");
    // %1 is the 1-based position, yet the English row places %2 first. Example: in "4G 42" the G
    // is at position 2, giving The character "G" at position 2 is not a hex digit.
    t.strHexNotDigit =
        Texts(u"The character %2 at position %1 is not a hex digit.",
              u"第 %1 个字符 %2 不是十六进制数字。", u"第 %1 個字元 %2 不是十六進位數字。");
    t.strHexLoneDigit = Texts(u"The digit %2 at position %1 stands alone: a byte takes two digits.",
                              u"第 %1 个字符 %2 是单独的一位数字：每个字节要写两位数字。",
                              u"第 %1 個字元 %2 是單獨的一位數字：每個位元組要寫兩位數字。");
    t.strHexStrayMark =
        Texts(u"The %2 at position %1 does not stand between two bytes.",
              u"第 %1 个字符 %2 不在两个字节之间。", u"第 %1 個字元 %2 不在兩個位元組之間。");
    // Shown after strHexRefused and one of the three position rows. The separators it lists must
    // stay the same in all three languages.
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
    // %1 is the hex line with its check already appended, so the dialog shows the exact bytes that
    // go out.
    t.strHexCheckPreview = Texts(u"The hex line now goes out as: %1", u"当前十六进制行将发送为：%1",
                                 u"目前的十六進位行將發送為：%1");
    // Names each place where the check is added: Send(HEX), the command list's hex commands and
    // Repeat. The typed field itself is left unchanged.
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
}

}  // namespace pv::caption_rows
