/*
 * Reads back where a written PDF places its page and picture. PageSize asks pdfinfo for the page
 * dimensions, PlacementOf pulls the operands of the cm operator out of the file's raw text, and
 * PlacedBox turns those six numbers into an upright box. Because PlacedBox goes through
 * PlacementOf, it only finds a box when the q … Q block appears literally in the file's text.
 */
#include "tests/support/PdfPlacement.h"

#include "tests/support/FileContents.h"
#include "tests/support/ProgramRun.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace mosaro::test {

std::string PageSize(const std::string& pdfPath) {
    const auto run = RunTool({"pdfinfo", pdfPath});
    std::smatch found;
    if (run.ExitCode != 0 ||
        !std::regex_search(run.Output, found,
                           std::regex(R"(Page size:\s+([0-9.]+ x [0-9.]+) pts)"))) {
        // A failure is returned as text rather than thrown, so it never equals a size such as "612
        // x 792" and still carries pdfinfo's output.
        return "pdfinfo failed: " + run.Output;
    }
    return found[1];
}

std::string PlacementOf(const std::string& pdfPath) {
    const std::string text = ReadText(pdfPath);
    std::smatch found;
    // The block must have exactly this layout, with q, the matrix with cm, /Img0 Do and Q each on
    // its own line; the first such block wins.
    if (!std::regex_search(text, found, std::regex("q\n([-0-9. ]+) cm\n/Img0 Do\nQ\n"))) {
        return "no matrix";
    }
    return found[1];
}

std::optional<TPlacedBox> PlacedBox(const std::string& pdfPath) {
    std::istringstream matrix(PlacementOf(pdfPath));
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    // A "no matrix" result, or fewer than six numbers, fails here and gives nullopt.
    if (!(matrix >> a >> b >> c >> d >> e >> f)) {
        return std::nullopt;
    }
    // The unit square's corners (0,0), (1,0), (0,1) and (1,1) under the matrix.
    const double xs[] = {e, a + e, c + e, a + c + e};
    const double ys[] = {f, b + f, d + f, b + d + f};
    // Taking the minimum and maximum over all four corners handles turned or mirrored matrices.
    // For example, "0 100 -50 0 50 0" gives xs {50, 50, 0, 0} and ys {0, 100, 0, 100}, so the box
    // is X 0, Y 0, width 50, height 100.
    const auto [left, right] = std::minmax_element(std::begin(xs), std::end(xs));
    const auto [bottom, top] = std::minmax_element(std::begin(ys), std::end(ys));
    return TPlacedBox{*left, *bottom, *right - *left, *top - *bottom};
}

} // namespace mosaro::test
