// quentiva-gui [FILE]: the desktop application. With FILE, that scheme is opened at
// start; without, the user may pick a template. `--screenshots DIR` walks through the
// main windows and writes a picture of each to DIR instead. The file types are
// registered in the user's folders only by a program run from a build folder (the
// package installs them).
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dmQuen.h"
#include "gui/shell/Application.h"
#include "gui/shell/DesktopIntegration.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/QtUserPrompts.h"
#include "gui/shell/ScreenshotTour.h"

int main(int argc, char* argv[]) {
    // --help and --version are answered before a display is needed.
    if (const auto text = quentiva::gui::InformationRequested(std::vector<std::string>(argv, argv + argc))) {
        std::fputs(text->c_str(), stdout);
        return 0;
    }
    QApplication application(argc, argv);
    quentiva::gui::ConfigureApplication(application);

    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 3 && arguments.at(1) == QStringLiteral("--screenshots"))
        return quentiva::gui::RunScreenshotTour(arguments.at(2));

    quentiva::gui::TMainFormOptions options;
    if (arguments.size() >= 2) options.StartFile = arguments.at(1).toStdString();
    const char* developer = std::getenv("QUENTIVA_DEVELOPER");
    options.Developer = developer != nullptr && std::string(developer) == "1";
    options.RegisterFileTypes = quentiva::gui::RegistersFileTypesAtStart();

    quentiva::gui::TQtUserPrompts prompts;
    std::unique_ptr<quentiva::TQuenManager> manager;
    try {
        manager = std::make_unique<quentiva::TQuenManager>(prompts);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("Quentiva 2020"),
                              QStringLiteral("Quentiva cannot start: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    int result = 0;
    {
        quentiva::gui::TQuenMainForm window(*manager, prompts, options);
        prompts.SetParentWidget(&window);
        window.show();
        result = application.exec();
        prompts.SetParentWidget(nullptr);
    }
    try {
        manager->ShutDown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quentiva-gui: %s\n", e.what());
    }
    return result;
}
