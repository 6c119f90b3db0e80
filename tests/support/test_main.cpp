#include <gtest/gtest.h>
#include <QSettings>
#include <QTemporaryDir>

// One main for two libraries: pv_test_widgets builds it with PV_TEST_WIDGETS for the window's
// tests, pv_test_core without, so that the other tests need no display library at all.
#ifdef PV_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
#ifdef PV_TEST_WIDGETS
    // Tests run headless unless a display platform was chosen explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
#endif
    // Qt keeps settings of its own (the file dialog's last folder and history) under the
    // user's configuration: the tests' go to a folder that ends with the run.
    QTemporaryDir qtSettings;
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, qtSettings.path());
    }
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
