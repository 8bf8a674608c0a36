// Drives the Windows side of sys/ from the command line so that the Wine
// smoke run can compare what it sees with what it passed in.
//   sys_probe                  one line per argument, as sys::arguments gives them
//   sys_probe args A...        the same
//   sys_probe empty-line       starts itself with an empty command line
//   sys_probe exe | env NAME | random | uptime | text | cat FILE | stdin
#include <algorithm>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "sys/sys.hpp"

namespace {

int print_arguments(const std::vector<std::string>& args) {
    for (const auto& a : args) sys::out("[" + a + "]\n");
    return 0;
}

// The child inherits the standard handles, so its lines reach our caller.
int start_with_empty_line() {
    auto exe = sys::executable_path();
    if (!exe) {
        sys::err("no executable path\n");
        return 1;
    }
    std::wstring application = exe->native();
    wchar_t line[1] = {L'\0'};
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(application.c_str(), line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        sys::err("CreateProcessW failed\n");
        return 1;
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

int random_check() {
    std::vector<std::uint8_t> a(32), b(32);
    auto ra = sys::random_bytes(a);
    auto rb = sys::random_bytes(b);
    if (!ra || !rb) {
        sys::err("random: " + (ra ? rb.error() : ra.error()) + "\n");
        return 1;
    }
    bool zero = std::all_of(a.begin(), a.end(), [](std::uint8_t x) { return x == 0; });
    sys::out(!zero && a != b ? "random ok\n" : "random bad\n");
    return !zero && a != b ? 0 : 1;
}

int uptime_check() {
    std::uint64_t first = sys::uptime_ms();
    Sleep(100);
    std::uint64_t second = sys::uptime_ms();
    // The tick count moves in steps of about 16 ms.
    bool ok = first > 0 && second >= first + 50 && second < first + 5000;
    sys::out(ok ? "uptime ok\n" : "uptime bad " + std::to_string(first) + " " + std::to_string(second) + "\n");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    auto args = sys::arguments(argc, argv);
    if (args.size() < 2 || args[1] == "args") return print_arguments(args);
    const std::string& command = args[1];
    if (command == "empty-line") return start_with_empty_line();
    if (command == "exe") {
        auto exe = sys::executable_path();
        sys::out(exe ? exe->string() + "\n" : "(none)\n");
        return exe ? 0 : 1;
    }
    if (command == "env" && args.size() == 3) {
        auto value = sys::env(args[2].c_str());
        sys::out(value ? "[" + *value + "]\n" : "(unset)\n");
        return 0;
    }
    if (command == "random") return random_check();
    if (command == "uptime") return uptime_check();
    if (command == "text") {
        sys::out(
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9D\x84\x9E\n");
        sys::err("\x1b[1;31merror:\x1b[0m colour\n");
        return 0;
    }
    if (command == "cat" && args.size() == 3) {
        auto data = sys::read_file(sys::path_from_utf8(args[2]));
        if (!data) {
            sys::err("cannot read " + args[2] + ": " + data.error() + "\n");
            return 1;
        }
        sys::out(*data);
        return 0;
    }
    if (command == "stdin") {
        auto data = sys::read_stdin();
        if (!data) {
            sys::err("cannot read standard input: " + data.error() + "\n");
            return 1;
        }
        sys::out(*data);
        return 0;
    }
    sys::err("unknown command\n");
    return 2;
}
