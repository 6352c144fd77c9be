#pragma once
// The command-line conventions of every program under tools/:
//   - "--help" or "-h" among the arguments (before a "--") prints the program's usage on stdout and
//     ends it with exit code 0, before it does anything else;
//   - an unknown option, a missing or malformed option value or a wrong number of arguments prints one
//     line "<program>: <reason>" and then the usage on stderr, and ends it with exit code 2;
//   - "--" ends the options: what follows is taken as plain arguments even when it starts with '-'.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool_cli {

// The exit code of a command line the program does not take.
inline constexpr int kExitUsage = 2;

// A program's name for its messages and its usage text (one or more lines).
struct TUsage {
    std::string_view program;
    std::string_view text;
};

// Whether the arguments ask for the usage.
bool AsksForHelp(int argc, char** argv);
// Whether an argument is an option: a '-' followed by something.
bool IsOption(std::string_view argument);
// Prints the usage on stdout; answers 0.
int PrintHelp(const TUsage& usage);
// Prints "<program>: <reason>" (nothing when the reason is empty) and the usage on stderr; answers 2.
int UsageError(const TUsage& usage, std::string_view reason);

// The whole command line of a program that takes no options but --help: answers the exit code to
// end with (help, an option, or fewer than `least` or more than `most` plain arguments), or nothing
// when the program goes on with `values`.
std::optional<int> TakePlainArguments(int argc, char** argv, const TUsage& usage, size_t least, size_t most,
                                      std::vector<std::string>& values);

}  // namespace tool_cli
