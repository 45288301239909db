// What the Windows start-up took over, for the procedures that hand it back for a while.
#pragma once

#include "platform/windows/file_look_windows.hpp"

#include <array>

namespace newgame {

// The error mode that newgame was started with, before it set its own.
unsigned operator_error_mode();
// The error mode that newgame runs with: no dialog for a failing device.
unsigned run_error_mode();

// The name of the runs' turn in a game directory, in the given namespace (Global or Local):
// the same for every path to the directory.
using TurnName = std::array<wchar_t, 80>;
void name_turn(const wchar_t* space, const HandleIdentity& directory, TurnName& name);

} // namespace newgame
