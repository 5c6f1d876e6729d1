// The library's load hook on Windows: the module needs no notice of threads
// starting and ending, so it switches those notifications off. Loading never
// fails on its account: the answer of the switch does not matter.
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        static_cast<void>(DisableThreadLibraryCalls(instance));
    }
    return TRUE;
}
#endif
