// A command-line entry point called in this process, as kbm's main calls it: the tests, benches and
// fuzz targets that run batch commands without starting the program.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace support {

// argv[0] is args[0]; argv ends with a null pointer, as main's does.
inline int RunWithArguments(const std::function<int(int, char**)>& run, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return run(static_cast<int>(args.size()), argv.data());
}

}  // namespace support
