#include "newgame/run_new_game.hpp"

#include "platform/console.hpp"
#include "platform/distinct_files.hpp"
#include "platform/failure.hpp"
#include "platform/file_failure.hpp"
#include "platform/shell.hpp"
#include "reports/bulletin_wall.hpp"
#include "reports/map_report.hpp"
#include "world/furnish_rooms.hpp"
#include "world/location_file.hpp"
#include "world/place_items.hpp"
#include "world/random_source.hpp"

#include <array>

namespace newgame {

namespace {
// The files the run writes; they must be four different files.
constexpr std::array<const char*, 4> GAME_FILE_NAMES = {
    BULLETIN_WALL_FILE_NAME, PLAYER_INDEX_FILE_NAME, LOCATION_FILE_NAME, MAP_FILE_NAME};
// What each is opened as, in the same order.
constexpr std::array<ChannelUse, 4> GAME_FILE_USES = {
    ChannelUse::text_file, ChannelUse::text_file, ChannelUse::record_file, ChannelUse::text_file};
} // namespace

void run_new_game() {
    // The one generator of the run; its state carries on through all three passes.
    RandomSource source;

    // Before anything looks at the game directory: the interpreter lists it too.
    check_names_answer(GAME_FILE_NAMES);
    clear_screen();
    run_shell_command("DEL WISP*.DAT");
    check_distinct_files(GAME_FILE_NAMES, GAME_FILE_USES);
    write_bulletin_wall();
    write_player_index();

    open_location_file();
    furnish_rooms(source);
    close_location_file();

    open_location_file();
    place_items(source, FIRST_PAIRED_ITEM, LAST_PAIRED_ITEM, PAIRED_COPIES);
    close_location_file();

    open_location_file();
    place_items(source, FIRST_QUADRUPLE_ITEM, LAST_QUADRUPLE_ITEM, QUADRUPLE_COPIES);
    close_location_file();

    write_map_report();
    end_run();
}

} // namespace newgame
