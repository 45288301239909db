// Any 33 bytes as a room's record: the map line never fails and is exactly the pieces that
// the record's fields choose, put together here from the map's tables on their own.
#include "reports/map_report.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string container_label(char code) {
    static const char* const LABELS[] = {"EMPTY - ",   "CABINET -", "CLOSET -",
                                         "CUPBOARD -", "DESK -",    "DRESSER -",
                                         "SHELVES -",  "TABLE -",   "TRUNK -"};
    return code >= '0' && code <= '8' ? LABELS[code - '0'] : "";
}

std::string expected_line(int room, const char* record) {
    std::string line = "ROOM " + std::to_string(room) + " ";
    line += container_label(record[0]);
    line += record[1] == '0' ? std::string(" UNLOCKED, ")
                             : " " + std::string(1, record[1]) + " LOCKED, ";
    line += record[2] == '0' ? " SAFE, " : record[2] == '1' ? " TRAPPED, " : "";
    const std::string enclosed(record + 3, 2);
    line += enclosed == "00" ? " NOTHING ENCLOSED " : enclosed + " ENCLOSED ";
    for (int slot = 0; slot < 4; ++slot) {
        line += std::string(record + 5 + 2 * slot, 2) + " ";
    }
    return line + "\r\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    newgame::RoomRecord record{};
    std::memcpy(record.bytes.data(), data, std::min(size, record.bytes.size()));
    // A byte after the record picks the room, 1 to 144.
    const int room = size > record.bytes.size() ? data[record.bytes.size()] % 144 + 1 : 1;
    const std::string line(newgame::map_line(room, record).view());
    if (line != expected_line(room, record.bytes.data())) {
        std::abort();
    }
    return 0;
}
