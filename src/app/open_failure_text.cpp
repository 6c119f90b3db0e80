/*
 * Turns a failed open, or a line-settings fault, into localized user text: a reason sentence, plus
 * a hint on a second line for most kinds. Each case picks a sentence from LanguageTexts and fills
 * its placeholders from the failure's fields, converted from the local 8-bit encoding.
 * LineSettingsFaultText serves both the command line and OpenFailureText's BadSettings case.
 * RemoteText describes what a device server was asked for in refusal and timeout messages. A None
 * kind or part yields an empty string.
 */
#include "open_failure_text.h"

#include "lang/captions.h"

namespace pv {

namespace {

// Names and paths from the system side come in the local encoding.
QString Local(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// Seconds to a tenth, without a trailing ".0": "21", "0.3", "2.5".
QString Seconds(long ms) {
    // Rounds to the nearest tenth. For example, 2450 ms gives 25 tenths, shown as "2.5"; 20960 ms
    // gives 210 tenths, shown as "21"; and 40 ms gives 0, shown as "0".
    const long tenths = (ms + 50) / 100;
    QString text = QString::number(tenths / 10);
    if (tenths % 10 != 0) {
        text += QLatin1Char('.') + QString::number(tenths % 10);
    }
    return text;
}

// What a device server was asked for, as the failure's sentence names it.
QString RemoteText(const OpenFailure& f, int languageIndex) {
    using Remote = OpenFailure::Remote;
    const LanguageTextTable& t = LanguageTexts();
    // Converted once up front, although Binary does not use it.
    const QString value = Local(f.remoteValue);
    switch (f.remote) {
        case Remote::Binary:
            return t.strRemoteBinary[languageIndex];
        case Remote::Rate:
            return t.strRemoteRate[languageIndex].arg(value);
        case Remote::DataBits:
            return t.strRemoteDataBits[languageIndex].arg(value);
        case Remote::Parity:
            return t.strRemoteParity[languageIndex].arg(value);
        case Remote::StopBits:
            return t.strRemoteStopBits[languageIndex].arg(value);
        case Remote::Flow:
            return t.strRemoteFlow[languageIndex].arg(
                value.isEmpty() ? DialogTitle(t.strFlowNone[languageIndex]) : value);
        case Remote::None:
        case Remote::ComPort:
            break;
    }
    // None, ComPort and any value outside the listed enumerators all end here, with the generic
    // com-port sentence.
    return t.strRemoteComPort[languageIndex];
}

}  // namespace

QString LineSettingsFaultText(const LineSettingsFault& fault, int languageIndex) {
    using Part = LineSettingsFault::Part;
    const LanguageTextTable& t = LanguageTexts();
    const QString field = Local(fault.field);
    QString reason;
    // Each part picks a sentence that quotes the offending field. Empty has no field to quote.
    switch (fault.part) {
        case Part::None:
            return {};
        case Part::Empty:
            reason = t.strReasonSettingsEmpty[languageIndex];
            break;
        case Part::Form:
            reason = t.strReasonSettingsForm[languageIndex].arg(field);
            break;
        case Part::Rate:
            reason = t.strReasonSettingsRate[languageIndex].arg(field);
            break;
        case Part::Parity:
            reason = t.strReasonSettingsParity[languageIndex].arg(field);
            break;
        case Part::DataBits:
            reason = t.strReasonSettingsData[languageIndex].arg(field);
            break;
        case Part::StopBits:
            reason = t.strReasonSettingsStop[languageIndex].arg(field);
            break;
    }
    // A settings fault always carries the settings hint.
    return reason + QLatin1Char('\n') + t.strHintSettings[languageIndex];
}

QString OpenFailureText(const OpenFailure& f, int languageIndex) {
    using Kind = OpenFailure::Kind;
    const LanguageTextTable& t = LanguageTexts();
    // Picks the current language's entry from a table row.
    auto text = [&](const LanguageText& entry) { return entry[languageIndex]; };
    const QString path = Local(f.path);
    const QString address = Local(f.address);
    const QString target = address + QLatin1Char(':') + QString::number(f.port);

    QString reason;
    QString hint;
    switch (f.kind) {
        case Kind::None:
            return {};
        case Kind::NoDevice:
            reason = text(t.strReasonNoDevice).arg(path);
            hint = text(t.strHintNoDevice);
            break;
        case Kind::AccessDenied:
            // With no known group, only the reason is given, with no hint. With a group,
            // groupNeedsLogin chooses the log-in-again hint over the join-group hint.
            if (f.group.empty()) {
                reason = text(t.strReasonAccessDenied).arg(path);
            } else {
                const QString group = Local(f.group);
                if (f.groupNeedsLogin) {
                    reason = text(t.strReasonAccessSession).arg(path, group);
                    hint = text(t.strHintLogInAgain);
                } else {
                    reason = text(t.strReasonAccessGroup).arg(path, group);
                    hint = text(t.strHintJoinGroup).arg(group);
                }
            }
            break;
        case Kind::Held:
            // The detail depends on what is known about the holder: no pid, a pid only, or a pid
            // and a program name.
            if (f.holderPid <= 0) {
                reason = text(t.strReasonHeld).arg(path);
            } else if (f.holderName.empty()) {
                reason = text(t.strReasonHeldByProcess).arg(path, QString::number(f.holderPid));
            } else {
                reason = text(t.strReasonHeldByProgram)
                             .arg(path, Local(f.holderName), QString::number(f.holderPid));
            }
            hint = text(t.strHintHeld);
            break;
        case Kind::Directory:
            reason = text(t.strReasonDirectory).arg(path);
            hint = text(t.strHintNotSerial);
            break;
        case Kind::PlainFile:
            reason = text(t.strReasonPlainFile).arg(path);
            hint = text(t.strHintNotSerial);
            break;
        case Kind::NotSerial:
            reason = text(t.strReasonNotSerial).arg(path);
            hint = text(t.strHintNotSerial);
            break;
        case Kind::BadSettings:
            // Returns at once so the reply carries the settings hint and no second hint.
            return LineSettingsFaultText(f.settings, languageIndex);
        case Kind::BadPort:
            reason =
                text(f.udp ? t.strReasonBadUdpPort : t.strReasonBadPort).arg(Local(f.portText));
            hint = text(t.strHintBadPort);
            break;
        case Kind::BadAddress:
            reason = text(t.strReasonBadAddress).arg(address);
            hint = text(t.strHintBadAddress);
            break;
        case Kind::Refused:
            reason = text(t.strReasonRefused).arg(target);
            hint = text(t.strHintRefused);
            break;
        case Kind::NoAnswer:
            // The waiting time is given in seconds through Seconds.
            reason = text(t.strReasonNoAnswer).arg(target, Seconds(f.waitedMs));
            hint = text(t.strHintNoAnswer);
            break;
        case Kind::HostUnreachable:
            reason = text(t.strReasonHostUnreachable).arg(address);
            hint = text(t.strHintNetwork);
            break;
        case Kind::NetworkDown:
            reason = text(t.strReasonNetworkDown).arg(address);
            hint = text(t.strHintNetwork);
            break;
        case Kind::ServerRefused:
            reason = text(t.strReasonServerRefused).arg(target, RemoteText(f, languageIndex));
            hint = text(t.strHintServer);
            break;
        case Kind::ServerNoAnswer:
            reason = text(t.strReasonServerSilent)
                         .arg(target, RemoteText(f, languageIndex), Seconds(f.waitedMs));
            hint = text(t.strHintServer);
            break;
        case Kind::ServerClosed:
            reason = text(t.strReasonServerClosed).arg(target);
            hint = text(t.strHintServer);
            break;
        case Kind::AddressInUse:
            // Unlike Held, the holder is named only when both a positive pid and a name are known;
            // a pid alone is not shown.
            reason = f.holderPid <= 0 || f.holderName.empty()
                         ? text(t.strReasonAddressInUse).arg(target)
                         : text(t.strReasonAddressInUseBy)
                               .arg(target, Local(f.holderName), QString::number(f.holderPid));
            hint = text(t.strHintAddressInUse);
            break;
        case Kind::NotLocal:
            reason = text(t.strReasonNotLocal).arg(address);
            hint = text(t.strHintNotLocal);
            break;
        case Kind::System:
            reason = text(t.strReasonSystem)
                         .arg(f.path.empty() ? target : path, qt_error_string(f.error));
            break;
    }
    // The hint goes on a second line only when the kind set one.
    return hint.isEmpty() ? reason : reason + QLatin1Char('\n') + hint;
}

}  // namespace pv
