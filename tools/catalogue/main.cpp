// morvane-catalogue: builds, queries and checks version-2 catalogue files.
#include "SubCommand.h"

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(FILE *to)
{
    std::fprintf(to, "usage:\n");
    for (const SubCommand &c : SubCommands())
        std::fprintf(to, "  morvane-catalogue %s %s\n", c.name, c.synopsis);
    std::fprintf(to, "  morvane-catalogue --help\n");
}

void PrintHelp()
{
    std::printf("morvane-catalogue: builds, queries and checks the SQLite 2 catalogue files\n"
                "(kadu.sdb) that Morvane reads.\n\n");
    PrintUsage(stdout);
    for (const SubCommand &c : SubCommands())
        std::printf("\n%s %s\n%s\n", c.name, c.synopsis, c.description);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return kUsageError;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        PrintHelp();
        return 0;
    }
    for (const SubCommand &c : SubCommands()) {
        if (std::strcmp(argv[1], c.name) != 0)
            continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        for (const std::string &a : args) {
            if (a == "--help" || a == "-h") {
                std::printf("usage: morvane-catalogue %s %s\n\n%s\n", c.name, c.synopsis,
                            c.description);
                return 0;
            }
        }
        return c.run(args);
    }
    PrintError(std::string("unknown command '") + argv[1] + "'");
    PrintUsage(stderr);
    return kUsageError;
}
