// The desktop tests run inside one Qt application (offscreen), with the desktop's saved
// settings kept in a folder of their own so that no user setting is read or changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include "support/temp_dir.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DURV_SERVICE");
    durv::test::TempDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings.path().string()));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("DURV");
    QApplication::setApplicationName("durv-desktop-test");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
