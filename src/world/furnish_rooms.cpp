#include "world/furnish_rooms.hpp"

#include "world/location_file.hpp"

#include <array>
#include <string_view>

namespace newgame {

namespace {

constexpr std::array<std::string_view, 9> CONTAINER_CODES = {"0", "1", "2", "3", "4",
                                                             "5", "6", "7", "8"};
// Lock rolls 1 to 5 lock the container with a letter; 6 to 15 leave it unlocked.
constexpr std::array<std::string_view, 5> LOCK_LETTERS = {"O", "Y", "R", "G", "B"};

void empty_every_slot(RoomRecord& room) {
    assign_field(room, ENCLOSED, EMPTY_SLOT);
    for (const RecordField& slot : FLOOR_ITEMS) {
        assign_field(room, slot, EMPTY_SLOT);
    }
    for (const RecordField& slot : EXTRA_ITEMS) {
        assign_field(room, slot, EMPTY_SLOT);
    }
}

} // namespace

void furnish_rooms(RandomSource& source) {
    // Every field is assigned before each write, so nothing of one room reaches the next.
    RoomRecord room;
    for (int number = 1; number <= ROOM_COUNT; ++number) {
        reseed_from_clock(source);
        int container = roll(source, 16);
        if (container > 8) {
            container = 0;
        }
        assign_field(room, CONTAINER, CONTAINER_CODES[static_cast<std::size_t>(container)]);
        if (!field_equals(room, CONTAINER, "0")) {
            const int lock = roll(source, 15);
            assign_field(room, LOCK,
                         lock <= 5 ? LOCK_LETTERS[static_cast<std::size_t>(lock - 1)] : "0");
            assign_field(room, TRAP, roll(source, 10) < 3 ? "1" : "0");
        } else {
            assign_field(room, LOCK, "0");
            assign_field(room, TRAP, "0");
        }
        empty_every_slot(room);
        write_room(number, room);
    }
}

} // namespace newgame
