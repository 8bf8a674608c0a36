// -vbf in the three writing programs: endless devices, files and pipes past
// the 64 MB bound end at once with a usage error, while a pipe, a FIFO and a
// file at the bound are read and sent. One table of cases for all three.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/scripted_agent.hpp"

namespace {

using e2e::ScriptedAgent;

constexpr std::uintmax_t bound = std::uintmax_t{64} << 20;

struct Program {
    std::string name;
    std::vector<std::string> args;  // besides the address, version, community and -q
    std::string line;               // one -vbf line
    std::string request;            // what the agent then receives, as request_lines gives it
};

// The test's name for the program, rather than its bytes.
void PrintTo(const Program& p, std::ostream* out) { *out << p.name; }

const std::string oid = ".1.3.6.1.4.1.32473.70.1.0";

std::vector<Program> programs() {
    return {
        {"oidpoke", {}, oid + "=bounded", "set " + oid},
        {"oidentry",
         {"-add", "-o:.1.3.6.1.4.1.32473.71", "-rs:9", "-i:1"},
         "2=bounded",
         "set .1.3.6.1.4.1.32473.71.1.2.1 .1.3.6.1.4.1.32473.71.1.9.1"},
        {"oidnotify",
         {"-to:.1.3.6.1.4.1.32473.0.1"},
         oid + "=bounded",
         "trap .1.3.6.1.2.1.1.3.0 .1.3.6.1.6.3.1.1.4.1.0 " + oid},
    };
}

// A sparse file of `size` bytes that starts with `text`.
void make_file(const std::filesystem::path& path, const std::string& text, std::uintmax_t size) {
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::filesystem::resize_file(path, size);
}

enum class Way { Path, Script };

struct Case {
    std::string what;
    std::string vbf;  // after "-vbf:"; {dir} is the test's folder
    Way way = Way::Path;
    std::string script;  // for Way::Script: run_in_script's text; {line} and {dir} filled in
    bool sent = false;   // else the error below, with status 2
    std::string error;   // after "{program}: "; {dir} filled in
};

class VbfBounds : public ::testing::TestWithParam<Program> {};

TEST_P(VbfBounds, EveryInputEndsInAnErrorOrIsSent) {
    const Program& p = GetParam();
    testdata::TempFolder dir;
    const std::string d = dir.path().string();
    // A valid line, then a comment line that fills the file up to the bound exactly.
    make_file(dir.path() / "at-bound.txt", p.line + "\n#", bound);
    make_file(dir.path() / "over-bound.txt", p.line + "\n#", bound + 1);
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path() / "folder");

    const std::string too_large = "file is larger than 64 MB";
    const std::vector<Case> cases = {
        {"/dev/zero", "/dev/zero", Way::Path, "", false, "cannot read /dev/zero: " + too_large},
        {"/dev/urandom", "/dev/urandom", Way::Path, "", false, "cannot read /dev/urandom: " + too_large},
        {"a file one byte over", "{dir}/over-bound.txt", Way::Path, "", false,
         "cannot read {dir}/over-bound.txt: " + too_large},
        {"an endless pipe on standard input", "-", Way::Script, "yes '{line}' | exec \"$@\"", false,
         "cannot read standard input: " + too_large},
        {"a pipe by its path", "/dev/fd/3", Way::Script, "printf '%s\\n' '{line}' | exec \"$@\" 3<&0", true, ""},
        {"a FIFO", "{dir}/fifo", Way::Script, "printf '%s\\n' '{line}' > '{dir}/fifo' & exec \"$@\"", true, ""},
        {"a file at the bound", "{dir}/at-bound.txt", Way::Path, "", true, ""},
        {"a folder", "{dir}/folder", Way::Path, "", false, "cannot read {dir}/folder: Is a directory"},
        {"a missing file", "{dir}/none.txt", Way::Path, "", false,
         "cannot read {dir}/none.txt: No such file or directory"},
    };

    auto agent = ScriptedAgent::start(ScriptedAgent::Script{});
    ASSERT_TRUE(agent.has_value()) << agent.error();
    auto fill = [&](std::string text) {
        for (const auto& [key, value] : {std::pair<std::string, std::string>{"{dir}", d}, {"{line}", p.line}}) {
            for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
                text.replace(at, key.size(), value);
        }
        return text;
    };
    const std::string program = e2e::built_program(p.name + "-cmd/" + p.name).string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"-r:127.0.0.1", "-p:" + std::to_string((*agent)->port()), "-v:2c",
                                         "-c:private", "-q"};
        args.insert(args.end(), p.args.begin(), p.args.end());
        args.push_back("-vbf:" + fill(c.vbf));
        args = e2e::with_peer_timeout(std::move(args));
        const std::size_t before = (*agent)->requests().size();
        const e2e::ProgramResult r =
            c.way == Way::Path ? e2e::run_program(program, args) : e2e::run_in_script(fill(c.script), program, args);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, "");
        // A trap gets no answer: the agent may log it after the program has ended.
        if (c.sent) (*agent)->wait_for_requests(before + 1);
        const auto requests = e2e::request_lines((*agent)->requests());
        if (c.sent) {
            EXPECT_EQ(r.exit_status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back(), p.request);
        } else {
            EXPECT_EQ(r.exit_status, 2);
            EXPECT_EQ(r.err, fmt::format("{}: {}\n", p.name, fill(c.error)));
            EXPECT_EQ(requests.size(), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ThreePrograms, VbfBounds, ::testing::ValuesIn(programs()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
