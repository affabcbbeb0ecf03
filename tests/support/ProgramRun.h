#pragma once

#include <map>
#include <string>
#include <vector>

namespace mosaro::test {

struct TProgramRun {
    int ExitCode = -1;  // -1 when the program did not exit normally
    std::string Output; // standard output and standard error together
};

// Runs a program with arguments, without a shell, and collects what it prints. Raises
// std::runtime_error when it cannot be started.
TProgramRun RunTool(const std::vector<std::string>& arguments);

// Quotes a text for sh.
std::string ShellQuote(const std::string& text);

// Runs a shell command line, with the given environment additions and no standard input, and
// collects what it prints.
TProgramRun RunShell(const std::string& commandLine,
                     const std::map<std::string, std::string>& environment = {});

} // namespace mosaro::test
