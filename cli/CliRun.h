#pragma once

#include "cli/CliOptions.h"

#include <cstdio>
#include <string>
#include <vector>

namespace mosaro {

// The whole tool: reads the arguments after the program name, prints help, version or usage
// errors, runs the conversion and returns the exit status (TCliExitCode).
int CliMain(const std::vector<std::string>& arguments);

// Runs a conversion for parsed options. Messages go to messages (standard error); the
// progress line is drawn there too when showProgress is set. With "-o -" the PDF goes to
// pdfOut (standard output).
int RunCli(const TCliOptions& options, std::FILE* messages, bool showProgress,
           std::FILE* pdfOut = stdout);

} // namespace mosaro
