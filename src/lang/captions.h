#pragma once

#include <QString>

#include <array>

#include "languages.h"

namespace pv {

// One text per language, indexed by the language index (Language).
using LanguageText = std::array<QString, kLanguageCount>;

// Every window text that changes with the language. Built once, never changed.
struct LanguageTextTable {
    LanguageText strTitle;
    LanguageText strLanguage;
    LanguageText strFile;
    LanguageText strAbout;
    LanguageText strExit;
    LanguageText strLanguageNames;  // indexed by menu item, not by the current language
    LanguageText strErrorCaption;
    LanguageText strOpenError;
    LanguageText strCom;
    LanguageText strNet;
    LanguageText strSpeed;
    LanguageText strPort;
    LanguageText strReceiveData;
    LanguageText strSendData;
    LanguageText strSend;
    LanguageText strOpenPort;
    LanguageText strClosePort;
    LanguageText strAboutCaption;
    LanguageText strAboutText;

    // Why an open failed, shown below strOpenError; %1, %2, %3 are filled in by the caller.
    LanguageText strReasonNoDevice;  // %1 device path
    LanguageText strHintNoDevice;
    LanguageText strReasonAccessDenied;   // %1 device path
    LanguageText strReasonAccessGroup;    // %1 device path, %2 group
    LanguageText strReasonAccessSession;  // %1 device path, %2 group
    LanguageText strHintJoinGroup;        // %1 group
    LanguageText strHintLogInAgain;
    LanguageText strReasonHeld;           // %1 device path
    LanguageText strReasonHeldByProcess;  // %1 device path, %2 process id
    LanguageText strReasonHeldByProgram;  // %1 device path, %2 program, %3 process id
    LanguageText strHintHeld;
    LanguageText strReasonHeldByWindow;  // %1 device path, %2 the number of the window holding it
    LanguageText strHintHeldByWindow;
    LanguageText strReasonDirectory;  // %1 path
    LanguageText strReasonPlainFile;  // %1 path
    LanguageText strReasonNotSerial;  // %1 path
    LanguageText strHintNotSerial;
    LanguageText strReasonSettingsEmpty;
    LanguageText strReasonSettingsForm;    // %1 the settings as typed
    LanguageText strReasonSettingsRate;    // %1 the rate as typed
    LanguageText strReasonSettingsParity;  // %1 the parity as typed
    LanguageText strReasonSettingsData;    // %1 the data bits as typed
    LanguageText strReasonSettingsStop;    // %1 the stop bits as typed
    LanguageText strHintSettings;
    LanguageText strReasonBadPort;  // %1 port as typed
    LanguageText strHintBadPort;
    LanguageText strReasonBadAddress;  // %1 address as typed
    LanguageText strHintBadAddress;
    LanguageText strReasonRefused;  // %1 address:port
    LanguageText strHintRefused;
    LanguageText strReasonNoAnswer;  // %1 address:port, %2 seconds
    LanguageText strHintNoAnswer;
    LanguageText strReasonHostUnreachable;  // %1 address
    LanguageText strReasonNetworkDown;      // %1 address
    LanguageText strHintNetwork;
    LanguageText strReasonSystem;  // %1 device path or address:port, %2 system's words
    // A serial port on a device server. %1 address:port, %2 one of the strRemote* below.
    LanguageText strReasonServerRefused;
    LanguageText strReasonServerSilent;  // %3 seconds
    LanguageText strReasonServerClosed;  // %1 only
    LanguageText strHintServer;
    LanguageText strRemoteBinary;
    LanguageText strRemoteComPort;
    LanguageText strRemoteRate;      // %1 the rate
    LanguageText strRemoteDataBits;  // %1 the data bits
    LanguageText strRemoteParity;    // %1 the parity letter as typed
    LanguageText strRemoteStopBits;  // %1 the stop bits
    LanguageText strRemoteFlow;      // %1 RTS/CTS, XON/XOFF or the name of no flow control
    // Logging to a file: the File menu item, its save dialog and the boxes when it fails.
    LanguageText strNewWindow;  // the File menu's item that opens a further window
    LanguageText strLogToFile;
    LanguageText strLogDialogTitle;
    LanguageText strLogRawType;         // a file-type filter: the text, then " (*.bin)"
    LanguageText strLogTranscriptType;  // likewise " (*.txt)"
    LanguageText strLogCreateError;     // %1: the file
    LanguageText strLogWriteError;      // %1: the file
    LanguageText strLogDiskFull;
    LanguageText strLogDenied;
    LanguageText strLogNoFolder;
    LanguageText strLogReadOnly;
    LanguageText strLogGone;
    LanguageText strLogStalled;
    LanguageText strLogSystemError;  // %1: the error number, %2: the system's own words
    // The Port menu and the status bar.
    LanguageText strPortMenu;
    LanguageText strDtr;
    LanguageText strRts;
    LanguageText strFlowControl;
    LanguageText strFlowNone;
    LanguageText strFlowRtsCts;
    LanguageText strFlowXonXoff;
    LanguageText strSendBreak;
    LanguageText strAutoReconnect;
    LanguageText strNoModemLines;  // why DTR, RTS and the break are unavailable
    LanguageText strFlowAtOpen;    // flow control applies to serial ports at the next open
    LanguageText strWaitingFor;    // %1 the port or address
    LanguageText strCounters;      // %1 bytes received, %2 bytes sent
    LanguageText strCountersTip;
    LanguageText strLinkLost;      // %1 the link
    LanguageText strLightsClosed;  // the input lines' lights while no link is open
    LanguageText strNotConfirmed;  // an item of the Port menu a device server did not confirm
    // The View menu.
    LanguageText strViewMenu;
    LanguageText strTextEncoding;
    LanguageText strEncodingBytes;  // today's rule: each received byte is one character
    LanguageText strTimestamps;
    LanguageText strTimestampsOff;
    LanguageText strTimestampsTime;   // the time of day before each line
    LanguageText strTimestampsDelta;  // the time since the previous line
    LanguageText strCheckFrames;
    LanguageText strShowSent;
    LanguageText strPacketCheck;
    LanguageText strPacketCheckNote;
    LanguageText strFrames;  // before the counts of right and wrong frames received
    LanguageText strFramesTip;
    // The Send menu, its dialogs and boxes.
    LanguageText strSendMenu;
    LanguageText strRepeat;
    LanguageText strSendFile;
    LanguageText strEnterSends;  // a submenu: the bytes Enter typed in the text view sends
    LanguageText strSendOnEnter;
    LanguageText strRecvViewTip;  // the text view's tool tip: typed keys, and copying
    LanguageText strOk;
    LanguageText strCancel;
    LanguageText strRepeatTitle;
    LanguageText strRepeatSendField;
    LanguageText strRepeatHexLine;
    LanguageText strRepeatEvery;  // the interval's label; the box adds " ms"
    LanguageText strRepeatTimes;
    LanguageText strRepeatUntilStopped;
    LanguageText strFileDialogTitle;
    LanguageText strFileAllFiles;  // a file-type filter: the text, then " (*)"
    LanguageText strPaceNone;
    LanguageText strPaceBytes;  // a choice; the number of bytes follows in its own box
    LanguageText strPaceLines;
    LanguageText strPausePerStep;   // the pause's label; the box adds " ms"
    LanguageText strFileProgress;   // %1 bytes sent, %2 bytes in all, %3 bytes a second, %4 s left
    LanguageText strFileReadError;  // %1: the file
    LanguageText strFileMissing;
    LanguageText strFileIsFolder;
    LanguageText strFileLineStopped;  // %1: the file, %2: bytes sent, %3: its size
    // The commands window.
    LanguageText strCommands;  // the Send menu's item
    LanguageText strCommandsTitle;
    LanguageText strCommandAdd;
    LanguageText strCommandEdit;
    LanguageText strCommandRemove;
    LanguageText strCommandExport;
    LanguageText strCommandImport;
    LanguageText strCommandName;
    LanguageText strCommandKind;
    LanguageText strCommandTextFrame;
    LanguageText strCommandHexLine;
    LanguageText strCommandText;
    LanguageText strCommandKey;
    LanguageText strCommandNoKey;
    LanguageText strCommandFileType;     // a file-type filter: the text, then " (*.txt)"
    LanguageText strCommandImportError;  // %1: the file
    LanguageText strCommandBadLine;      // %1: the line's number, %2: what is wrong (English)
    LanguageText strCommandWriteError;   // %1: the file
    // The list's column headers.
    LanguageText strCommandKeyColumn;
    LanguageText strCommandNameColumn;
    LanguageText strCommandKindColumn;
    LanguageText strCommandFramingColumn;
    LanguageText strCommandTextColumn;
    // Importing into a list that is not empty: replace it, or add after it.
    LanguageText strCommandImportAsk;  // %1: the file
    LanguageText strCommandReplace;
    LanguageText strCommandAppend;
    // What is wrong with a line of an imported file, after strCommandBadLine's "Line %1: ".
    LanguageText strCommandNotUtf8;
    LanguageText strCommandFieldCount;   // %1: how many fields the line has
    LanguageText strCommandUnknownKey;   // %1: the key as written, quoted
    LanguageText strCommandUnknownKind;  // %1: the kind as written, quoted
    LanguageText strCommandBadFraming;   // %1: the word, quoted
    LanguageText strCommandBadEscape;
    // A command whose hex line breaks the rule: the box's message when it is added or edited.
    LanguageText strCommandHexRefused;
    // A hex line that is refused: the box's message, then which character and the rule.
    LanguageText strQuoted;  // %1 a character, quoted as the language quotes
    LanguageText strHexRefused;
    LanguageText strHexNotDigit;   // %1 1-based position, %2 the quoted character
    LanguageText strHexLoneDigit;  // likewise
    LanguageText strHexStrayMark;  // likewise: a separator before the first or after the last pair
    LanguageText strHexRule;
    // The block check appended to hex lines: the Send menu's item and its dialog.
    LanguageText strHexCheck;
    LanguageText strHexCheckKind;
    LanguageText strHexCheckNone;
    LanguageText strByteOrder;
    LanguageText strLittleFirst;
    LanguageText strBigFirst;
    LanguageText strHexCheckPreview;  // %1 the hex line and the check it gets
    LanguageText strHexCheckNote;
    LanguageText strHexCheckAppended;  // the status bar's tip on what was appended
    // View > Timeline... and its window.
    LanguageText strTimeline;
    LanguageText strTimelineTime;
    LanguageText strTimelineWindow;
    LanguageText strTimelineDirection;
    LanguageText strTimelineLength;
    LanguageText strTimelineBytes;
    LanguageText strTimelineAnswer;  // the time from the last byte sent to a packet's first
    LanguageText strTimelineText;
    LanguageText strTimelineReceived;
    LanguageText strTimelineSent;
    LanguageText strTimelineCopy;
    LanguageText strTimelineClear;
    LanguageText strTimelineSave;
    LanguageText strTimelineCsvType;     // a file-type filter: the text, then " (*.csv)"
    LanguageText strTimelineWriteError;  // %1: the file
    // Packets: the View menu's item and its dialog, the answer time on the status bar.
    LanguageText strPacketsItem;
    LanguageText strPacketGap;
    LanguageText strPacketEnd;
    LanguageText strPacketLength;
    LanguageText strPacketsNote;
    LanguageText strMsSuffix;     // after a number of milliseconds in a spin box
    LanguageText strBytesSuffix;  // after a number of bytes in a spin box
    LanguageText strPacketEndBad;
    LanguageText strAnswerTip;
    LanguageText strLowLatencyRefused;
    // The network modes: the Port menu's items, the NET page's tips in each mode, the status bar.
    LanguageText strNetMode;
    LanguageText strModeTcpClient;
    LanguageText strModeTcpServer;
    LanguageText strModeUdp;
    LanguageText strModeAtOpen;
    LanguageText strUdpLocalPort;       // the Port menu's item that opens the dialog
    LanguageText strUdpLocalPortField;  // the dialog's label
    LanguageText strTipClientAddress;
    LanguageText strTipClientPort;
    LanguageText strTipServerAddress;
    LanguageText strTipServerPort;
    LanguageText strTipUdpAddress;
    LanguageText strTipUdpPort;
    LanguageText strListening;    // %1 the address and port listened on, %2 clients connected
    LanguageText strUdpLink;      // %1 the address and port sent to, %2 the local port
    LanguageText strUnreachable;  // %1 the address and port that answered "port unreachable"
    // Why a listener or a UDP link did not open.
    LanguageText strReasonAddressInUse;    // %1 address:port
    LanguageText strReasonAddressInUseBy;  // %1 address:port, %2 program, %3 process id
    LanguageText strHintAddressInUse;
    LanguageText strReasonBadUdpPort;  // %1 port as typed
    LanguageText strReasonNotLocal;    // %1 address
    LanguageText strHintNotLocal;
};

const LanguageTextTable& LanguageTexts();

// A count of bytes as the language writes it, its digits grouped ("4,252,779").
QString CountText(qint64 n, int language);
// A menu item's caption as a dialog's title: no accelerator mark, no trailing "...".
QString DialogTitle(const QString& caption);

// What the program says on the command line, before any window exists. The reader fills in
// "%1" as each entry's comment says.
struct CommandLineTextTable {
    LanguageText strCliUsage;  // %1 the program's name
    LanguageText strCliSummary;
    LanguageText strCliArguments;
    LanguageText strCliPortArgument;
    LanguageText strCliSettingsArgument;
    LanguageText strCliNothingOpened;  // %1 the Open button's caption
    LanguageText strCliOptions;
    LanguageText strCliHelpOption;
    LanguageText strCliVersionOption;
    LanguageText strCliLicense;
    LanguageText strCliUnknownOption;     // %1 the option as typed
    LanguageText strCliNoValueAllowed;    // %1 the option as typed
    LanguageText strCliValueMissing;      // %1 the option as typed
    LanguageText strCliTooManyArguments;  // %1 the first argument too many
    LanguageText strCliTryHelp;           // %1 the program's name
    LanguageText strCliNoDisplay;         // %1 the program's name
};

const CommandLineTextTable& CommandLineTexts();

}  // namespace pv
