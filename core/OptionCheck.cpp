/*
 * Brings a set of conversion options into the form a job expects by walking the option table row
 * by row and then laying out an empty page to test the margins. It changes the options in place
 * and may throw partway, after earlier rows have already been adjusted.
 */
#include "core/OptionCheck.h"

#include "core/MosaroUtils.h"
#include "core/OptionTable.h"
#include "core/PageLayout.h"

#include <string>
#include <variant>

namespace mosaro {

bool NormaliseOptions(TConversionOptions& options) {
    for (const TOptionRow& row : OptionRows()) {
        const TOptionValue value = ValueIn(options, row);
        // Numbers are replaced by Limited's value for their row; text rows without a Canonical
        // function are left as they are.
        if (const auto* number = std::get_if<int>(&value)) {
            SetValueIn(options, row, Limited(row, *number));
        } else if (const auto* text = std::get_if<std::string>(&value);
                   text != nullptr && row.Canonical != nullptr) {
            const auto canonical = row.Canonical(*text);
            if (!canonical) {
                throw EUsageError("unknown " + std::string(row.Cli.Noun) + " '" + *text + "'");
            }
            SetValueIn(options, row, *canonical);
        }
    }
    TPageLayout page = LayOutEmptyPage(options);
    // With "image" paper every page is made around its picture, up to the largest page.
    if (page.PageWidth == 0) {
        page = WithMargins(options, LargestPageSide, LargestPageSide);
    }
    if (page.AreaWidth <= 0 || page.AreaHeight <= 0) {
        throw EUsageError("the margins leave no room on a page of " +
                          std::to_string(page.PageWidth) + " x " + std::to_string(page.PageHeight) +
                          " points");
    }
    // An output folder that is already given is kept and reported as unchanged.
    if (!options.OutputFolder.empty()) {
        return false;
    }
    options.OutputFolder = GetDocumentsFolder();
    return true;
}

} // namespace mosaro
