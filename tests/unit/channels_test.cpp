// The channels as the world and the reports use them: a file is reached only on a channel
// open for its use, and a channel in use is never opened again, whatever it is used for.
#include "death_test_support.hpp"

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
    int line; // of the step meant to fail, which names itself as where it stands
};

// Failures end the program with their code and report, so they are checked as exits, each in
// a folder of its own.
class ChannelDeathTest : public testing::InScratchFolder {};

TEST_F(ChannelDeathTest, UseOfAChannelNotOpenForItStopsTheRun) {
    const ChannelMisuse cases[] = {
        // clang-format off
        {"record read, nothing open", [] { static_cast<void>(read_room(1)); }, FailureCode::path_file_access_error, __LINE__},
        {"record write, nothing open", [] { write_room(1, RoomRecord{}); }, FailureCode::path_file_access_error, __LINE__},
        {"text put, nothing open", [] { put_text(MAP_CHANNEL, "x"); }, FailureCode::path_file_access_error, __LINE__},
        // clang-format on
        {"text put on the open location file",
         [] {
             open_location_file();
             put_text(GAME_FILES_CHANNEL, "x");
         },
         FailureCode::path_file_access_error, __LINE__ - 2},
        {"text file opened on the open location file's channel",
         [] {
             open_location_file();
             open_text_output(GAME_FILES_CHANNEL, "NEVER.TXT");
         },
         FailureCode::file_already_open, __LINE__ - 2},
    };
    for (const ChannelMisuse& c : cases) {
        EXPECT_EXIT(
            {
                testing::report_to_standard_error();
                c.misuse();
            },
            ::testing::ExitedWithCode(static_cast<int>(c.failure)),
            testing::report_pattern(c.failure, "channels_test.cpp", c.line))
            << c.what;
    }
    // The refused opening came before the file was created.
    EXPECT_FALSE(std::filesystem::exists("NEVER.TXT"));
}

// The step meant to fail below, on the line that its report names.
// clang-format off
constexpr int PUT_PAST_THE_CAPACITY_LINE = __LINE__ + 1;
void put_past_the_capacity() { put_text(MAP_CHANNEL, "12"); }
// clang-format on

// A text file is held in a buffer of fixed size. Text that does not fit is refused whole, and the
// failure stop writes out the file as it stood before.
TEST_F(ChannelDeathTest, TextBeyondTheFilesCapacityIsOutOfStringSpace) {
    const std::string line(72, 'M');
    EXPECT_EXIT(
        {
            testing::report_to_standard_error();
            open_text_output(MAP_CHANNEL, "FULL.TXT");
            for (std::size_t put = 1; put < TEXT_FILE_CAPACITY / line.size(); ++put) {
                put_text(MAP_CHANNEL, line);
            }
            put_text(MAP_CHANNEL, line.substr(1)); // one byte short of full
            put_past_the_capacity();
        },
        ::testing::ExitedWithCode(static_cast<int>(FailureCode::out_of_string_space)),
        testing::report_pattern(FailureCode::out_of_string_space, "channels_test.cpp",
                                PUT_PAST_THE_CAPACITY_LINE));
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
