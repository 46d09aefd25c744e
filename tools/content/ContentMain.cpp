// torvik-content: makes the game's data folder from the manifest.
//   torvik-content --manifest FILE --out FOLDER [--threads N] [--only TEXT]
//   torvik-content --write-mazes FOLDER   (the generated level mazes)
#include "tools/content/Build.h"
#include "tools/content/Levels.h"
#include "tools/content/MazeGenerator.h"

#include <cstdlib>
#include <iostream>
#include <string>

// Only the exact form "--write-mazes FOLDER" selects maze mode. Any other use of that flag falls
// into the loop below and prints the usage. Exit codes are 1 when the mazes cannot be written and
// 2 for any usage error. Otherwise the value returned by BuildContent is passed on unchanged.
int main(int argc, char** argv)
{
    content::BuildOptions options;
    if (argc == 3 && std::string(argv[1]) == "--write-mazes") {
        std::string error;
        if (!content::WriteGeneratedMazes(argv[2], content::kFirstGeneratedLevel, content::kLevelCount, error)) {
            std::cerr << "torvik-content: " << error << "\n";
            return 1;
        }
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Each value flag needs a following argument, so a flag given last counts as unknown and
        // ends with usage. If a flag is repeated, the later value wins.
        const bool hasValue = i + 1 < argc;
        if (arg == "--manifest" && hasValue)
            options.manifest = argv[++i];
        else if (arg == "--out" && hasValue)
            options.out = argv[++i];
        else if (arg == "--threads" && hasValue)
            options.threads = std::atoi(argv[++i]);
        else if (arg == "--only" && hasValue)
            options.only = argv[++i];
        else {
            std::cerr << "usage: torvik-content --manifest FILE --out FOLDER [--threads N] [--only TEXT]\n"
                         "       torvik-content --write-mazes FOLDER\n";
            return 2;
        }
    }
    // Both paths are required, while --threads and --only keep whatever defaults BuildOptions
    // gives them.
    if (options.manifest.empty() || options.out.empty()) {
        std::cerr << "usage: torvik-content --manifest FILE --out FOLDER [--threads N] [--only TEXT]\n"
                         "       torvik-content --write-mazes FOLDER\n";
        return 2;
    }
    return content::BuildContent(options, std::cout);
}
