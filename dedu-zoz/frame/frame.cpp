/*
 * Holds the non-template steps of main that every program shares. They read the process arguments,
 * run the colon rewrite and turn its message into a usage status, and write the parser's help,
 * version or error output. They also open the MIB catalog, warning on failure. Each error helper
 * writes its line to standard error and then returns the matching exit status.
 */
#include "dedu-zoz/frame/frame.hpp"

#include <fmt/format.h>

#include "dedu-zoz/frame/output.hpp"
#include "sys/sys.hpp"

namespace dedu {

std::vector<std::string> program_arguments(int argc, char** argv) {
    // These two stream steps come before the arguments are read, as the header requires them to
    // run before anything opens a descriptor.
    sys::hold_standard_streams();
    sys::prepare_output();
    return sys::arguments(argc, argv);
}

std::expected<std::vector<std::string>, int> rewrite_arguments(std::string_view program, std::vector<std::string> args,
                                                               std::span<const ColonAlias> table) {
    auto rewritten = rewrite_colon_options(std::move(args), table);
    // The rewrite's message becomes an error line and the returned value is the usage status, 2.
    if (!rewritten) return std::unexpected(usage_error(program, rewritten.error()));
    return std::move(*rewritten);
}

int write_parser_output(std::string_view program, const argparse::Output& output) {
    // Help and version are results like any other: their loss is reported.
    // An error or help on standard error has nowhere else to be told.
    if (output.stream != sys::Stream::Out) return argparse::write(output);
    // Only a real write failure turns into status 1. A reader that has gone leaves no failure in
    // write_result_text, so the output's own status stands.
    if (auto written = write_result_text(output.text); !written) return run_error(program, written.error());
    return output.status;
}

std::optional<MibCatalog> open_catalog_or_warn(std::string_view program, const MibFolder& mib) {
    // Without -m there is no catalog and no warning.
    if (!mib) return std::nullopt;
    auto opened = open_catalog(*mib);
    if (!opened) {
        warning_line(program, opened.error());
        return std::nullopt;
    }
    return std::move(*opened);
}

int usage_error(std::string_view program, std::string_view message) {
    error_line(program, message);
    return exit_code(ExitStatus::Usage);
}

int run_error(std::string_view program, std::string_view message) {
    error_line(program, message);
    return exit_code(ExitStatus::Failure);
}

std::expected<snmp::Runtime, std::string> start_runtime() {
    auto runtime = snmp::Runtime::create();
    if (!runtime) return std::unexpected(fmt::format("failed to start runtime: {}", runtime.error()));
    return std::move(*runtime);
}

}  // namespace dedu
