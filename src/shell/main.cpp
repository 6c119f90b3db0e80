#include <QApplication>
#include <QMessageBox>

#include <exception>

#include "tfrmmodule.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Portvane"));
    try {
        pv::TfrmModule frmModule(pv::SystemPortNames, pv::DefaultSettingsPath());
        frmModule.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Portvane"),
                              QString::fromLocal8Bit(e.what()));
    }
    return 0;
}
