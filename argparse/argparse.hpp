// A declarative command-line option parser: a Command holds the options,
// `parse` reads an argument list into typed Matches or into the finished
// text of help, version or an error, and `write` prints that text.
//
//     argparse::Command cmd{"oidpeek", "2.0.0"};
//     cmd.about("Read one SNMP variable from a remote agent").help_when_empty()
//         .arg(argparse::flag("quiet", "quiet").short_name('q').help("Print the value only"))
//         .arg(argparse::option("host", "host", "HOST", argparse::text).short_name('r').required())
//         .arg(argparse::option("port", "port", "PORT", parse_port).short_name('p').default_value("161"))
//         .arg(argparse::option("mib", "mib", "DIR", folder).short_name('m').optional_value().non_empty());
//     auto m = argparse::parse(cmd, args);
//     if (!m) return argparse::write(m.error());
//     bool quiet = m->flag("quiet");
//     std::uint16_t port = *m->get<std::uint16_t>("port");
#pragma once

#include "sys/sys.hpp"

#include <any>
#include <charconv>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace argparse {

namespace detail {
class Parser;
}

// The value parser for text options: any text, the empty text included.
std::expected<std::string, std::string> text(std::string_view value);

// One declared argument. Build it with `flag` or `option`, then refine it.
class Arg {
public:
    Arg& short_name(char letter);
    Arg& help(std::string text);
    // A text that goes through the value parser when the option is not given.
    Arg& default_value(std::string text);
    Arg& required();
    // May be given any number of times; the values keep their order.
    Arg& repeatable();
    // Zero or one value: from "--name=VALUE", or from the next argument when
    // that does not look like an option.
    Arg& optional_value();
    // A separate next argument such as "-5" is taken as the value.
    Arg& allow_negative_numbers();
    // The value reaches the value parser even when it is not valid UTF-8.
    Arg& allow_invalid_utf8();
    // An empty value is refused as a missing one.
    Arg& non_empty();
    Arg& requires_arg(std::string id);
    Arg& conflicts_with(std::string id);

    using Parser = std::function<std::expected<std::any, std::string>(std::string_view)>;
    Arg(std::string id, std::string long_name, std::string value_name, std::type_index type, Parser parser);

private:
    friend class Command;
    friend class detail::Parser;
    std::string id_;
    std::string long_;
    std::string value_name_;  // empty for a flag
    std::string help_;
    std::optional<char> short_;
    std::optional<std::string> default_;
    bool required_ = false;
    bool repeatable_ = false;
    bool optional_value_ = false;
    bool negative_numbers_ = false;
    bool invalid_utf8_ = false;
    bool non_empty_ = false;
    std::vector<std::string> requires_;
    std::vector<std::string> conflicts_;
    std::type_index type_;
    Parser parser_;  // empty for a flag
};

// An option without a value: read back with Matches::flag.
Arg flag(std::string id, std::string long_name);

// An option with a value. The parser is any callable taking std::string_view
// and returning std::expected<T, std::string>; T is what Matches::get reads.
template <class F>
Arg option(std::string id, std::string long_name, std::string value_name, F parser) {
    using R = std::invoke_result_t<F&, std::string_view>;
    using T = typename R::value_type;
    static_assert(std::is_same_v<R, std::expected<T, std::string>>,
                  "a value parser returns std::expected<T, std::string>");
    return Arg(std::move(id), std::move(long_name), std::move(value_name), typeid(T),
               [p = std::move(parser)](std::string_view v) -> std::expected<std::any, std::string> {
                   auto r = std::invoke(p, v);
                   if (!r) return std::unexpected(std::move(r.error()));
                   return std::any(std::move(*r));
               });
}

// A named set of argument ids. By default any number of its members may be
// given together and none is needed.
class Group {
public:
    Group(std::string id, std::vector<std::string> members);
    Group& required();         // at least one member must be given
    Group& multiple(bool on);  // false: at most one member may be given

private:
    friend class Command;
    friend class detail::Parser;
    std::string id_;
    std::vector<std::string> members_;
    bool required_ = false;
    bool multiple_ = true;
};

class Command {
public:
    Command(std::string name, std::string version);
    Command& about(std::string text);
    Command& after_help(std::string text);
    // A command line of nothing but the program name shows the help as an error.
    Command& help_when_empty();
    Command& arg(Arg arg);
    Command& group(Group group);

    const std::string& name() const { return name_; }

    // Checks the declaration itself: unique ids and names, known ids in the
    // rules and groups. `parse` stops the program when this fails, since a
    // broken declaration is a programming error that no command line can fix.
    std::expected<void, std::string> validate() const;

private:
    friend class detail::Parser;
    std::string name_;
    std::string version_;
    std::string about_;
    std::string after_help_;
    bool help_when_empty_ = false;
    std::vector<Arg> args_;
    std::vector<Group> groups_;
};

// The facts the colour decision rests on, so tests can inject them.
struct Console {
    std::optional<std::string> no_color;        // NO_COLOR
    std::optional<std::string> clicolor_force;  // CLICOLOR_FORCE
    std::optional<std::string> term;            // TERM
    bool out_is_terminal = false;
    bool err_is_terminal = false;
    std::optional<std::string> clicolor;  // CLICOLOR

    static Console from_system();
    // A non-empty NO_COLOR turns colour off; else CLICOLOR_FORCE other than
    // empty or 0 turns it on; else CLICOLOR=0 or TERM=dumb turn it off; else
    // the stream has colour when it is a terminal.
    bool colour(sys::Stream stream) const;
};

// Finished output that ends the run: help, version or an error.
struct Output {
    enum class Kind { Help, Version, EmptyHelp, Error };
    Kind kind;
    std::string text;
    sys::Stream stream;
    int status;
};

// Writes the output to its stream (a failure to write is ignored) and gives its status.
int write(const Output& output);

class Matches {
public:
    // Given on the command line (a default does not count).
    bool contains(std::string_view id) const;
    std::size_t occurrences(std::string_view id) const;
    bool flag(std::string_view id) const;

    // The value given, else the default; none when neither exists or when an
    // optional-value option was given without one.
    template <class T>
    std::optional<T> get(std::string_view id) const {
        const auto& e = entry(id, typeid(T));
        if (e.values.empty()) return std::nullopt;
        return std::any_cast<const T&>(e.values.front());
    }

    // Every value of a repeatable option, in command-line order.
    template <class T>
    std::vector<T> get_all(std::string_view id) const {
        const auto& e = entry(id, typeid(T));
        std::vector<T> out;
        out.reserve(e.values.size());
        for (const auto& v : e.values) out.push_back(std::any_cast<const T&>(v));
        return out;
    }

    // A value that must be there once the parse succeeded; its absence is a
    // parser error naming the id.
    template <class T>
    std::expected<T, Output> required(std::string_view id) const {
        if (auto v = get<T>(id)) return std::move(*v);
        return std::unexpected(usage_error("the following required argument was not provided: " + std::string(id)));
    }

    // An error about the command line, formatted like the parser's own.
    Output usage_error(std::string_view message) const;

private:
    friend class detail::Parser;
    struct Entry {
        std::string id;
        std::type_index type;  // typeid(void) for a flag
        std::size_t count = 0;
        std::vector<std::any> values;
    };
    const Entry& entry(std::string_view id, const std::type_info& type) const;
    std::vector<Entry> entries_;
    std::string usage_;
    bool colour_ = false;
};

using Result = std::expected<Matches, Output>;

// Parses the arguments, program path first, against the command.
Result parse(const Command& command, std::span<const std::string> args, const Console& console);
Result parse(const Command& command, std::span<const std::string> args);

// The usage line's program name: the file-name part of the first argument,
// or the fallback when that is missing or not valid UTF-8.
std::string program_name(std::span<const std::string> args, std::string_view fallback);

// Value parser for a whole number in [min, max]: an optional "+", then ASCII
// digits (a "-" only for a signed type).
template <class T>
auto number_in_range(T min, T max) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    return [min, max](std::string_view v) -> std::expected<T, std::string> {
        std::string_view digits = v;
        const bool plus = !digits.empty() && digits.front() == '+';
        if (plus) digits.remove_prefix(1);
        T n{};
        bool ok = !digits.empty() && (digits.front() != '-' || (std::is_signed_v<T> && !plus));
        if (ok) {
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
            ok = ec == std::errc{} && end == digits.data() + digits.size() && n >= min && n <= max;
        }
        if (!ok)
            return std::unexpected("expected a whole number from " + std::to_string(min) + " to " +
                                   std::to_string(max));
        return n;
    };
}

}  // namespace argparse
