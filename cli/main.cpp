#include "cli/CliRun.h"

#include <clocale>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The image list sorts file names with the user's collation, as the window's list does.
    std::setlocale(LC_ALL, "");
    // Numbers in PDF syntax always take a point, whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return mosaro::CliMain(arguments);
}
