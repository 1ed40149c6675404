// Shared main for every test executable: a QApplication (offscreen in CI) and GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>
#include "core/base/Settings.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    Settings::instance().load(app.arguments());
    return RUN_ALL_TESTS();
}
