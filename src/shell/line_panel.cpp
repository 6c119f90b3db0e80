/*
 * Builds the Port menu and the status bar items for the session engine's link, and keeps them in
 * step with the engine's signals. Menu choices go straight to the engine or to the settings store.
 * Most engine signals (opened, reconnecting, reconnected, hung up, link notes) end in Refresh,
 * which picks the link text, starts or stops the one-second ticker, and then refreshes the
 * counters, the frame counts and the items' states. Frame and answer signals, which can arrive
 * very fast, only arm 100 ms single-shot timers. Retranslate sets every caption for a language and
 * ends in Refresh.
 */
#include "line_panel.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include "lang/captions.h"
#include "links/modem_control.h"
#include "recv_painter.h"
#include "session/session_engine.h"
#include "views/hex_line_check.h"

namespace pv {

namespace {

// Parallel arrays: light i is labelled kLightNames[i] and lit by bit kLightBits[i] of the modem
// line state.
const char* const kLightNames[4] = {"CTS", "DSR", "DCD", "RI"};
const int kLightBits[4] = {modem::kCts, modem::kDsr, modem::kDcd, modem::kRi};

// Settings keys. The flow value is stored as "None", "RtsCts" or "XonXoff".
const QString kAutoReconnectKey = QStringLiteral("AutoReconnect");
const QString kFlowControlKey = QStringLiteral("FlowControl");

// Formats as hh:mm:ss with zero padding, and hours do not wrap. For example, 90061000 ms gives
// 25:01:01, and a hundred hours gives three hour digits, which makes SetClock measure again.
QString Duration(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

void SetLight(QLabel* light, int state) {
    // state: -1 no such line, 0 off, 1 on
    light->setEnabled(state >= 0);
    // A light with no such line is disabled but drawn grey like one that is off; only the disabled
    // state tells the two apart.
    light->setStyleSheet(state > 0 ? QStringLiteral("QLabel{background:#3c3;color:black;"
                                                    "border-radius:3px;padding:0 3px;}")
                                   : QStringLiteral("QLabel{background:#bbb;color:#555;"
                                                    "border-radius:3px;padding:0 3px;}"));
}

}  // namespace

LinePanel::LinePanel(QMainWindow* window, QMenuBar* menus, QAction* before, SessionEngine& engine,
                     const SettingsStore& store)
    : QObject(window), engine_(engine), store_(store) {
    // These English titles stand until Retranslate replaces them with the language's captions.
    menu = new QMenu(QStringLiteral("Port"), window);
    menus->insertMenu(before, menu);
    menu->setToolTipsVisible(true);
    dtr = menu->addAction(QStringLiteral("DTR"));
    rts = menu->addAction(QStringLiteral("RTS"));
    flowMenu = menu->addMenu(QStringLiteral("Flow control"));
    auto* flows = new QActionGroup(this);
    flowNone = flowMenu->addAction(QStringLiteral("None"));
    flowRtsCts = flowMenu->addAction(QStringLiteral("RTS/CTS"));
    flowXonXoff = flowMenu->addAction(QStringLiteral("XON/XOFF"));
    for (QAction* a : {flowNone, flowRtsCts, flowXonXoff}) {
        a->setCheckable(true);
        flows->addAction(a);
    }
    sendBreak = menu->addAction(QStringLiteral("Send break"));
    menu->addSeparator();
    autoReconnect = menu->addAction(QStringLiteral("Reconnect automatically"));
    for (QAction* a : {dtr, rts, autoReconnect}) {
        a->setCheckable(true);
    }

    // Unknown values read as the defaults: no flow control, no reconnecting.
    const QString flow = store_.LoadValue(kFlowControlKey).toString();
    (flow == QLatin1String("RtsCts")    ? flowRtsCts
     : flow == QLatin1String("XonXoff") ? flowXonXoff
                                        : flowNone)
        ->setChecked(true);
    // The stored setting is pushed to the engine at once, so the engine matches the checked item
    // from construction on.
    autoReconnect->setChecked(store_.LoadValue(kAutoReconnectKey).toBool(false));
    engine_.SetAutoReconnect(autoReconnect->isChecked());

    bar = window->statusBar();
    bar->setSizeGripEnabled(false);
    linkLabel = new QLabel(bar);
    clockLabel = new QLabel(bar);
    clockLabel->hide();
    // The filter watches the clock for font changes and the counters for clicks; see eventFilter.
    clockLabel->installEventFilter(this);
    countersLabel = new QLabel(bar);
    countersLabel->installEventFilter(this);
    countersLabel->setCursor(Qt::PointingHandCursor);
    checkLabel = new QLabel(bar);
    checkLabel->hide();
    bar->addWidget(linkLabel);
    bar->addWidget(clockLabel);
    bar->addWidget(checkLabel);
    framesLabel = new QLabel(bar);
    framesLabel->setTextFormat(Qt::RichText);
    framesLabel->hide();
    bar->addPermanentWidget(framesLabel);
    answerLabel = new QLabel(bar);
    answerLabel->hide();
    bar->addPermanentWidget(answerLabel);
    bar->addPermanentWidget(countersLabel);
    for (int i = 0; i < 4; ++i) {
        lights[i] = new QLabel(QString::fromLatin1(kLightNames[i]), bar);
        lights[i]->setAlignment(Qt::AlignCenter);
        SetLight(lights[i], -1);
        bar->addPermanentWidget(lights[i]);
    }
    bar->setContentsMargins(0, 0, 4, 0);  // the last light clear of the window's edge

    // The bar's clock: once a second while a link is open, never while closed or awaited.
    ticker_ = new QTimer(this);
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, [this] {
        // Refresh keeps the ticker running for a hung-up link, so only the clock is skipped here;
        // Refresh also hides the clock in that state.
        if (!LinkLost()) {
            SetClock(Duration(openFor_.elapsed()));
        }
        RefreshCounters();  // what is written to a lost link is still counted
    });

    connect(dtr, &QAction::triggered, this,
            [this](bool on) { engine_.SetOutputLine(modem::kDtr, on); });
    connect(rts, &QAction::triggered, this,
            [this](bool on) { engine_.SetOutputLine(modem::kRts, on); });
    connect(sendBreak, &QAction::triggered, this, [this] { engine_.SendBreak(); });
    connect(flows, &QActionGroup::triggered, this, [this](QAction* a) {
        // Only the setting is saved here; the menu's tooltip says the choice is applied at the
        // next open.
        store_.SaveValue(kFlowControlKey, a == flowRtsCts    ? QStringLiteral("RtsCts")
                                          : a == flowXonXoff ? QStringLiteral("XonXoff")
                                                             : QStringLiteral("None"));
    });
    connect(autoReconnect, &QAction::triggered, this, [this](bool on) {
        store_.SaveValue(kAutoReconnectKey, on);
        engine_.SetAutoReconnect(on);
        // Refresh brings the labels and items in line with the engine's new reconnecting mode.
        Refresh();
    });
    // Frames may end a thousand times a second: the counts follow at most ten times.
    framesDue_ = new QTimer(this);
    framesDue_->setSingleShot(true);
    framesDue_->setInterval(100);
    connect(framesDue_, &QTimer::timeout, this, &LinePanel::RefreshFrames);
    // While the timer runs, further signals are absorbed. A burst therefore yields one
    // RefreshFrames 100 ms after its first signal, and at most ten a second.
    connect(&engine_, &SessionEngine::framesChecked, this, [this] {
        if (!framesDue_->isActive()) {
            framesDue_->start();
        }
    });
    // Answers may come a thousand times a second too.
    answerDue_ = new QTimer(this);
    answerDue_->setSingleShot(true);
    answerDue_->setInterval(100);
    connect(answerDue_, &QTimer::timeout, this, [this] {
        // The answer label appears with the first answer and stays shown after that.
        answerLabel->setText(ReceiveModel::AnswerText(engine_.Recv().LastAnswerUs));
        answerLabel->show();
    });
    connect(&engine_, &SessionEngine::answered, this, [this] {
        if (!answerDue_->isActive()) {
            answerDue_->start();
        }
    });
    connect(&engine_, &SessionEngine::opened, this, &LinePanel::OnOpened);
    connect(&engine_, &SessionEngine::modemLinesChanged, this, &LinePanel::OnLines);
    connect(&engine_, &SessionEngine::reconnecting, this, &LinePanel::Refresh);
    connect(&engine_, &SessionEngine::reconnected, this, &LinePanel::Refresh);
    connect(&engine_, &SessionEngine::hungUp, this, &LinePanel::Refresh);
    // Clients coming and going, a peer unreachable.
    connect(&engine_, &SessionEngine::linkNoted, this, &LinePanel::Refresh);
    UpdateItems();
    Refresh();
}

FlowControl LinePanel::Flow() const {
    if (flowRtsCts->isChecked()) {
        return FlowControl::RtsCts;
    }
    return flowXonXoff->isChecked() ? FlowControl::XonXoff : FlowControl::None;
}

QString LinePanel::LinkName() const {
    // Short for a device (ttyUSB0, pts/3), whole for any other path: only the last part of a
    // pty's path would read as a bare number.
    const QString name = QString::fromLocal8Bit(TargetName(engine_.Target()));
    // For example, /dev/ttyUSB0 becomes ttyUSB0 and /dev/pts/3 becomes pts/3, while a path outside
    // /dev stays whole.
    const QLatin1String dev("/dev/");
    return name.startsWith(dev) ? name.mid(dev.size()) : name;
}

bool LinePanel::LinkLost() const {
    // A hung-up link is kept, and reads as hung up, until it is closed or opened again.
    const Link* link = engine_.CurrentLink();
    // A link being waited for during reconnecting is never reported as lost, whatever its hung-up
    // state.
    return engine_.IsOpen() && !engine_.IsReconnecting() && link && link->HungUp();
}

void LinePanel::OnOpened() {
    // The clock counts from the engine's opened signal; openFor_ is restarted nowhere else.
    openFor_.start();
    Refresh();
}

void LinePanel::Refresh() {
    const LanguageTextTable& t = LanguageTexts();
    const bool open = engine_.IsOpen();
    // Nothing on the bar moves while the link is awaited: no clock then either.
    if (open && !engine_.IsReconnecting()) {
        if (!ticker_->isActive()) {
            ticker_->start();
        }
    } else {
        ticker_->stop();
    }
    // The states are checked in order: closed, awaited, lost, open. Only the open state shows the
    // clock.
    if (!open) {
        linkLabel->clear();
        clockLabel->hide();
    } else if (engine_.IsReconnecting()) {
        linkLabel->setText(t.strWaitingFor[language_].arg(LinkName()));
        clockLabel->hide();
    } else if (LinkLost()) {
        linkLabel->setText(t.strLinkLost[language_].arg(LinkName()));
        clockLabel->hide();
    } else {
        linkLabel->setText(OpenLinkText());
        SetClock(Duration(openFor_.elapsed()));
        clockLabel->show();
    }
    // Received times may be late by the adapter's latency timer: the link's name says why.
    const Link* link = engine_.CurrentLink();
    // The latency tooltip applies only to a live link; it is cleared while closed or awaited.
    const bool late = open && !engine_.IsReconnecting() && link && link->LowLatencyRefused();
    linkLabel->setToolTip(late ? t.strLowLatencyRefused[language_] : QString());
    RefreshCounters();
    RefreshFrames();
    UpdateItems();
}

QString LinePanel::OpenLinkText() const {
    const LanguageTextTable& t = LanguageTexts();
    const Link* link = engine_.CurrentLink();
    const LinkState state = link ? link->State() : LinkState();
    QString text;
    // A server link shows its listening address and client count. UDP shows the name and the local
    // port, taken after the last colon: an address ending in ":5000" gives 5000, and with no colon
    // lastIndexOf gives -1, so the whole address shows. Other links show the name plus their
    // settings text, if any.
    if (engine_.Kind() == kServerLink) {
        text =
            t.strListening[language_].arg(QString::fromStdString(state.local)).arg(state.clients);
    } else if (engine_.Kind() == kUdpLink) {
        const QString local = QString::fromStdString(state.local);
        text = t.strUdpLink[language_].arg(LinkName(), local.mid(local.lastIndexOf(u':') + 1));
    } else {
        text = LinkName();
        const std::string settings = TargetSettings(engine_.Target());
        if (!settings.empty()) {
            text += QLatin1Char(' ') + QString::fromLocal8Bit(settings);
        }
    }
    // A reported unreachable peer is appended after an em dash, whatever the link kind.
    if (!state.unreachable.empty()) {
        text += QStringLiteral(" \u2014 ") +
                t.strUnreachable[language_].arg(QString::fromStdString(state.unreachable));
    }
    return text;
}

// The clock changes every second. A label of fixed size repaints alone; one that may change size
// has the whole bar laid out and painted again each time, most of an idle window's work. The size
// is measured only when the text grows a digit, with each digit at the font's widest.
void LinePanel::SetClock(const QString& text) {
    // At the same length the fixed size still fits, so only the text changes.
    if (text.size() == clockLength_) {
        clockLabel->setText(text);
        return;
    }
    clockLength_ = text.size();
    const QFontMetrics metrics = clockLabel->fontMetrics();
    // Finds the digit with the largest advance in this font; a tie keeps the earlier digit.
    QChar widest = QLatin1Char('0');
    for (char16_t d = u'1'; d <= u'9'; ++d) {
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(widest)) {
            widest = QChar(d);
        }
    }
    QString probe = text;
    for (QChar& c : probe) {
        if (c.isDigit()) {
            c = widest;
        }
    }
    clockLabel->setText(probe);
    // The size comes from a probe with every digit at the widest, so any later text of this length
    // fits. For example, "00:00:05" is measured as "88:88:88" if 8 is the widest digit. The real
    // text is set back right after.
    clockLabel->setFixedSize(clockLabel->sizeHint());
    clockLabel->setText(text);
}

// Both counts are read from the engine each time, so clearing them in eventFilter shows at the
// next call.
void LinePanel::RefreshCounters() {
    countersLabel->setText(LanguageTexts()
                               .strCounters[language_]
                               .arg(engine_.BytesReceived())
                               .arg(engine_.BytesSent()));
}

void LinePanel::ShowAppended(const QByteArray& appended) {
    checkLabel->setText(AppendedText(appended));
    // An empty append hides the label rather than showing a blank space.
    checkLabel->setVisible(!appended.isEmpty());
}

void LinePanel::ShowFrameCounts(bool on) {
    framesLabel->setVisible(on);
    RefreshFrames();
}

void LinePanel::RefreshFrames() {
    // A hidden label is not updated; ShowFrameCounts refreshes it whenever it is shown, so it
    // never appears stale.
    if (framesLabel->isHidden()) {
        return;
    }
    const ReceiveModel& recv = engine_.Recv();
    // Each count takes its mark's colour from RecvPainter for this label's background, with a tick
    // for right frames and a cross for wrong ones.
    const QColor paper = framesLabel->palette().color(QPalette::Window);
    const auto count = [&paper](LineMark mark, char16_t glyph, int n) {
        return QStringLiteral("<span style=\"color:%1\">%2&nbsp;%3</span>")
            .arg(RecvPainter::MarkColour(mark, paper).name())
            .arg(QChar(glyph))
            .arg(n);
    };
    framesLabel->setText(LanguageTexts().strFrames[language_] + QStringLiteral(" ") +
                         count(LineMark::Right, 0x2713, recv.FramesRight) +
                         QStringLiteral("&nbsp;&nbsp;") +
                         count(LineMark::Wrong, 0x2717, recv.FramesWrong));
}

void LinePanel::OnLines(int bits) {
    for (int i = 0; i < 4; ++i) {
        // A negative bits value means no modem lines: every light is disabled and the DTR and RTS
        // checks keep their last state. Otherwise, for example, a set kCts bit lights CTS.
        SetLight(lights[i], bits < 0 ? -1 : (bits & kLightBits[i]) != 0);
    }
    if (bits >= 0) {
        dtr->setChecked(bits & modem::kDtr);
        rts->setChecked(bits & modem::kRts);
    }
    UpdateItems();
}

void LinePanel::UpdateItems() {
    const LanguageTextTable& t = LanguageTexts();
    const bool lines = engine_.HasModemLines();
    // The no-lines reason shows only on an open link without modem lines; while closed the tips
    // stay empty.
    const QString why = lines || !engine_.IsOpen() ? QString() : t.strNoModemLines[language_];
    // A device server may keep some of the items to itself: those it did not confirm are grey.
    const LineControl* control = engine_.IsOpen() ? engine_.Lines() : nullptr;
    const int unconfirmed = control ? control->Unconfirmed() : 0;
    const struct {
        QAction* action;
        int item;
    } items[] = {{dtr, kItemDtr}, {rts, kItemRts}, {sendBreak, kItemBreak}};
    for (const auto& i : items) {
        // An item the line control did not confirm is grey with its own tip. Without modem lines
        // all three are grey with the reason from why.
        const bool silent = lines && (unconfirmed & i.item);
        const QString tip = silent ? t.strNotConfirmed[language_] : why;
        i.action->setEnabled(lines && !silent);
        i.action->setToolTip(tip);
        i.action->setStatusTip(tip);
    }
    // Greyed lights say why, as the menu's items do.
    const QString dark = !engine_.IsOpen() ? t.strLightsClosed[language_]
                         : !lines          ? t.strNoModemLines[language_]
                                           : QString();
    for (QLabel* light : lights) {
        light->setToolTip(dark);
    }
    // Flow control is the line control's, applied at the next open.
    const bool noLineControl = engine_.IsOpen() && !engine_.Lines();
    const bool flowSilent = (unconfirmed & kItemFlow) != 0;
    flowMenu->setEnabled(!noLineControl && !flowSilent);
    const QString flowTip = flowSilent ? t.strNotConfirmed[language_] : t.strFlowAtOpen[language_];
    flowMenu->menuAction()->setToolTip(flowTip);
    // The tooltip always explains, but the status tip appears only when the menu is unavailable.
    flowMenu->menuAction()->setStatusTip(noLineControl || flowSilent ? flowTip : QString());
}

void LinePanel::Retranslate(int index) {
    language_ = index;
    const LanguageTextTable& t = LanguageTexts();
    menu->setTitle(t.strPortMenu[index]);
    dtr->setText(t.strDtr[index]);
    rts->setText(t.strRts[index]);
    flowMenu->setTitle(t.strFlowControl[index]);
    flowNone->setText(t.strFlowNone[index]);
    flowRtsCts->setText(t.strFlowRtsCts[index]);
    flowXonXoff->setText(t.strFlowXonXoff[index]);
    sendBreak->setText(t.strSendBreak[index]);
    autoReconnect->setText(t.strAutoReconnect[index]);
    countersLabel->setToolTip(t.strCountersTip[index]);
    checkLabel->setToolTip(t.strHexCheckAppended[index]);
    framesLabel->setToolTip(t.strFramesTip[index]);
    answerLabel->setToolTip(t.strAnswerTip[index]);
    // Refresh rebuilds the link text, counters and tips, which embed the language's texts.
    Refresh();
}

bool LinePanel::eventFilter(QObject* watched, QEvent* e) {
    // A released click on the counters clears both byte counts, and the event is consumed so the
    // label sees no click.
    if (watched == countersLabel && e->type() == QEvent::MouseButtonRelease) {
        engine_.ResetByteCounts();
        Refresh();
        return true;
    }
    // A font change forces SetClock to measure again with the current text.
    if (watched == clockLabel && e->type() == QEvent::FontChange) {
        clockLength_ = -1;  // a language's font may draw digits wider
        SetClock(clockLabel->text());
    }
    return QObject::eventFilter(watched, e);
}

}  // namespace pv
