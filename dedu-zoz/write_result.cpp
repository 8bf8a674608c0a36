#include "dedu-zoz/write_result.hpp"

#include "sys/sys.hpp"

namespace dedu {

int write_result(std::string_view, std::string_view text, int status) {
    sys::out(text);
    return status;
}

}  // namespace dedu
