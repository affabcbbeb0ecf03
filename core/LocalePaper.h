#pragma once

#include <string>

namespace mosaro {

// The paper to use while the settings hold none, as the system suggests it: the paper of the
// user's locale (LC_ALL, else LC_PAPER, else LANG) when that names an installed locale other
// than C or POSIX; otherwise the paper named in the system's paper file ($PAPERCONF when set,
// else /etc/papersize); otherwise A4. The result is a spelling ParsePaper takes.
std::string SystemDefaultPaper();

} // namespace mosaro
