// The generation passes and the map report, each as the run does it: between opening and
// closing the location file, on real files in the scratch directory.
#include "newgame/run_new_game.hpp"
#include "reports/bulletin_wall.hpp"
#include "reports/map_report.hpp"
#include "world/furnish_rooms.hpp"
#include "world/location_file.hpp"
#include "world/place_items.hpp"
#include "world/random_source.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace newgame {
namespace {

void furnish_world(RandomSource& source) {
    open_location_file();
    furnish_rooms(source);
    close_location_file();
}

void place_item_range(RandomSource& source, int first_item, int last_item, int copies) {
    open_location_file();
    place_items(source, first_item, last_item, copies);
    close_location_file();
}

void BM_furnish_rooms(benchmark::State& state) {
    std::filesystem::remove(LOCATION_FILE_NAME);
    RandomSource source;
    for (auto _ : state) {
        furnish_world(source);
    }
    state.SetItemsProcessed(state.iterations() * ROOM_COUNT);
}
BENCHMARK(BM_furnish_rooms);

// Each iteration places into a freshly furnished world, as the run does; the furnishing
// (and for the second range the first range) is left out of the time.
void BM_place_items(benchmark::State& state) {
    const bool quadruples = state.range(0) != 0;
    RandomSource source;
    for (auto _ : state) {
        state.PauseTiming();
        furnish_world(source);
        if (quadruples) {
            place_item_range(source, FIRST_PAIRED_ITEM, LAST_PAIRED_ITEM, PAIRED_COPIES);
        }
        state.ResumeTiming();
        if (quadruples) {
            place_item_range(source, FIRST_QUADRUPLE_ITEM, LAST_QUADRUPLE_ITEM, QUADRUPLE_COPIES);
        } else {
            place_item_range(source, FIRST_PAIRED_ITEM, LAST_PAIRED_ITEM, PAIRED_COPIES);
        }
    }
    const int copies = quadruples
                           ? (LAST_QUADRUPLE_ITEM - FIRST_QUADRUPLE_ITEM + 1) * QUADRUPLE_COPIES
                           : (LAST_PAIRED_ITEM - FIRST_PAIRED_ITEM + 1) * PAIRED_COPIES;
    state.SetItemsProcessed(state.iterations() * copies);
}
BENCHMARK(BM_place_items)->ArgName("quadruples")->Arg(0)->Arg(1);

void BM_write_map_report(benchmark::State& state) {
    RandomSource source;
    furnish_world(source);
    place_item_range(source, FIRST_PAIRED_ITEM, LAST_PAIRED_ITEM, PAIRED_COPIES);
    place_item_range(source, FIRST_QUADRUPLE_ITEM, LAST_QUADRUPLE_ITEM, QUADRUPLE_COPIES);
    for (auto _ : state) {
        write_map_report();
    }
    state.SetItemsProcessed(state.iterations() * ROOM_COUNT);
}
BENCHMARK(BM_write_map_report);

void BM_write_bulletin_wall_and_player_index(benchmark::State& state) {
    for (auto _ : state) {
        write_bulletin_wall();
        write_player_index();
    }
}
BENCHMARK(BM_write_bulletin_wall_and_player_index);

} // namespace
} // namespace newgame
