// Qt on the offscreen platform, with settings and data folders of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDir>

#include "qt/peers/Look.h"

int main(int argc, char** argv)
{
    char folder[] = "/tmp/mhosp-host-tests-XXXXXX";
    if (!mkdtemp(folder)) return 1;
#ifdef MHOSP_TEST_SCREEN_WIDTH
    // One screen of the given size, without window frames, as Qt's offscreen platform reads it.
    const std::string screens = std::string(folder) + "/screens.json";
    std::ofstream(screens) << R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false, "screens": [)"
                           << R"({"name": "clinic", "x": 0, "y": 0, "width": )" << MHOSP_TEST_SCREEN_WIDTH
                           << R"(, "height": )" << MHOSP_TEST_SCREEN_HEIGHT << R"(, "logicalDpi": 96}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
#else
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (std::string(folder) + "/data").c_str(), 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mhosp-host-tests"));
    peers::InstallFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QString::fromLocal8Bit(folder)).removeRecursively();
    return result;
}
