#pragma once

#include <string>
#include <vector>

namespace kestrel::host {

// The process arguments after the program name, each as UTF-8, in order.
std::vector<std::string> collectCommandLineArguments(int argc, const char *const *argv);

} // namespace kestrel::host
