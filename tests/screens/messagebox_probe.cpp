// One message box through MessageBoxA, its answer printed: the program the
// message box screenshot test drives.
//
//   torvik-messagebox-probe TYPE CAPTION TEXT     (TYPE: MB_ flags, e.g. 0x14)
#include "platform/win32/messagebox.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TYPE CAPTION TEXT\n", argv[0]);
        return 2;
    }
    const UINT type = static_cast<UINT>(std::strtoul(argv[1], nullptr, 0));
    const int answer = MessageBoxA(nullptr, argv[3], argv[2], type);
    std::printf("answer %d\n", answer);
    return 0;
}
