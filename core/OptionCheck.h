#pragma once

#include "core/ConversionOptions.h"

namespace mosaro {

// The one check of options before a job, whatever they came from (settings file, command
// line, window): every number of the table within its row's range, the paper in its stored
// spelling, the documents folder when no output folder is set. Raises EUsageError for a
// paper it does not take and for margins that leave no room on the page. Returns true when it
// set the output folder (the window stores it; the command-line tool writes no settings).
bool NormaliseOptions(TConversionOptions& options);

} // namespace mosaro
