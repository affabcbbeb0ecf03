/*
 * Starts external programs for the tests and captures what they print. RunTool spawns the program
 * directly with posix_spawnp, sending standard output and standard error into one pipe, and drains
 * that pipe to end of file before waiting for the child. RunShell instead builds an sh command
 * line, prefixed with quoted environment assignments, and reads its output through popen. Both
 * decode the wait status with ExitCodeOf, which gives -1 when the child did not exit normally.
 */
#include "tests/support/ProgramRun.h"

#include <array>
#include <cstdio>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace mosaro::test {

namespace {

int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TProgramRun RunTool(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the read end is closed and the write end becomes both stdout and stderr. The
    // original write descriptor is then closed, so those two are the pipe's only writers on the
    // child's side.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH for argv[0], so tool names such as "qpdf" need no directory.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end before reading, or read would never see end of file.
    close(pipeEnds[1]);
    TProgramRun run;
    if (spawned != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("cannot start " + arguments.front());
    }
    std::array<char, 4096> chunk{};
    ssize_t got = 0;
    // Reading to end of file before waitpid keeps a child that prints more than the pipe holds
    // from blocking forever.
    while ((got = read(pipeEnds[0], chunk.data(), chunk.size())) > 0) {
        run.Output.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.ExitCode = ExitCodeOf(status);
    return run;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // A single quote ends the quoted run, adds an escaped quote and reopens the run, so
            // it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

TProgramRun RunShell(const std::string& commandLine,
                     const std::map<std::string, std::string>& environment) {
    std::string line;
    for (const auto& [name, value] : environment) {
        line += name + "=" + ShellQuote(value) + " ";
    }
    // exec replaces the shell with the command, so the exit status is the command's own; stderr
    // joins stdout, and stdin comes from the null device.
    line += "exec " + commandLine + " 2>&1 </dev/null";
    const std::string shell = "sh -c " + ShellQuote(line);
    TProgramRun run;
    FILE* pipe = popen(shell.c_str(), "r");
    if (pipe == nullptr) {
        // If popen fails, the result keeps ExitCode -1 and empty output instead of raising an
        // error.
        return run;
    }
    std::array<char, 4096> chunk{};
    std::size_t count = 0;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        run.Output.append(chunk.data(), count);
    }
    // pclose returns the child's wait status, which is decoded the same way as in RunTool.
    run.ExitCode = ExitCodeOf(pclose(pipe));
    return run;
}

} // namespace mosaro::test
