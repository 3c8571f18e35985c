// The start-up of a Windows program to its window up, as a user waits for it:
//   winstartup RUNS PROGRAM.exe...
// Each program is started RUNS times in turn; a start ends when the program
// has a visible top-level window and has gone idle waiting for input (it has
// drawn what it shows). Then the window is closed and the program waited for.
// Prints one line per program: its name and the median and the lowest time in
// milliseconds.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Search
{
    DWORD Process;
    HWND Window;
};

BOOL CALLBACK findWindow(HWND hwnd, LPARAM data)
{
    auto *search = reinterpret_cast<Search *>(data);
    DWORD process = 0;
    ::GetWindowThreadProcessId(hwnd, &process);
    if (process == search->Process && ::IsWindowVisible(hwnd) && !::GetWindow(hwnd, GW_OWNER)) {
        search->Window = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Milliseconds to the window up, or a negative number when it never came.
double startOnce(const std::wstring &program)
{
    std::wstring line = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    LARGE_INTEGER frequency, begin, end;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&begin);
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &info))
        return -1;
    Search search = {info.dwProcessId, nullptr};
    // Polled: the program tells nobody when its window is up.
    for (int i = 0; i < 60000 && !search.Window; ++i) {
        ::EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.Window)
            ::Sleep(1);
    }
    ::WaitForInputIdle(info.hProcess, 60000);
    ::QueryPerformanceCounter(&end);
    if (search.Window)
        ::PostMessageW(search.Window, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0)
        ::TerminateProcess(info.hProcess, 1);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    if (!search.Window)
        return -1;
    return double(end.QuadPart - begin.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 3) {
        std::fputs("usage: winstartup RUNS PROGRAM.exe...\n", stderr);
        return 2;
    }
    const int runs = std::max(1, int(std::wcstol(argv[1], nullptr, 10)));
    std::vector<std::vector<double>> times(std::size_t(argc - 2));
    for (int run = 0; run < runs; ++run) {
        for (int p = 2; p < argc; ++p) {
            const double ms = startOnce(argv[p]);
            if (ms < 0) {
                std::fwprintf(stderr, L"winstartup: %ls showed no window\n", argv[p]);
                return 1;
            }
            times[std::size_t(p - 2)].push_back(ms);
        }
    }
    for (int p = 2; p < argc; ++p) {
        std::vector<double> &t = times[std::size_t(p - 2)];
        std::sort(t.begin(), t.end());
        std::wstring name = argv[p];
        name = name.substr(name.find_last_of(L"\\/") + 1);
        std::printf("%ls %.1f %.1f\n", name.c_str(), t[t.size() / 2], t.front());
    }
    return 0;
}
