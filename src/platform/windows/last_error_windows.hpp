// The error of the Windows call just made, read one way in every Windows file.
#pragma once

#include <windows.h>

namespace newgame {

// Read before any other call of the system, which may replace it.
inline DWORD last_error() {
    return GetLastError();
}

} // namespace newgame
