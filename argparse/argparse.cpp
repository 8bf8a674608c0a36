/*
 * Implements the declaration builders, the declaration check, the colour decision and a
 * single-pass command-line parser. `parse` first validates the Command and aborts on a broken
 * declaration. It then runs a `detail::Parser`, which reads the arguments left to right. It counts
 * each argument's occurrences and converts values through each Arg's type-erased parser into
 * parallel vectors indexed by declaration position. After reading, the parser checks conflicts and
 * missing requirements, applies defaults and moves counts and values into Matches. Help, version
 * and every error end the run as an Output: finished text, its stream, and status 0 or 2.
 */
#include "argparse/argparse.hpp"

#include "sys/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

namespace argparse {

// Never fails, so an empty value is accepted unless the option also calls `non_empty`.
std::expected<std::string, std::string> text(std::string_view value) { return std::string(value); }

// ---- declaration ----------------------------------------------------------

Arg::Arg(std::string id, std::string long_name, std::string value_name, std::type_index type, Parser parser)
    : id_(std::move(id)),
      long_(std::move(long_name)),
      value_name_(std::move(value_name)),
      type_(type),
      parser_(std::move(parser)) {}

// Each setter only records its setting and returns *this for chaining; contradictory settings are
// caught later by `validate`, not here.
Arg& Arg::short_name(char letter) {
    short_ = letter;
    return *this;
}
Arg& Arg::help(std::string text) {
    help_ = std::move(text);
    return *this;
}
Arg& Arg::default_value(std::string text) {
    default_ = std::move(text);
    return *this;
}
Arg& Arg::required() {
    required_ = true;
    return *this;
}
Arg& Arg::repeatable() {
    repeatable_ = true;
    return *this;
}
Arg& Arg::optional_value() {
    optional_value_ = true;
    return *this;
}
Arg& Arg::allow_negative_numbers() {
    negative_numbers_ = true;
    return *this;
}
Arg& Arg::allow_invalid_utf8() {
    invalid_utf8_ = true;
    return *this;
}
Arg& Arg::non_empty() {
    non_empty_ = true;
    return *this;
}
// The id is only checked against the declared ids in `validate`; at parse time it adds the named
// argument to the missing list whenever this one is given.
Arg& Arg::requires_arg(std::string id) {
    requires_.push_back(std::move(id));
    return *this;
}
Arg& Arg::conflicts_with(std::string id) {
    conflicts_.push_back(std::move(id));
    return *this;
}

// An empty parser is what marks a flag: `validate`, `read_long` and `read_short` all test
// `parser_` rather than the value name or the type.
Arg flag(std::string id, std::string long_name) {
    return Arg(std::move(id), std::move(long_name), "", typeid(void), nullptr);
}

Group::Group(std::string id, std::vector<std::string> members) : id_(std::move(id)), members_(std::move(members)) {}
Group& Group::required() {
    required_ = true;
    return *this;
}
// With false, any two given members are reported as conflicting by `check_conflicts`.
Group& Group::multiple(bool on) {
    multiple_ = on;
    return *this;
}

Command::Command(std::string name, std::string version) : name_(std::move(name)), version_(std::move(version)) {}
Command& Command::about(std::string text) {
    about_ = std::move(text);
    return *this;
}
Command& Command::after_help(std::string text) {
    after_help_ = std::move(text);
    return *this;
}
Command& Command::help_when_empty() {
    help_when_empty_ = true;
    return *this;
}
Command& Command::arg(Arg arg) {
    args_.push_back(std::move(arg));
    return *this;
}
Command& Command::group(Group group) {
    groups_.push_back(std::move(group));
    return *this;
}

// Checks each argument only against those declared before it, so a duplicate is reported at its
// second declaration; the first failure found is returned, and groups are checked only after every
// argument passed.
std::expected<void, std::string> Command::validate() const {
    auto known = [&](std::string_view id) {
        return std::any_of(args_.begin(), args_.end(), [&](const Arg& a) { return a.id_ == id; });
    };
    for (std::size_t i = 0; i < args_.size(); ++i) {
        const Arg& a = args_[i];
        auto fail = [&](std::string_view why) { return std::unexpected(fmt::format("argument '{}': {}", a.id_, why)); };
        if (a.id_.empty()) return fail("the id is empty");
        // An '=' in a long name could never be matched, because `read_long` splits "--name=value"
        // at the first '='.
        if (a.long_.empty() || a.long_.starts_with('-') || a.long_.find('=') != std::string::npos)
            return fail("the long name must be non-empty, without leading dash or '='");
        if (a.long_ == "help" || a.long_ == "version") return fail("--help and --version belong to the parser");
        // Short names are limited to ASCII because `read_short` matches them one decoded code
        // point at a time against the char widened as unsigned.
        if (a.short_) {
            const char c = *a.short_;
            const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!alnum) return fail("the short name must be an ASCII letter or digit");
            if (c == 'h' || c == 'V') return fail("-h and -V belong to the parser");
        }
        // A flag is recognised by its empty parser, as built by `flag`.
        const bool is_flag = !a.parser_;
        if (is_flag &&
            (a.default_ || a.optional_value_ || a.negative_numbers_ || a.invalid_utf8_ || a.non_empty_ || a.required_))
            return fail("a flag takes no value settings and cannot be required");
        if (!is_flag && a.value_name_.empty()) return fail("an option with a value needs a value name");
        for (std::size_t j = 0; j < i; ++j) {
            const Arg& b = args_[j];
            if (b.id_ == a.id_) return fail("the id is declared twice");
            if (b.long_ == a.long_) return fail("the long name is declared twice");
            // Comparing the optionals matters only when this argument has a short name; two
            // arguments without one never clash.
            if (a.short_ && b.short_ == a.short_) return fail("the short name is declared twice");
        }
        for (const auto& id : a.requires_)
            if (!known(id)) return fail(fmt::format("requires unknown argument '{}'", id));
        for (const auto& id : a.conflicts_)
            if (!known(id)) return fail(fmt::format("conflicts with unknown argument '{}'", id));
    }
    for (const auto& g : groups_)
        for (const auto& id : g.members_)
            if (!known(id)) return std::unexpected(fmt::format("group '{}': unknown argument '{}'", g.id_, id));
    return {};
}

// ---- colour ---------------------------------------------------------------

Console Console::from_system() {
    // Takes a one-time snapshot of the environment and terminal state; `colour` then decides per
    // stream from these fields alone.
    return Console{
        .no_color = sys::env("NO_COLOR"),
        .clicolor_force = sys::env("CLICOLOR_FORCE"),
        .term = sys::env("TERM"),
        .out_is_terminal = sys::is_terminal(sys::Stream::Out),
        .err_is_terminal = sys::is_terminal(sys::Stream::Err),
        .clicolor = sys::env("CLICOLOR"),
    };
}

// Order decides ties: with NO_COLOR="1" and CLICOLOR_FORCE="1" colour is off, because NO_COLOR is
// tested first; NO_COLOR set to empty is ignored, and CLICOLOR_FORCE="0" forces nothing.
bool Console::colour(sys::Stream stream) const {
    if (no_color && !no_color->empty()) return false;
    if (clicolor_force && !clicolor_force->empty() && *clicolor_force != "0") return true;
    if (clicolor && *clicolor == "0") return false;
    if (term && *term == "dumb") return false;
    return stream == sys::Stream::Out ? out_is_terminal : err_is_terminal;
}

// The returned status is meant to become the process exit code, e.g. `return
// argparse::write(m.error());`.
int write(const Output& output) {
    sys::write(output.stream, output.text);
    return output.status;
}

// ---- internals --------------------------------------------------------------

namespace {

// Closes every parser error, and `Matches::usage_error` too.
constexpr std::string_view hint = "For more information, try '--help'.";
constexpr std::size_t help_width = 100;

// With `on` false both helpers give the bare text, so uncoloured output has no escape sequences.
struct Style {
    bool on;
    std::string error() const { return on ? "\x1b[1;31merror:\x1b[0m" : "error:"; }
    std::string heading(std::string_view h) const { return on ? fmt::format("\x1b[1;4m{}\x1b[0m", h) : std::string(h); }
};

// Invalid sequences are shown as U+FFFD so a message stays valid UTF-8.
std::string lossy(std::string_view bytes) {
    // A decoded code point is re-encoded as is; on a decode failure a replacement character is
    // written and pos moves one byte further, so the loop always progresses.
    std::string out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (auto cp = sys::next_code_point(bytes, pos)) {
            sys::append_utf8(out, *cp);
        } else {
            sys::append_utf8(out, U'\uFFFD');
            ++pos;
        }
    }
    return out;
}

// Counts code points, an undecodable byte counting as one; it does not account for characters that
// take two terminal cells.
std::size_t display_width(std::string_view s) {
    std::size_t n = 0, pos = 0;
    while (pos < s.size()) {
        if (!sys::next_code_point(s, pos)) ++pos;
        ++n;
    }
    return n;
}

// A lone "-" is not an option, so `take_next` accepts it as a value and `read` reports it as an
// unexpected argument.
bool looks_like_option(std::string_view a) { return a.size() > 1 && a.front() == '-'; }

// Accepts a dash, one or more ASCII digits and an optional fraction with at least one digit: "-5"
// and "-12.5" pass, "-", "-.5", "-5.", "-5e3" and "-x" do not.
bool is_negative_number(std::string_view a) {
    if (a.size() < 2 || a.front() != '-') return false;
    std::size_t i = 1, digits = 0;
    while (i < a.size() && a[i] >= '0' && a[i] <= '9') ++i, ++digits;
    if (digits == 0) return false;
    if (i < a.size() && a[i] == '.') {
        ++i;
        std::size_t frac = 0;
        while (i < a.size() && a[i] >= '0' && a[i] <= '9') ++i, ++frac;
        if (frac == 0) return false;
    }
    return i == a.size();
}

// Optimal string alignment distance: a swapped pair of letters counts once.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Full (a+1)×(b+1) table; only called on names that passed the length filter in `tip_for`.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The transposition step: for "hots" against "host" the last two letters are swapped,
            // giving distance 1 instead of 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// "--host <HOST>", "--mib [<DIR>]", "--quiet".
std::string usage_form(const std::string& long_name, const std::string& value_name, bool optional) {
    // An empty value name marks a flag, so only the long name is shown.
    if (value_name.empty()) return "--" + long_name;
    if (optional) return fmt::format("--{} [<{}>]", long_name, value_name);
    return fmt::format("--{} <{}>", long_name, value_name);
}

// The caller has already placed the cursor at column `indent`, so `col` counts from the start of
// the help text. Text is split on single spaces and empty words are skipped, so runs of spaces
// collapse to one, and a word wider than `width` still gets its own line.
void wrap_into(std::string& out, std::string_view text, std::size_t indent, std::size_t width) {
    // Words are kept whole; a line holds at least one word.
    std::size_t col = 0;
    bool first = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t sp = text.find(' ', pos);
        std::string_view word = text.substr(pos, sp == std::string_view::npos ? std::string_view::npos : sp - pos);
        pos = sp == std::string_view::npos ? text.size() : sp + 1;
        if (word.empty()) continue;
        std::size_t w = display_width(word);
        // The `!first` test keeps a line from ever being broken before its first word.
        if (!first && col + 1 + w > width) {
            out += '\n';
            out.append(indent, ' ');
            col = 0;
            first = true;
        }
        if (!first) {
            out += ' ';
            ++col;
        }
        out += word;
        col += w;
        first = false;
    }
}

}  // namespace

namespace detail {

// Holds references to the Command, the argument list and the Console, so it must not outlive them;
// `counts_`, `first_seen_` and `values_` are indexed by declaration position in `decl_`.
class Parser {
public:
    // `usage_` is built from `prog_`, `decl_` and `cmd_`, so it relies on those members being
    // declared, and therefore initialised, before it.
    Parser(const Command& cmd, std::span<const std::string> args, const Console& console)
        : cmd_(cmd),
          args_(args),
          console_(console),
          decl_(cmd.args_),
          prog_(program_name(args, cmd.name_)),
          usage_(build_usage()) {
        counts_.assign(decl_.size(), 0);
        first_seen_.assign(decl_.size(), 0);
        values_.assign(decl_.size(), {});
    }

    // Steps run in a fixed order: reading ends at the first help, version or error, so "--help"
    // wins even when required arguments are missing. Defaults are applied only after the conflict
    // and missing checks, so a default never counts as given.
    Result run() {
        if (auto stop = read()) return std::unexpected(std::move(*stop));
        // With zero or one argument nothing was read, so this shows the help on stderr with status
        // 2 instead of reporting missing arguments.
        if (args_.size() <= 1 && cmd_.help_when_empty_)
            return std::unexpected(Output{Output::Kind::EmptyHelp, help(sys::Stream::Err), sys::Stream::Err, 2});
        if (auto e = check_conflicts()) return std::unexpected(std::move(*e));
        if (auto e = check_missing()) return std::unexpected(std::move(*e));
        for (std::size_t i = 0; i < decl_.size(); ++i) {
            const Arg& a = decl_[i];
            // An option given without a value (possible with `optional_value`) has a nonzero count
            // and no value, so it receives no default and `get` returns none.
            if (counts_[i] == 0 && a.default_) {
                auto v = a.parser_(*a.default_);
                // A default that its own parser rejects is reported like a user's invalid value.
                if (!v) return std::unexpected(invalid_value(*a.default_, i, v.error()));
                values_[i].push_back(std::move(*v));
            }
        }
        // Values are moved out of `values_`, so `run` can only be used once per Parser.
        Matches m;
        for (std::size_t i = 0; i < decl_.size(); ++i)
            m.entries_.push_back({decl_[i].id_, decl_[i].type_, counts_[i], std::move(values_[i])});
        m.usage_ = usage_;
        // The stderr colour choice is kept so `Matches::usage_error` can later style its message
        // like the parser's own errors.
        m.colour_ = console_.colour(sys::Stream::Err);
        return m;
    }

private:
    std::string form(std::size_t i) const {
        const Arg& a = decl_[i];
        return usage_form(a.long_, a.value_name_, a.optional_value_);
    }

    // Linear scan; the ids in rules and groups were already confirmed by `validate`, so the empty
    // result is not expected here.
    std::optional<std::size_t> index_of(std::string_view id) const {
        for (std::size_t i = 0; i < decl_.size(); ++i)
            if (decl_[i].id_ == id) return i;
        return std::nullopt;
    }

    bool present(std::string_view id) const {
        auto i = index_of(id);
        return i && counts_[*i] > 0;
    }

    // Joins the members' usage forms, e.g. flags "json" and "yaml" give "<--json|--yaml>".
    std::string group_form(const Group& g) const {
        std::string s = "<";
        bool first = true;
        for (const auto& id : g.members_) {
            auto i = index_of(id);
            if (!i) continue;
            if (!first) s += '|';
            s += form(*i);
            first = false;
        }
        return s + ">";
    }

    // Returns the smallest declaration index among the members, or decl_.size() when none
    // resolves, which sorts the group last.
    std::size_t group_position(const Group& g) const {
        std::size_t pos = decl_.size();
        for (const auto& id : g.members_)
            if (auto i = index_of(id)) pos = std::min(pos, *i);
        return pos;
    }

    // Required items in declaration order; a group stands where its first member does.
    std::string build_usage() const {
        std::vector<std::pair<std::size_t, std::string>> items;
        for (std::size_t i = 0; i < decl_.size(); ++i)
            if (decl_[i].required_) items.emplace_back(i, form(i));
        for (const auto& g : cmd_.groups_)
            if (g.required_) items.emplace_back(group_position(g), group_form(g));
        std::stable_sort(items.begin(), items.end(), [](auto& x, auto& y) { return x.first < y.first; });
        std::string u = prog_ + " [OPTIONS]";
        for (auto& [pos, text] : items) u += " " + text;
        return u;
    }

    // Layout: the error line, an optional tip, the usage line, then the hint; status 2 goes to
    // stderr.
    Output error_output(std::string_view message, std::string_view tip = {}) const {
        Style st{console_.colour(sys::Stream::Err)};
        std::string t = fmt::format("{} {}\n\n", st.error(), message);
        if (!tip.empty()) t += fmt::format("  tip: {}\n\n", tip);
        t += fmt::format("{} {}\n\n{}\n", st.heading("Usage:"), usage_, hint);
        return Output{Output::Kind::Error, std::move(t), sys::Stream::Err, 2};
    }

    // The value is passed through `lossy` because, with `allow_invalid_utf8`, it may not be valid
    // UTF-8; unlike `error_output` this message has no usage line.
    Output invalid_value(std::string_view value, std::size_t i, std::string_view message) const {
        Style st{console_.colour(sys::Stream::Err)};
        std::string t =
            fmt::format("{} invalid value '{}' for '{}': {}\n\n{}\n", st.error(), lossy(value), form(i), message, hint);
        return Output{Output::Kind::Error, std::move(t), sys::Stream::Err, 2};
    }

    Output invalid_utf8() const { return error_output("invalid UTF-8 was detected in one or more arguments"); }

    Output unexpected(std::string_view shown, std::string_view tip = {}) const {
        return error_output(fmt::format("unexpected argument '{}' found", shown), tip);
    }

    // Builds one row per declared argument plus the built-in help and version rows, then aligns
    // all help texts in one column.
    std::string help(sys::Stream stream) const {
        Style st{console_.colour(stream)};
        std::string t;
        if (!cmd_.about_.empty()) t += cmd_.about_ + "\n\n";
        t += fmt::format("{} {}\n\n{}\n", st.heading("Usage:"), usage_, st.heading("Options:"));

        struct Row {
            std::string names, help;
        };
        std::vector<Row> rows;
        for (std::size_t i = 0; i < decl_.size(); ++i) {
            const Arg& a = decl_[i];
            // Four spaces stand in for "-x, " so long names line up whether or not a short name
            // exists.
            std::string names = a.short_ ? fmt::format("-{}, ", *a.short_) : std::string(4, ' ');
            names += form(i);
            std::string h = a.help_;
            if (a.default_) h += (h.empty() ? "" : " ") + fmt::format("[default: {}]", *a.default_);
            rows.push_back({std::move(names), std::move(h)});
        }
        rows.push_back({"-h, --help", "Print help"});
        rows.push_back({"-V, --version", "Print version"});

        std::size_t names_width = 0;
        for (auto& r : rows) names_width = std::max(names_width, display_width(r.names));
        // Two spaces of indent, the widest names, then a two-space gap. Example: names_width 24
        // gives column 28 and room 72; with names_width 80, 100 > 114 fails and room falls back to
        // 30, letting lines pass 100.
        const std::size_t column = 2 + names_width + 2;
        const std::size_t room = help_width > column + 30 ? help_width - column : 30;
        for (auto& r : rows) {
            t += "  " + r.names;
            if (!r.help.empty()) {
                t.append(names_width - display_width(r.names) + 2, ' ');
                wrap_into(t, r.help, column, room);
            }
            t += '\n';
        }
        if (!cmd_.after_help_.empty()) t += "\n" + cmd_.after_help_ + "\n";
        return t;
    }

    Output help_output() const { return Output{Output::Kind::Help, help(sys::Stream::Out), sys::Stream::Out, 0}; }

    Output version_output() const {
        return Output{Output::Kind::Version, fmt::format("{} {}\n", cmd_.name_, cmd_.version_), sys::Stream::Out, 0};
    }

    // A candidate is suggested only at distance below 3 and at most a third of its length. The
    // strict `<` keeps the first candidate at the best distance, with declared names before help
    // and version. Example: "hots" against "host" gives d=1, 3 ≤ 4, so "--host" is suggested; a
    // name under three characters can only match exactly, so it never yields a tip.
    std::optional<std::string> tip_for(std::string_view name) const {
        std::optional<std::string> best;
        std::size_t best_d = 3;
        auto consider = [&](const std::string& cand) {
            // Lengths further apart than the largest accepted distance cannot match.
            if (name.size() > cand.size() + 2 || cand.size() > name.size() + 2) return;
            std::size_t d = edit_distance(name, cand);
            if (d < best_d && 3 * d <= cand.size()) {
                best_d = d;
                best = cand;
            }
        };
        for (const auto& a : decl_) consider(a.long_);
        consider("help");
        consider("version");
        if (!best) return std::nullopt;
        return fmt::format("a similar argument exists: '--{}'", *best);
    }

    // Records one occurrence; a second one of a single-use option is an error.
    std::optional<Output> occur(std::size_t i) {
        // The occurrence is counted before any value is checked, but a count that ends in an error
        // is never returned.
        if (counts_[i] > 0 && !decl_[i].repeatable_)
            return error_output(fmt::format("the argument '{}' cannot be used multiple times", form(i)));
        // `order_` is shared by all arguments and starts stamping at 1, so 0 in `first_seen_`
        // means never seen and the stamps give first-appearance order.
        if (counts_[i] == 0) first_seen_[i] = ++order_;
        ++counts_[i];
        return std::nullopt;
    }

    // Checks run in order: UTF-8 unless allowed, then emptiness for `non_empty`, then the value
    // parser; only a success appends a value.
    std::optional<Output> accept(std::size_t i, std::string_view value) {
        const Arg& a = decl_[i];
        if (!a.invalid_utf8_ && !sys::valid_utf8(value)) return invalid_utf8();
        if (a.non_empty_ && value.empty())
            return error_output(fmt::format("a value is required for '{}' but none was supplied", form(i)));
        auto v = a.parser_(value);
        if (!v) return invalid_value(value, i, v.error());
        values_[i].push_back(std::move(*v));
        return std::nullopt;
    }

    // The value of an option that was given without one attached.
    std::optional<Output> take_next(std::size_t i, std::size_t& k) {
        const Arg& a = decl_[i];
        // Only a following argument that does not look like an option is taken, or a negative
        // number when allowed. "-" counts as a value; "--", "-5" (without
        // `allow_negative_numbers`) and "-x" do not.
        const bool has_next = k + 1 < args_.size();
        const std::string_view next = has_next ? std::string_view(args_[k + 1]) : std::string_view{};
        const bool usable = has_next && (!looks_like_option(next) || (a.negative_numbers_ && is_negative_number(next)));
        if (usable) {
            // Advancing k makes the loop in `read` skip the consumed value.
            ++k;
            return accept(i, next);
        }
        // An optional-value option with nothing usable after it stays counted with no value.
        if (a.optional_value_) return std::nullopt;
        return error_output(fmt::format("a value is required for '{}' but none was supplied", form(i)));
    }

    std::optional<Output> read_long(std::size_t& k) {
        // Splits at the first '=', so "--mib=a=b" gives name "mib" and value "a=b"; a present but
        // empty value, as in "--mib=", is still passed on.
        std::string_view body = std::string_view(args_[k]).substr(2);
        const auto eq = body.find('=');
        const std::string_view name = body.substr(0, eq);
        std::optional<std::string_view> attached;
        if (eq != std::string_view::npos) attached = body.substr(eq + 1);
        if (!sys::valid_utf8(name)) return invalid_utf8();

        // Help and version end reading at once, so arguments after them are never examined.
        if (name == "help" || name == "version") {
            if (attached)
                return error_output(fmt::format("unexpected value '{}' for '--{}' found; no more were expected",
                                                lossy(*attached), name));
            return name == "help" ? help_output() : version_output();
        }
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < decl_.size(); ++i)
            if (decl_[i].long_ == name) found = i;
        if (!found) {
            auto tip = tip_for(name);
            // An unknown name is shown without its attached value, and the tip is empty when
            // nothing similar exists.
            return unexpected(fmt::format("--{}", name), tip ? *tip : std::string{});
        }
        const std::size_t i = *found;
        if (auto e = occur(i)) return e;
        if (!decl_[i].parser_) {
            if (attached)
                return error_output(fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                                                lossy(*attached), form(i)));
            return std::nullopt;
        }
        if (attached) return accept(i, *attached);
        return take_next(i, k);
    }

    // Walks a cluster such as "-qp80": q is a flag and the loop continues, p takes a value and
    // "80" becomes it; "-p=80" gives "80" as well.
    std::optional<Output> read_short(std::size_t& k) {
        const std::string_view body = std::string_view(args_[k]).substr(1);
        std::size_t pos = 0;
        while (pos < body.size()) {
            const std::size_t start = pos;
            auto cp = sys::next_code_point(body, pos);
            if (!cp) return invalid_utf8();
            // Help and version end the cluster immediately, even after earlier letters in it were
            // counted.
            if (*cp == U'h') return help_output();
            if (*cp == U'V') return version_output();
            std::optional<std::size_t> found;
            for (std::size_t i = 0; i < decl_.size(); ++i)
                if (decl_[i].short_ && static_cast<char32_t>(static_cast<unsigned char>(*decl_[i].short_)) == *cp)
                    found = i;
            // Only the offending letter is shown, e.g. "-x" from "-qx".
            if (!found) return unexpected(fmt::format("-{}", body.substr(start, pos - start)));
            const std::size_t i = *found;
            if (auto e = occur(i)) return e;
            std::string_view rest = body.substr(pos);
            if (!decl_[i].parser_) {
                // "-q=x" is refused for a flag; "-qx" instead reads x as another short name.
                if (!rest.empty() && rest.front() == '=')
                    return error_output(fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                                                    lossy(rest.substr(1)), form(i)));
                continue;
            }
            // A value option ends the cluster: the rest, after an optional "=", is its value.
            if (!rest.empty() && rest.front() == '=') return accept(i, rest.substr(1));
            if (!rest.empty()) return accept(i, rest);
            return take_next(i, k);
        }
        return std::nullopt;
    }

    // Reads every argument; the outcome that ends the run early, if any.
    std::optional<Output> read() {
        bool options_done = false;
        for (std::size_t k = 1; k < args_.size(); ++k) {
            const std::string_view a = args_[k];
            std::optional<Output> stop;
            if (!options_done && a == "--") {
                options_done = true;
                continue;
            }
            if (!options_done && a.starts_with("--")) {
                stop = read_long(k);
            } else if (!options_done && looks_like_option(a)) {
                stop = read_short(k);
            } else {
                stop = sys::valid_utf8(a) ? unexpected(a) : invalid_utf8();
            }
            if (stop) return stop;
        }
        return std::nullopt;
    }

    // Sorting by first appearance makes the message name the earlier argument first: for "--b --a"
    // with a conflicting with b it reads "the argument '--b' cannot be used with '--a'".
    std::optional<Output> check_conflicts() const {
        // Given arguments in the order they first appeared.
        std::vector<std::size_t> given;
        for (std::size_t i = 0; i < decl_.size(); ++i)
            if (counts_[i] > 0) given.push_back(i);
        std::sort(given.begin(), given.end(), [&](auto x, auto y) { return first_seen_[x] < first_seen_[y]; });

        auto conflicting = [&](std::size_t x, std::size_t y) {
            auto names = [&](std::size_t p, std::size_t q) {
                const auto& c = decl_[p].conflicts_;
                return std::find(c.begin(), c.end(), decl_[q].id_) != c.end();
            };
            // A conflict declared on either side counts, so it need only be written once.
            if (names(x, y) || names(y, x)) return true;
            for (const auto& g : cmd_.groups_) {
                // Members of a group that allows multiple never conflict through that group.
                if (g.multiple_) continue;
                const auto& m = g.members_;
                if (std::find(m.begin(), m.end(), decl_[x].id_) != m.end() &&
                    std::find(m.begin(), m.end(), decl_[y].id_) != m.end())
                    return true;
            }
            return false;
        };
        for (std::size_t p = 0; p < given.size(); ++p)
            for (std::size_t q = p + 1; q < given.size(); ++q)
                if (conflicting(given[p], given[q]))
                    return error_output(
                        fmt::format("the argument '{}' cannot be used with '{}'", form(given[p]), form(given[q])));
        return std::nullopt;
    }

    std::optional<Output> check_missing() const {
        std::vector<std::size_t> missing_args;
        for (std::size_t i = 0; i < decl_.size(); ++i) {
            // An argument may be listed twice, e.g. when it is both required and required by
            // another; the text check below prints it once.
            if (decl_[i].required_ && counts_[i] == 0) missing_args.push_back(i);
            if (counts_[i] == 0) continue;
            for (const auto& id : decl_[i].requires_)
                if (auto j = index_of(id); j && counts_[*j] == 0) missing_args.push_back(*j);
        }
        std::vector<std::pair<std::size_t, std::string>> missing;
        for (auto i : missing_args) missing.emplace_back(i, form(i));
        for (const auto& g : cmd_.groups_) {
            if (!g.required_) continue;
            if (std::any_of(g.members_.begin(), g.members_.end(), [&](const auto& id) { return present(id); }))
                continue;
            // A member already listed as missing satisfies the group too once given.
            const bool covered = std::any_of(g.members_.begin(), g.members_.end(), [&](const auto& id) {
                auto j = index_of(id);
                return j && std::find(missing_args.begin(), missing_args.end(), *j) != missing_args.end();
            });
            if (!covered) missing.emplace_back(group_position(g), group_form(g));
        }
        if (missing.empty()) return std::nullopt;
        // Stable sort by declaration position; a group stands at its first member's position, as
        // in the usage line.
        std::stable_sort(missing.begin(), missing.end(), [](auto& x, auto& y) { return x.first < y.first; });
        std::string msg = "the following required arguments were not provided:";
        std::vector<std::string> seen;
        for (auto& [pos, text] : missing) {
            if (std::find(seen.begin(), seen.end(), text) != seen.end()) continue;
            seen.push_back(text);
            msg += "\n  " + text;
        }
        return error_output(msg);
    }

    // References into the caller's Command and arguments; see the class comment on lifetime.
    const Command& cmd_;
    std::span<const std::string> args_;
    const Console& console_;
    const std::vector<Arg>& decl_;
    std::string prog_;
    std::string usage_;
    std::vector<std::size_t> counts_;
    std::vector<std::size_t> first_seen_;
    std::size_t order_ = 0;
    std::vector<std::vector<std::any>> values_;
};

}  // namespace detail

// Example: "C:\tools\peek.exe" gives "peek.exe"; a path ending in a separator gives an empty file
// name and so the fallback.
std::string program_name(std::span<const std::string> args, std::string_view fallback) {
    if (args.empty()) return std::string(fallback);
    std::string_view path = args.front();
    // Both separators count: the programs run on Windows, where either may appear.
    const auto cut = path.find_last_of("/\\");
    std::string_view file = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (file.empty() || !sys::valid_utf8(file)) return std::string(fallback);
    return std::string(file);
}

Result parse(const Command& command, std::span<const std::string> args, const Console& console) {
    // The declaration is checked on every call; a failure prints the reason on stderr and aborts
    // the process rather than returning an Output.
    if (auto ok = command.validate(); !ok) {
        sys::err(fmt::format("argparse: {}: {}\n", command.name(), ok.error()));
        std::abort();
    }
    return detail::Parser(command, args, console).run();
}

// Reads the environment and terminal state anew on each call.
Result parse(const Command& command, std::span<const std::string> args) {
    return parse(command, args, Console::from_system());
}

// ---- matches ----------------------------------------------------------------

bool Matches::contains(std::string_view id) const { return occurrences(id) > 0; }

// Checks the id but not the type, so it works for flags and options alike; an undeclared id aborts
// the program.
std::size_t Matches::occurrences(std::string_view id) const {
    for (const auto& e : entries_)
        if (e.id == id) return e.count;
    sys::err(fmt::format("argparse: no argument '{}' is declared\n", id));
    std::abort();
}

// Reading a value option as a flag aborts, since its type is not void.
bool Matches::flag(std::string_view id) const { return entry(id, typeid(void)).count > 0; }

// Aborts on both an undeclared id and a type mismatch, so every template reader can rely on the
// stored values' type.
const Matches::Entry& Matches::entry(std::string_view id, const std::type_info& type) const {
    for (const auto& e : entries_) {
        if (e.id != id) continue;
        if (e.type != std::type_index(type)) {
            // A declaration and its reader disagree: a programming error, not a user one.
            sys::err(fmt::format("argparse: argument '{}' is read with a type it was not declared with\n", id));
            std::abort();
        }
        return e;
    }
    sys::err(fmt::format("argparse: no argument '{}' is declared\n", id));
    std::abort();
}

// The same layout as the parser's `error_output` without a tip, using the colour decision captured
// at parse time.
Output Matches::usage_error(std::string_view message) const {
    Style st{colour_};
    std::string t = fmt::format("{} {}\n\n{} {}\n\n{}\n", st.error(), message, st.heading("Usage:"), usage_, hint);
    return Output{Output::Kind::Error, std::move(t), sys::Stream::Err, 2};
}

}  // namespace argparse
