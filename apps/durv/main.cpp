// durv: the command line program. For now it only explains itself.
#include <cstring>
#include <iostream>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "durv " << DURV_VERSION << "\n";
        return 0;
    }
    std::cout << "Usage: durv run --map PATH --gdb PATH.mdb --table NAME [options]\n"
                 "Downloads the daily discharge of every gage of a map's gage layer into a\n"
                 "time series table of a personal geodatabase.\n";
    return (argc > 1 && std::strcmp(argv[1], "--help") == 0) ? 0 : 2;
}
