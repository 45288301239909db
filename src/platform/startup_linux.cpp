#include "platform/startup.hpp"

namespace newgame {

// Linux needs nothing taken over: it has no version to check, no shared memory
// pool to claim and no break setting, and device failures already come back as errors.
void prepare_platform() {}

} // namespace newgame
