/*
 * Sorts a tool's command line into a help request, a usage error or plain values;
 * TakePlainArguments returns an exit code when the program should end, or nullopt once the values
 * are ready.
 */
#include "tools/command_line/command_line.h"

#include <cstdio>

namespace tool_cli {

namespace {

void PutText(std::string_view text, std::FILE* stream) {
    std::fwrite(text.data(), 1, text.size(), stream);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stream);
}

}  // namespace

bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Past "--" even "--help" is a plain value.
        if (argument == "--") return false;
        if (argument == "--help" || argument == "-h") return true;
    }
    return false;
}

// A lone "-" is a value, but "-5" counts as an option and needs "--" before it.
bool IsOption(std::string_view argument) {
    return argument.size() > 1 && argument.front() == '-';
}

int PrintHelp(const TUsage& usage) {
    PutText(usage.text, stdout);
    std::fflush(stdout);
    return 0;
}

int UsageError(const TUsage& usage, std::string_view reason) {
    if (!reason.empty()) {
        // A string_view need not end in a null, so its length goes in as the precision.
        std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(usage.program.size()), usage.program.data(),
                     static_cast<int>(reason.size()), reason.data());
    }
    PutText(usage.text, stderr);
    return kExitUsage;
}

std::optional<int> TakePlainArguments(int argc, char** argv, const TUsage& usage, size_t least, size_t most,
                                      std::vector<std::string>& values) {
    // Looked for before anything is refused, so "--bad --help" prints the help and returns 0.
    if (AsksForHelp(argc, argv)) return PrintHelp(usage);
    values.clear();
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsDone && argument == "--") {
            // Only the first "--" is dropped: "-- -- -x" yields "--" and "-x".
            optionsDone = true;
        } else if (!optionsDone && IsOption(argument)) {
            return UsageError(usage, "unknown option " + std::string(argument));
        } else {
            values.emplace_back(argument);
        }
    }
    if (values.size() < least || values.size() > most) {
        return UsageError(usage, values.size() < least ? "too few arguments" : "too many arguments");
    }
    return std::nullopt;
}

}  // namespace tool_cli
