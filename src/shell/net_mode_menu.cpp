/*
 * Adds the network mode choice and the UDP local port item to the Port menu and keeps both in the
 * settings store. It also turns the chosen mode into the LinkTarget the NET page opens. The mode
 * lives only in the checked state of three grouped actions, so Mode, SetMode and Target all read
 * or write those checks. Any change of mode, local port or language calls ShowTips to reword the
 * tips on the address and port fields.
 */
#include "net_mode_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>

#include "form_dialog.h"
#include "lang/captions.h"

namespace pv {

namespace {

// Keys under which the store keeps the mode's name and the local port text.
const QString kNetModeKey = QStringLiteral("NetMode");
const QString kUdpLocalPortKey = QStringLiteral("UdpLocalPort");

}  // namespace

NetModeMenu::NetModeMenu(QWidget* window, QMenu* portMenu, QLineEdit* address, QLineEdit* port,
                         const SettingsStore& store)
    : QObject(window), window_(window), address_(address), port_(port), store_(store) {
    // Kept as a replaceable function object; by default it shows the modal dialog defined below.
    askLocalPort = [this](const QString& current) { return AskLocalPort(current); };
    portMenu->addSeparator();
    // Retranslate later replaces these English texts with the chosen language's.
    modeMenu = portMenu->addMenu(QStringLiteral("Network mode"));
    // A QActionGroup is exclusive by default, so checking one mode unchecks the others.
    auto* modes = new QActionGroup(this);
    tcpClient = modeMenu->addAction(QStringLiteral("TCP client"));
    tcpServer = modeMenu->addAction(QStringLiteral("TCP server"));
    udp = modeMenu->addAction(QStringLiteral("UDP"));
    for (QAction* a : {tcpClient, tcpServer, udp}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    udpLocalPort = portMenu->addAction(QStringLiteral("UDP local port..."));

    // Anything unknown reads as the TCP client, the NET page as it always was.
    const QString mode = store_.LoadValue(kNetModeKey).toString();
    (mode == QLatin1String("TcpServer") ? tcpServer
     : mode == QLatin1String("Udp")     ? udp
                                        : tcpClient)
        ->setChecked(true);
    // Kept as text and handed on by Target unchanged, so an empty value reaches UdpTarget as an
    // empty string.
    localPort_ = store_.LoadValue(kUdpLocalPortKey).toString();

    // Only choices made in the menu save the mode. SetMode's setChecked emits no triggered signal,
    // so it does not write to the store.
    connect(modes, &QActionGroup::triggered, this, &NetModeMenu::Choose);
    connect(udpLocalPort, &QAction::triggered, this, [this] {
        // A cancelled question returns nullopt and leaves the port and the store untouched. An
        // accepted answer is trimmed before saving, so " 5000 " is kept as "5000".
        if (const std::optional<QString> port = askLocalPort(localPort_)) {
            localPort_ = port->trimmed();
            store_.SaveValue(kUdpLocalPortKey, localPort_);
            ShowTips();
        }
    });
}

LinkKind NetModeMenu::Mode() const {
    // Server and UDP are tested in turn. Anything else, including no item checked, counts as a TCP
    // client.
    return tcpServer->isChecked() ? kServerLink : udp->isChecked() ? kUdpLink : kNetLink;
}

void NetModeMenu::SetMode(LinkKind mode) {
    (mode == kServerLink ? tcpServer : mode == kUdpLink ? udp : tcpClient)->setChecked(true);
    ShowTips();
}

void NetModeMenu::Choose(QAction* item) {
    // Saved as a name rather than a position; the constructor reads back the same three names.
    store_.SaveValue(kNetModeKey, item == tcpServer ? QStringLiteral("TcpServer")
                                  : item == udp     ? QStringLiteral("Udp")
                                                    : QStringLiteral("TcpClient"));
    ShowTips();
}

LinkTarget NetModeMenu::Target(const std::string& address, const std::string& port) const {
    switch (Mode()) {
        case kServerLink:
            return ServerTarget{address, port};
        case kUdpLink:
            // Only UDP carries the local port, converted from the stored text to the local 8-bit
            // encoding.
            return UdpTarget{address, port, localPort_.toLocal8Bit().toStdString()};
        default:
            return NetTarget{address, port};
    }
}

void NetModeMenu::ShowTips() {
    const LanguageTextTable& t = LanguageTexts();
    const LinkKind mode = Mode();
    // Picks the tip set for the mode, then the text in the current language; the port tip below
    // works the same way.
    const QString address = (mode == kServerLink ? t.strTipServerAddress
                             : mode == kUdpLink  ? t.strTipUdpAddress
                                                 : t.strTipClientAddress)[language_];
    const QString port = (mode == kServerLink ? t.strTipServerPort
                          : mode == kUdpLink  ? t.strTipUdpPort
                                              : t.strTipClientPort)[language_];
    // The status bar shows a widget's status tip while the pointer is over it.
    for (auto [field, tip] : {std::pair{address_, address}, std::pair{port_, port}}) {
        field->setToolTip(tip);
        field->setStatusTip(tip);
    }
}

void NetModeMenu::Retranslate(int index) {
    language_ = index;
    const LanguageTextTable& t = LanguageTexts();
    modeMenu->setTitle(t.strNetMode[index]);
    tcpClient->setText(t.strModeTcpClient[index]);
    tcpServer->setText(t.strModeTcpServer[index]);
    udp->setText(t.strModeUdp[index]);
    // Every mode item gets the same status tip.
    for (QAction* a : {tcpClient, tcpServer, udp}) {
        a->setStatusTip(t.strModeAtOpen[index]);
    }
    udpLocalPort->setText(t.strUdpLocalPort[index]);
    // The field tips depend on the language too, so they are reworded here.
    ShowTips();
}

std::optional<QString> NetModeMenu::AskLocalPort(const QString& current) {
    QDialog dialog(window_);
    dialog.setWindowTitle(DialogTitle(LanguageTexts().strUdpLocalPort[language_]));
    auto* form = new QFormLayout(&dialog);
    auto* field = new QLineEdit(current, &dialog);
    // Lets through only up to five digits, an empty field included.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), field));
    form->addRow(LanguageTexts().strUdpLocalPortField[language_], field);
    AddOkCancel(dialog, form, language_);
    // exec runs a local event loop until the dialog closes. The dialog lives on the stack and its
    // child widgets go with it.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return field->text();
}

}  // namespace pv
