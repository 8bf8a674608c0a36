// Standard output of the writing programs (oidpoke, oidentry, oidnotify): what they
// print comes after the request was sent, so a reader that went away (a broken pipe)
// changes nothing; any other write failure is reported.
#pragma once

#include <string_view>

namespace dedu {

// Writes the text on standard output and gives `status`; on a write failure other
// than a broken pipe, writes the error line "failed to write output: {}" and gives 1.
int write_result(std::string_view program, std::string_view text, int status);

}  // namespace dedu
