#include "world/place_items.hpp"

#include "platform/failure.hpp"

#include <source_location>

namespace newgame {

namespace {

// Draws rooms until one takes the copy, then writes that room's record.
void place_item_copy(RandomSource& source, const ItemCode& code,
                     const std::source_location& where = std::source_location::current()) {
    // At most 30 rooms can have a full floor, so most draws find a free slot.
    for (int draw = 0; draw < DRAW_LIMIT; ++draw) {
        reseed_from_clock(source);
        const int number = roll(source, ROOM_COUNT);
        RoomRecord room = read_room(number);
        if (!field_equals(room, CONTAINER, NO_CONTAINER) &&
            field_equals(room, ENCLOSED, EMPTY_SLOT)) {
            reseed_from_clock(source);
            if (roll(source, ENCLOSURE_ROLL_RANGE) <= ENCLOSURE_CHANCE) {
                assign_field(room, ENCLOSED, item_code_text(code));
                write_room(number, room);
                return;
            }
        }
        for (const RecordField& slot : FLOOR_ITEMS) {
            if (field_equals(room, slot, EMPTY_SLOT)) {
                assign_field(room, slot, item_code_text(code));
                write_room(number, room);
                return;
            }
        }
    }
    fail_run(FailureCode::path_file_access_error, where);
}

} // namespace

void place_items(RandomSource& source, int first_item, int last_item, int copies) {
    for (int item = first_item; item <= last_item; ++item) {
        const ItemCode code = item_code(item);
        for (int copy = 1; copy <= copies; ++copy) {
            place_item_copy(source, code);
        }
    }
}

} // namespace newgame
