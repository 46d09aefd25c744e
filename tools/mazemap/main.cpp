// torvik-mazemap: builds a Quake III map from a text maze.
//   torvik-mazemap MAZE.txt MAP.bsp
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/mazemap/MazeMap.h"

namespace {
// Takes the stream so help requested on purpose goes to stdout, and misuse goes to stderr.
void Usage(std::ostream& out)
{
    out << "usage: torvik-mazemap MAZE.txt MAP.bsp\n"
           "Builds a Quake III map (IBSP version 46) from a text maze, one character a 64-unit cell.\n\n"
        << MazeHelpText();
}
} // namespace

int main(int argc, char** argv)
{
    // Exit codes: 0 for success or help, 2 for a wrong argument count, 1 for read, conversion or
    // write failures.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(std::cout);
        return 0;
    }
    if (argc != 3) {
        Usage(std::cerr);
        return 2;
    }
    // Binary mode hands the bytes over unchanged; the parser itself drops '\r'.
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "torvik-mazemap: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> bsp;
    std::string error;
    if (!MazeTextToMap(text, bsp, error)) {
        std::cerr << "torvik-mazemap: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    // The output is only opened once conversion has succeeded, so a bad maze leaves any existing
    // map file untouched; trunc replaces its old contents.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bsp.data()), static_cast<std::streamsize>(bsp.size()));
    // The flush result also reports a failed open or write.
    if (!out.flush()) {
        std::cerr << "torvik-mazemap: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
