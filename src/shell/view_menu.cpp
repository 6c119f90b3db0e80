/*
 * Builds the View menu, owned by the window, and starts it from the choices in the settings store.
 * Each pick copies the current ViewOptions, changes one field, saves that field, and passes the
 * copy to Choose, which emits changed only when something differs. Packet rules and the packet
 * check are asked through replaceable functions that open dialogs by default. Texts stay empty
 * until Retranslate fills them, except the encoding names.
 */
#include "view_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "views/hex_text.h"

#include "hex_check_dialog.h"
#include "lang/captions.h"
#include "packets_dialog.h"

namespace pv {

namespace {

const QString kTextEncodingKey = QStringLiteral("TextEncoding");
const QString kTimestampsKey = QStringLiteral("Timestamps");
const QString kCheckFramesKey = QStringLiteral("CheckFrames");
const QString kShowSentKey = QStringLiteral("ShowSentData");
const QString kPacketGapKey = QStringLiteral("PacketGapMs");
const QString kPacketEndKey = QStringLiteral("PacketEnd");
const QString kPacketLengthKey = QStringLiteral("PacketLength");
const QString kPacketCheckKey = QStringLiteral("PacketCheck");

// A stored rule out of its bounds, or not of its kind, reads as off.
PacketRules LoadPacketRules(const SettingsStore& store) {
    PacketRules r;
    // A missing or non-integer value reads as 0, which then has to pass the same bounds as any
    // other.
    const int gap = store.LoadValue(kPacketGapKey).toInt(0);
    if (gap >= PacketRules::kMinGapMs && gap <= PacketRules::kMaxGapMs) {
        r.gapMs = gap;
    }
    QByteArray end;
    // The end bytes are kept only if ParseEndBytes accepts the stored text, the same hex form that
    // saving writes.
    if (ParseEndBytes(store.LoadValue(kPacketEndKey).toString(), &end)) {
        r.end = end;
    }
    const int length = store.LoadValue(kPacketLengthKey).toInt(0);
    // A length of 0 or less, or one over kMaxLength, leaves the default.
    if (length > 0 && length <= PacketRules::kMaxLength) {
        r.length = length;
    }
    return r;
}

// Fills each slot of the array with a new checkable action in one group; a QActionGroup is
// exclusive by default, so only one of them stays checked.
template <size_t N>
QActionGroup* RadioItems(QObject* owner, QMenu* menu, QAction* (&items)[N]) {
    auto* group = new QActionGroup(owner);
    for (QAction*& a : items) {
        a = menu->addAction(QString());
        a->setCheckable(true);
        group->addAction(a);
    }
    return group;
}

// An action not found in the array reads as index 0, the first choice.
template <size_t N>
int IndexOf(QAction* const (&items)[N], const QAction* a) {
    for (size_t i = 0; i < N; ++i) {
        if (items[i] == a) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

}  // namespace

ViewMenu::ViewMenu(QMainWindow* window, QMenuBar* menus, QAction* before,
                   const SettingsStore& store)
    : QObject(window), store_(store) {
    // This title is shown only until Retranslate sets the translated one.
    menu = new QMenu(QStringLiteral("View"), window);
    menus->insertMenu(before, menu);
    encodingMenu = menu->addMenu(QString());
    QActionGroup* encodingGroup = RadioItems(this, encodingMenu, encodings);
    timestampsMenu = menu->addMenu(QString());
    QActionGroup* timestampsGroup = RadioItems(this, timestampsMenu, timestamps);
    checkFrames = menu->addAction(QString());
    checkFrames->setCheckable(true);
    packetCheck = menu->addAction(QString());
    packets = menu->addAction(QString());
    showSent = menu->addAction(QString());
    showSent->setCheckable(true);
    // language_ is read when the dialog opens, so it follows the last Retranslate.
    askPackets = [this, window](PacketRules* rules) {
        return AskPacketRules(window, language_, rules);
    };
    askPacketCheck = [this, window](const HexLineCheck& current) -> std::optional<HexLineCheck> {
        HexCheckDialog dialog(window, current, {}, language_, HexCheckDialog::Use::Packets);
        // The dialog runs modally, and only an accepted dialog yields a choice.
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.Choice();
    };
    menu->addSeparator();
    timeline = menu->addAction(QString());
    connect(timeline, &QAction::triggered, this, &ViewMenu::timelineAsked);
    // The encodings' own names read the same in every language.
    encodings[1]->setText(QStringLiteral("&UTF-8"));
    encodings[2]->setText(QStringLiteral("&GB18030"));
    encodings[3]->setText(QStringLiteral("&Big5"));

    // Unknown values read as the defaults.
    const QJsonValue check = store_.LoadValue(kCheckFramesKey);
    options_.encoding = EncodingFromName(store_.LoadValue(kTextEncodingKey).toString());
    options_.timestamps = TimestampsFromName(store_.LoadValue(kTimestampsKey).toString());
    // Only a stored JSON true turns it on; a missing value, or a string such as "true", reads as
    // off.
    options_.checkFrames = check.isBool() && check.toBool();
    options_.packets = LoadPacketRules(store_);
    const QJsonValue sent = store_.LoadValue(kShowSentKey);
    options_.showSent = sent.isBool() && sent.toBool();
    showSent->setChecked(options_.showSent);
    options_.packetCheck = HexLineCheck::FromJson(store_.LoadValue(kPacketCheckKey));
    // setChecked does not emit triggered, so loading neither saves nor emits changed.
    encodings[static_cast<int>(options_.encoding)]->setChecked(true);
    timestamps[static_cast<int>(options_.timestamps)]->setChecked(true);
    checkFrames->setChecked(options_.checkFrames);

    // Each handler saves its field before Choose compares, so a pick equal to the current one is
    // still written but emits nothing.
    connect(encodingGroup, &QActionGroup::triggered, this, [this](QAction* a) {
        ViewOptions o = options_;
        o.encoding = static_cast<TextEncoding>(IndexOf(encodings, a));
        store_.SaveValue(kTextEncodingKey, EncodingName(o.encoding));
        Choose(o);
    });
    connect(timestampsGroup, &QActionGroup::triggered, this, [this](QAction* a) {
        ViewOptions o = options_;
        o.timestamps = static_cast<Timestamps>(IndexOf(timestamps, a));
        store_.SaveValue(kTimestampsKey, TimestampsName(o.timestamps));
        Choose(o);
    });
    connect(checkFrames, &QAction::triggered, this, [this](bool on) {
        ViewOptions o = options_;
        o.checkFrames = on;
        store_.SaveValue(kCheckFramesKey, on);
        Choose(o);
    });
    connect(showSent, &QAction::triggered, this, [this](bool on) {
        ViewOptions o = options_;
        o.showSent = on;
        store_.SaveValue(kShowSentKey, on);
        Choose(o);
    });
    connect(packetCheck, &QAction::triggered, this, [this] {
        ViewOptions o = options_;
        const std::optional<HexLineCheck> choice = askPacketCheck(o.packetCheck);
        if (!choice) {
            // Cancelling leaves both the stored value and the options untouched.
            return;
        }
        o.packetCheck = *choice;
        store_.SaveValue(kPacketCheckKey, o.packetCheck.ToJson());
        Choose(o);
    });
    connect(packets, &QAction::triggered, this, [this] {
        ViewOptions o = options_;
        if (!askPackets(&o.packets)) {
            return;
        }
        store_.SaveValue(kPacketGapKey, o.packets.gapMs);
        // The end bytes are stored as trimmed hex text, which LoadPacketRules reads back through
        // ParseEndBytes.
        store_.SaveValue(kPacketEndKey, FormatHexLine(o.packets.end).trimmed());
        store_.SaveValue(kPacketLengthKey, o.packets.length);
        Choose(o);
    });
}

void ViewMenu::Choose(const ViewOptions& options) {
    // ViewOptions are compared as a whole, so changed fires once for each real change.
    if (options != options_) {
        options_ = options;
        emit changed(options_);
    }
}

void ViewMenu::Retranslate(int index) {
    const LanguageTextTable& t = LanguageTexts();
    language_ = index;
    menu->setTitle(t.strViewMenu[index]);
    encodingMenu->setTitle(t.strTextEncoding[index]);
    // Only the first encoding is translated here; the other three keep the names set in the
    // constructor.
    encodings[0]->setText(t.strEncodingBytes[index]);
    timestampsMenu->setTitle(t.strTimestamps[index]);
    timestamps[0]->setText(t.strTimestampsOff[index]);
    timestamps[1]->setText(t.strTimestampsTime[index]);
    timestamps[2]->setText(t.strTimestampsDelta[index]);
    checkFrames->setText(t.strCheckFrames[index]);
    packetCheck->setText(t.strPacketCheck[index]);
    timeline->setText(t.strTimeline[index]);
    packets->setText(t.strPacketsItem[index]);
    showSent->setText(t.strShowSent[index]);
}

}  // namespace pv
