#pragma once

#include "base/MosaroError.h"
#include "core/OptionTable.h"

#include <optional>
#include <string>
#include <vector>

namespace mosaro {

// A command line that cannot be run raises EUsageError (ConversionOptions.h); the tool prints
// the message and a hint to --help.

// Exit statuses of mosaro-cli.
enum TCliExitCode : int {
    ExitConverted = 0,   // every input converted
    ExitSomeSkipped = 1, // output written, but some inputs were skipped
    ExitUsage = 2,       // the command line is wrong
    ExitNotWritten = 3,  // the output could not be written
    ExitNothingToDo = 4, // no image among the inputs, so no PDF to write
};

// "-o -": the PDF goes to standard output.
inline constexpr const char* StandardOutputName = "-";

// ListOptions prints every option with the kind of value it takes, one a line, for the shell's
// completion (not shown in the help).
enum class TCliAction { Run, Help, Version, ListOptions };

// How the whole list is sorted once every input is added (--sort).
enum class TCliSort { Name, DateTaken };

// Everything the command line says. Options left empty are taken from the settings file.
struct TCliOptions {
    TCliAction Action = TCliAction::Run;
    std::vector<std::string> Inputs;
    std::optional<std::string> Output;
    // The options of the table given as flags (--quality, --paper, --margins ...), each
    // standing over the settings file's value.
    TOptionValues Given;
    unsigned Jobs = 0; // worker threads; 0 one per core
    bool KeepOrder = false;
    std::optional<TCliSort> Sort;
    bool Reverse = false;
    std::optional<std::string> SettingsFile;
    bool Quiet = false;
};

// Reads the arguments after the program name. Raises EUsageError for anything it cannot take.
TCliOptions ParseCommandLine(const std::vector<std::string>& arguments);

std::string CliHelpText();
std::string CliVersionText();
// One line per option: "FLAG<TAB>KIND[<TAB>WORD WORD...]". KIND is switch, number, file,
// folder, text or word (one of the WORDs, which list its values).
std::string CliOptionListText();

} // namespace mosaro
