// durv-desktop: the desktop GIS host of the "Get DURV Data" command.
//   durv-desktop [--service URL] [MAP_DOCUMENT]
#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "command/clsDURV.h"
#include "desktop/add_gages_command.h"
#include "desktop/desktop_commands.h"
#include "desktop/desktop_services.h"
#include "desktop/desktop_settings.h"
#include "desktop/main_window.h"
#include "gis/error.h"
#include "options/command_line.h"

namespace {

// Starts the desktop: it parses the program's own arguments, then brings up Qt, applies the
// service address and proxy, fills the main window with commands and enters the event loop. Qt's
// options are filtered out for the parser, while QApplication still gets the whole argument list.
// The names set here have to be in place before a default QSettings is built, because Qt derives
// the location of the settings from them. Wrong usage and a HostError from the settings step both
// end with status 2.
void nameApplication() {
    QCoreApplication::setApplicationName("durv-desktop");
    QCoreApplication::setOrganizationName("DURV");
    QCoreApplication::setApplicationVersion(DURV_VERSION);
}

// The parser and the help text are both given this one declaration; main still has to act on an
// option added here.
durv::options::Command desktopCommand() {
    durv::options::Command c;
    c.synopsis = "[--service URL] [MAP_DOCUMENT]";
    c.description =
        "A desktop map with the command \"Get DURV Data\": it downloads the daily discharge of a gage layer's stream "
        "gages into a time series table of a personal geodatabase and adds the table to the map. Qt's own options "
        "(such as -platform) are taken as well.";
    c.positionals = {{"MAP_DOCUMENT", "a map document (*.durvmap) or any GDAL vector data source to open", true}};
    c.groups = {{"Options",
                 {{"service", "URL",
                   "the data service's base address, http or https (overrides DURV_SERVICE and the saved setting)"},
                  {"version", "", "print the version of durv-desktop and of the GDAL, SQLite and Qt it runs on"}}}};
    return c;
}

// The arguments without Qt's own, which QApplication takes (-platform offscreen, -reverse ...).
std::vector<std::string> ourArguments(int argc, char** argv) {
    static const std::set<std::string> withValue = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                                    "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-style",
                                                    "-stylesheet", "-session", "-display", "-geometry", "-title",
                                                    "-name", "-qmljsdebugger"};
    static const std::set<std::string> flags = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    std::vector<std::string> ours;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (withValue.count(arg)) {
            // Drops the option's value with it: of "-platform offscreen a.durvmap" only
            // "a.durvmap" stays. If the value is missing at the end of the line, the loop just
            // ends.
            ++i;
            continue;
        }
        // The joined spellings carry their value in the same argument, so nothing after them is
        // skipped. rfind from position 0 is a prefix test.
        if (flags.count(arg) || arg.rfind("-style=", 0) == 0 || arg.rfind("-qmljsdebugger=", 0) == 0) continue;
        ours.push_back(arg);
    }
    return ours;
}

}  // namespace

int main(int argc, char** argv) {
    // The options are read before any window system is needed, so that --help, --version and a
    // wrong option answer on a terminal without a display.
    const auto command = desktopCommand();
    durv::options::Arguments arguments;
    try {
        arguments = durv::options::parse("durv-desktop", command, ourArguments(argc, argv));
    } catch (const durv::options::UsageError& e) {
        std::cerr << "durv-desktop: " << e.what() << "\n";
        return 2;
    }
    if (arguments.helpAsked()) {
        std::cout << durv::options::helpText("durv-desktop", command);
        return 0;
    }
    if (arguments.has("version")) {
        std::cout << "durv-desktop " << DURV_VERSION << "\n" << durv::options::libraryVersions() << "\n";
        return 0;
    }

    // Takes argc by reference and may remove the options Qt recognises from argv.
    QApplication app(argc, argv);
    nameApplication();
    try {
        // Without --service the call is still made, with an empty string.
        durv::desktop::applyServiceAddress(QString::fromStdString(arguments.value("service").value_or("")));
        durv::desktop::applyProxySetting();
    } catch (const durv::HostError& e) {
        std::cerr << "durv-desktop: " << e.description() << "\n";
        return 2;
    }
    // Built before the window and so destroyed after it, as locals go in reverse order; app
    // outlives both.
    durv::desktop::DesktopServices services;
    durv::desktop::MainWindow window(std::make_unique<durv::clsDURV>());
    for (auto& more : durv::desktop::moreDesktopCommands()) window.addCommand(std::move(more));
    window.addCommand(std::make_unique<durv::desktop::AddGagesCommand>(window));
    // The commands are already in the window when the document opens, and only the first
    // positional is used.
    if (!arguments.positionals().empty()) window.openDocument(QString::fromStdString(arguments.positionals().front()));
    window.show();
    return app.exec();
}
