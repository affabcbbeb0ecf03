#include "cli/CliRun.h"

#include <clocale>
#include <csignal>
#include <malloc.h>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The image list sorts file names with the user's collation, as the window's list does.
    std::setlocale(LC_ALL, "");
    // Numbers in PDF syntax always take a point, whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    // Each image passes through several buffers of many megabytes that are freed again before
    // the next one. Served from mmap and handed back at once, every image would fault in
    // fresh pages; keeping freed memory in the heap lets the next image reuse it. The tool is
    // short-lived, so what the heap retains is returned when it ends.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // Beyond a file size limit (ulimit -f) a write is to fail with "File too large", which the
    // tool reports, instead of the signal ending it without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader of standard output that goes away (`| head`) makes the write fail with "Broken
    // pipe"; the tool then says so and removes its temporary copy of the PDF.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return mosaro::CliMain(arguments);
}
