#include "dedu-zoz/colon.hpp"
#include "dedu-zoz/report.hpp"
#include "oidtrek-cmd/cli.hpp"
#include "sys/sys.hpp"

int main(int argc, char** argv) {
    auto rewritten = dedu::rewrite_colon_options(sys::arguments(argc, argv), oidtrek::colon_table);
    if (!rewritten) {
        dedu::error_line(oidtrek::program, rewritten.error());
        return 2;
    }
    auto parsed = oidtrek::parse_cli(*rewritten);
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    dedu::error_line(oidtrek::program, "the walk is not available in this build yet");
    return 1;
}
