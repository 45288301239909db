#include "platform/startup.hpp"

namespace newgame {

namespace {
ConsoleFlags found_console_flags;
}

void start_up() {
    prepare_platform();
    found_console_flags = read_console_flags();
}

const ConsoleFlags& console_flags() {
    return found_console_flags;
}

} // namespace newgame
