#pragma once
// The main of every desktop test program: before the application object or any
// manager exists, the home, settings and XDG folders point into one temporary folder
// (removed at the end), the platform is the off-screen one, and the number and date
// settings are en_GB figures with the pound sign.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "foundation/FormatSettings.h"
#include "gui/shell/Application.h"

namespace quentiva::testing {

inline int RunGuiTests(QObject& tests, int argc, char** argv) {
    QTemporaryDir temp;
    if (!temp.isValid()) return 2;
    const QByteArray root = temp.path().toUtf8();
    ::setenv("QUENTIVA_HOME", (root + "/home").constData(), 1);
    ::setenv("QUENTIVA_CONFIG_HOME", (root + "/config").constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/xdg-config").constData(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/xdg-data").constData(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/xdg-cache").constData(), 1);
    ::setenv("XDG_STATE_HOME", (root + "/xdg-state").constData(), 1);
    ::setenv("HOME", (root + "/user").constData(), 1);
    QDir().mkpath(temp.path() + "/runtime");
    QFile::setPermissions(temp.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
    ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    SetCurrentFormatSettings(UKFormatSettings());
    QApplication application(argc, argv);
    gui::ConfigureApplication(application);
    return QTest::qExec(&tests, argc, argv);
}

}  // namespace quentiva::testing

#define QUENTIVA_GUI_TEST_MAIN(TestClass)                          \
    int main(int argc, char** argv) {                              \
        TestClass tests;                                           \
        return quentiva::testing::RunGuiTests(tests, argc, argv);  \
    }
