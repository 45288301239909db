// The channels as the world and the reports use them: a file is reached only on a channel
// open for its use, and a channel in use is never opened again, whatever it is used for.
#include "platform/channels.hpp"
#include "platform/failure.hpp"
#include "world/location_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// A text file is held in a buffer of fixed size. Text that does not fit is refused whole, and the
// failure stop writes out the file as it stood before.
TEST(ChannelDeathTest, TextBeyondTheFilesCapacityIsOutOfStringSpace) {
    const std::string line(72, 'M');
    EXPECT_EXIT(
        {
            open_text_output(MAP_CHANNEL, "FULL.TXT");
            for (std::size_t put = 1; put < TEXT_FILE_CAPACITY / line.size(); ++put) {
                put_text(MAP_CHANNEL, line);
            }
            put_text(MAP_CHANNEL, line.substr(1)); // one byte short of full
            put_text(MAP_CHANNEL, "12");
        },
        ::testing::ExitedWithCode(static_cast<int>(FailureCode::out_of_string_space)), "");
    std::string held;
    {
        std::ifstream written("FULL.TXT", std::ios::binary);
        held.assign(std::istreambuf_iterator<char>(written), {});
    } // closed before the removal, which Windows refuses for an open file
    EXPECT_EQ(held.size(), TEXT_FILE_CAPACITY - 1);
    EXPECT_EQ(held.substr(0, line.size()), line);
    std::filesystem::remove("FULL.TXT");
}

} // namespace
} // namespace newgame
