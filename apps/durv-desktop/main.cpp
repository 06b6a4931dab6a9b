// durv-desktop: the desktop GIS host of the "Get DURV Data" command.
//   durv-desktop [--service URL] [MAP_DOCUMENT]
#include <QApplication>
#include <QCommandLineParser>

#include <cstdlib>
#include <iostream>

#include "command/clsDURV.h"
#include "command/clsDURVUpdate.h"
#include "desktop/desktop_services.h"
#include "desktop/desktop_settings.h"
#include "desktop/main_window.h"
#include "gis/error.h"

namespace {

void nameApplication() {
    QCoreApplication::setApplicationName("durv-desktop");
    QCoreApplication::setOrganizationName("DURV");
    QCoreApplication::setApplicationVersion(DURV_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Desktop map with the Get DURV Data command.");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption service("service", "Base address of the data service (overrides DURV_SERVICE and the saved setting).", "URL");
    parser.addOption(service);
    parser.addPositionalArgument("map", "A map document to open.", "[MAP_DOCUMENT]");
    {
        // The options are read before any window system is needed, so that --help, --version
        // and a wrong option answer on a terminal without a display.
        QCoreApplication console(argc, argv);
        nameApplication();
        parser.process(console);
    }
    QApplication app(argc, argv);
    nameApplication();

    try {
        durv::desktop::applyServiceAddress(parser.value(service));
        durv::desktop::applyProxySetting();
    } catch (const durv::HostError& e) {
        std::cerr << "durv-desktop: " << e.description() << "\n";
        return 2;
    }
    durv::desktop::DesktopServices services;
    durv::desktop::MainWindow window(std::make_unique<durv::clsDURV>());
    window.addCommand(std::make_unique<durv::clsDURVUpdate>());
    if (!parser.positionalArguments().isEmpty()) window.openDocument(parser.positionalArguments().front());
    window.show();
    return app.exec();
}
