#include "host/command_line.h"

#include <QString>

namespace kestrel::host {

std::vector<std::string> collectCommandLineArguments(int argc, const char *const *argv)
{
    std::vector<std::string> arguments;
    if (argc <= 1 || !argv)
        return arguments;
    arguments.reserve(static_cast<std::size_t>(argc - 1));
    for (int i = 1; i < argc; ++i) {
        // argv comes in the locale's encoding; the app gets UTF-8 whatever the locale.
        arguments.push_back(argv[i] ? QString::fromLocal8Bit(argv[i]).toStdString() : std::string());
    }
    return arguments;
}

} // namespace kestrel::host
