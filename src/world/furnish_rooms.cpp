#include "world/furnish_rooms.hpp"

#include "world/location_file.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace newgame {

namespace {

// Container rolls 1 to 8 give that kind of container; 9 to 16 leave the room without one.
constexpr int CONTAINER_ROLL_RANGE = 16;
constexpr std::array<std::string_view, CONTAINER_KIND_COUNT + 1> CONTAINER_CODES = {
    NO_CONTAINER, "1", "2", "3", "4", "5", "6", "7", "8"};
// Lock rolls 1 to 5 lock the container with a letter; 6 to 15 leave it unlocked.
constexpr int LOCK_ROLL_RANGE = 15;
constexpr std::array<std::string_view, 5> LOCK_LETTERS = {"O", "Y", "R", "G", "B"};
// Trap rolls 1 and 2 of 10 trap the container: one container in five.
constexpr int TRAP_ROLL_RANGE = 10;
constexpr int TRAPPING_ROLLS = 2;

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
        int container = roll(source, CONTAINER_ROLL_RANGE);
        if (container > CONTAINER_KIND_COUNT) {
            container = 0;
        }
        assign_field(room, CONTAINER, CONTAINER_CODES[static_cast<std::size_t>(container)]);
        if (!field_equals(room, CONTAINER, NO_CONTAINER)) {
            const auto lock = static_cast<std::size_t>(roll(source, LOCK_ROLL_RANGE));
            assign_field(room, LOCK,
                         lock <= LOCK_LETTERS.size() ? LOCK_LETTERS[lock - 1] : UNLOCKED);
            assign_field(room, TRAP,
                         roll(source, TRAP_ROLL_RANGE) <= TRAPPING_ROLLS ? TRAPPED : SAFE);
        } else {
            assign_field(room, LOCK, UNLOCKED);
            assign_field(room, TRAP, SAFE);
        }
        empty_every_slot(room);
        write_room(number, room);
    }
}

} // namespace newgame
