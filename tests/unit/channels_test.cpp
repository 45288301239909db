// The channels as the world and the reports use them: a file is reached only on a channel
// open for its use, and a channel in use is never opened again, whatever it is used for.
#include "platform/channels.hpp"
#include "platform/failure.hpp"
#include "reports/text_output.hpp"
#include "world/location_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace newgame {
namespace {

struct ChannelMisuse {
    const char* what;
    void (*misuse)();
    FailureCode failure;
};

// Failures end the program with their code, so they are checked as exits.
TEST(ChannelDeathTest, UseOfAChannelNotOpenForItStopsTheRun) {
    const ChannelMisuse cases[] = {
        {"record read, nothing open", [] { static_cast<void>(read_room(1)); },
         FailureCode::path_file_access_error},
        {"record write, nothing open", [] { write_room(1, RoomRecord{}); },
         FailureCode::path_file_access_error},
        {"text put, nothing open", [] { put_text(MAP_CHANNEL, "x"); },
         FailureCode::path_file_access_error},
        {"text put on the open location file",
         [] {
             open_location_file();
             put_text(GAME_FILES_CHANNEL, "x");
         },
         FailureCode::path_file_access_error},
        {"text file opened on the open location file's channel",
         [] {
             open_location_file();
             open_text_output(GAME_FILES_CHANNEL, "NEVER.TXT");
         },
         FailureCode::file_already_open},
    };
    for (const ChannelMisuse& c : cases) {
        EXPECT_EXIT(c.misuse(), ::testing::ExitedWithCode(static_cast<int>(c.failure)), "")
            << c.what;
    }
    // The refused opening came before the file was created.
    EXPECT_FALSE(std::filesystem::exists("NEVER.TXT"));
}

} // namespace
} // namespace newgame
