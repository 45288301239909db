// Preloaded into newgame by the fault tests: lowers the open-file limit once the dynamic
// loader is done with its own descriptors, so that the program itself runs short of them.
// NEWGAME_TEST_SPARE_HANDLES tells how many descriptors are left above those already open.
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void lower_file_limit() {
    const char* spare_text = std::getenv("NEWGAME_TEST_SPARE_HANDLES");
    if (spare_text == nullptr) {
        return;
    }
    const long spare = std::strtol(spare_text, nullptr, 10);
    // The lowest free descriptor is where the program's own first open would land.
    const int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowest_free < 0) {
        return;
    }
    close(lowest_free);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(lowest_free + spare);
    setrlimit(RLIMIT_NOFILE, &limit);
    // Programs that newgame starts inherit the limit but not the preload.
    unsetenv("LD_PRELOAD");
    unsetenv("NEWGAME_TEST_SPARE_HANDLES");
}

} // namespace
