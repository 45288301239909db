/*
 * Plays a whole good run in memory and records it as a list of file steps, which can then be
 * replayed onto any set of old files. A clock text is parsed and turned into a seed word for the
 * generator, whose rolls furnish the rooms and then place the items. Both passes go through one
 * world object that appends a step for each record it writes, so the steps stand in the order of
 * the calls. The number and order of the rolls matter: one draw more or less changes the state
 * that later rolls start from.
 */
#include "game_model.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace newgame::testing {

namespace {

// The first reseed keeps only the low byte of this value, which is 0.
constexpr std::uint32_t INITIAL_STATE = 327'680;
constexpr std::uint64_t MULTIPLIER = 16'598'013;
constexpr std::uint64_t INCREMENT = 12'820'163;
constexpr std::uint64_t MODULUS = 16'777'216;

// Offsets in a room's record.
constexpr std::size_t CONTAINER = 0;
constexpr std::size_t LOCK = 1;
constexpr std::size_t TRAP = 2;
constexpr std::size_t ENCLOSED = 3;
constexpr std::size_t FLOOR = 5; // four slots of two

// A code overwrites two characters of a record, so it must be exactly two long: 7 gives "07",
// while 100 would give three and lengthen the record.
std::string two_digits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// The generator of a run whose clock always gives one reading.
class Generator {
  public:
    explicit Generator(std::uint16_t seed_word) : seed_word_(seed_word) {}
    void reseed() { state_ = model_reseed(state_, seed_word_); }
    int roll(int n) {
        state_ = model_draw(state_);
        return model_roll(state_, n);
    }

  private:
    std::uint16_t seed_word_;
    std::uint32_t state_ = INITIAL_STATE;
};

// The model's LOCATION.DAT, with each record write noted as a step.
class World {
  public:
    explicit World(std::vector<ModelStep>& steps) : steps_(steps) {}
    // Rooms count from 1, so room 2 starts at byte 33. Bytes past the end of the world come back
    // as NUL.
    std::string read(int room) const {
        const std::size_t at = static_cast<std::size_t>(room - 1) * RECORD;
        std::string record(RECORD, '\0');
        for (std::size_t i = 0; i < RECORD && at + i < bytes_.size(); ++i) {
            record[i] = bytes_[at + i];
        }
        return record;
    }
    void write(int room, const std::string& record) {
        const std::size_t at = static_cast<std::size_t>(room - 1) * RECORD;
        if (bytes_.size() < at + RECORD) {
            bytes_.resize(at + RECORD, '\0');
        }
        // The record must be RECORD bytes long; another length would shift every room stored after
        // it.
        bytes_.replace(at, RECORD, record);
        steps_.push_back({"LOCATION.DAT", StepKind::writes, at, record});
    }
    const std::string& bytes() const { return bytes_; }

  private:
    std::vector<ModelStep>& steps_;
    std::string bytes_;
};

void open_world(std::vector<ModelStep>& steps) {
    steps.push_back({"LOCATION.DAT", StepKind::creates});
}

void furnish(World& world, Generator& generator) {
    static constexpr std::array<char, 15> LOCKS = {'O', 'Y', 'R', 'G', 'B', '0', '0', '0',
                                                   '0', '0', '0', '0', '0', '0', '0'};
    for (int room = 1; room <= static_cast<int>(ROOMS); ++room) {
        generator.reseed();
        // Rolls 9 to 16 all become 0, so half of the sixteen outcomes leave the room without a
        // container.
        int container = generator.roll(16);
        if (container > 8) {
            container = 0;
        }
        std::string record(RECORD, '0');
        record[CONTAINER] = static_cast<char>('0' + container);
        // A room without a container uses one roll, the others three. Rolling for lock and trap
        // regardless would change the low byte that the next room's reseed keeps.
        if (container != 0) {
            // Rolls 1 to 5 pick a lock letter and 6 to 15 pick '0', unlocked.
            record[LOCK] = LOCKS[static_cast<std::size_t>(generator.roll(15) - 1)];
            record[TRAP] = generator.roll(10) < 3 ? '1' : '0';
        }
        world.write(room, record);
    }
}

// Tries random rooms until one takes the copy, and writes exactly one record for it. An empty
// container gets it on a roll of 1 to 70; otherwise it goes to the first free floor slot of the
// same room, and a room with a full floor leads to a new draw.
void place_copy(World& world, Generator& generator, const std::string& code) {
    for (;;) {
        generator.reseed();
        const int room = generator.roll(144);
        std::string record = world.read(room);
        if (record.substr(CONTAINER, 1) != "0" && record.substr(ENCLOSED, 2) == "00") {
            // This reseed and roll happen only when the container could take the item; the floor
            // search uses no rolls.
            generator.reseed();
            if (generator.roll(100) < 71) {
                record.replace(ENCLOSED, 2, code);
                world.write(room, record);
                return;
            }
        }
        for (std::size_t slot = 0; slot < 4; ++slot) {
            if (record.substr(FLOOR + 2 * slot, 2) == "00") {
                record.replace(FLOOR + 2 * slot, 2, code);
                world.write(room, record);
                return;
            }
        }
    }
}

void place_items(World& world, Generator& generator, int first, int last, int copies) {
    for (int item = first; item <= last; ++item) {
        const std::string code = two_digits(item);
        for (int copy = 0; copy < copies; ++copy) {
            place_copy(world, generator, code);
        }
    }
}

// With 144 rooms, 100 copies in the second pass and 24 in the third, the openings fall at steps 4,
// 149, 250 and 275, and the run has 421 steps.
ModelRun work_out(const std::string& frozen_time) {
    const ClockReading reading = parse_clock_reading(frozen_time);
    ModelRun run;
    std::vector<ModelStep>& steps = run.steps;
    steps.push_back({"BULLETIN.WAL", StepKind::empties});
    steps.push_back({"BULLETIN.WAL", StepKind::writes, 0, model_bulletin_line(reading)});
    steps.push_back({"PLAYER.IDX", StepKind::empties});
    steps.push_back({"PLAYER.IDX", StepKind::writes, 0, model_player_index_line()});

    Generator generator(model_seed_word(model_clock_value(reading)));
    World world(steps);
    run.furnishing_opening = steps.size();
    open_world(steps);
    furnish(world, generator);
    // Copied here because the placement passes change the same world.
    run.furnished_world = world.bytes();
    run.second_pass_opening = steps.size();
    open_world(steps);
    place_items(world, generator, 1, 50, 2);
    run.third_pass_opening = steps.size();
    open_world(steps);
    place_items(world, generator, 51, 56, 4);

    run.map_opening = steps.size();
    steps.push_back({"ASCI-MAP", StepKind::empties});
    open_world(steps);
    std::size_t written = 0;
    for (int room = 1; room <= static_cast<int>(ROOMS); ++room) {
        std::string line = model_map_line(room, world.read(room));
        const std::size_t length = line.size();
        steps.push_back({"ASCI-MAP", StepKind::writes, written, std::move(line)});
        written += length;
    }
    return run;
}

} // namespace

ClockReading parse_clock_reading(const std::string& text) {
    ClockReading r;
    int used = 0;
    const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &r.year, &r.month,
                                   &r.day, &r.hours, &r.minutes, &r.seconds, &used);
    // The count of 19 characters rejects fields that sscanf would accept with fewer digits, such
    // as a month written "3".
    bool well_formed = fields == 6 && used == 19;
    // A fraction of a second: its first two digits are the hundredths, the rest is cut off.
    const std::string fraction = well_formed ? text.substr(19) : "";
    if (!fraction.empty()) {
        well_formed = fraction.size() >= 3 && fraction.size() <= 10 && fraction[0] == '.' &&
                      fraction.find_first_not_of("0123456789", 1) == std::string::npos;
        if (well_formed) {
            r.hundredths = (fraction[1] - '0') * 10 + (fraction[2] - '0');
        }
    }
    if (!well_formed || r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31 || r.hours < 0 ||
        r.hours > 23 || r.minutes < 0 || r.minutes > 59 || r.seconds < 0 || r.seconds > 59) {
        throw std::invalid_argument("not a clock reading: " + text);
    }
    return r;
}

float model_clock_value(const ClockReading& reading) {
    // Counting in whole hundredths leaves the rounding to the division and the final narrowing to
    // single precision.
    const long total = ((reading.hours * 60L + reading.minutes) * 60L + reading.seconds) * 100L +
                       reading.hundredths;
    return static_cast<float>(static_cast<double>(total) / 100.0);
}

// Folds the upper two 16-bit words of the double together; the low 32 bits play no part. Noon is
// 43200.0, pattern 0x40E5180000000000, so the word is 0x40E5 ^ 0x1800 = 0x58E5.
std::uint16_t model_seed_word(float clock_value) {
    const double widened = clock_value;
    std::uint64_t pattern = 0;
    std::memcpy(&pattern, &widened, sizeof pattern);
    return static_cast<std::uint16_t>(((pattern >> 48) ^ (pattern >> 32)) & 0xFFFF);
}

// The seed word replaces the upper 16 of the state's 24 bits. Under a frozen clock the kept low
// byte is all that differs between reseeds; without it every room would be furnished alike. The
// first reseed at noon gives 0x58E500.
std::uint32_t model_reseed(std::uint32_t state, std::uint16_t seed_word) {
    return (static_cast<std::uint32_t>(seed_word) << 8) | (state & 0xFF);
}

std::uint32_t model_draw(std::uint32_t state) {
    // The 64-bit constants widen the product, which stays below 2^48 for a 24-bit state.
    return static_cast<std::uint32_t>((state * MULTIPLIER + INCREMENT) % MODULUS);
}

int model_roll(std::uint32_t drawn_state, int n) {
    // The fraction and its product are exact in double precision.
    const double fraction = static_cast<double>(drawn_state) / static_cast<double>(MODULUS);
    // The fraction is below 1, so the result never exceeds n. The first draw at noon gives
    // 9236419, about 0.5505 of the modulus; times 16 that is 8.8, so the roll is 9 and room 1 has
    // no container.
    return static_cast<int>(std::floor(fraction * n)) + 1;
}

// Each piece carries its own spaces, hence the double ones: 33 zeros for room 1 give "ROOM 1 EMPTY
// -  UNLOCKED,  SAFE,  NOTHING ENCLOSED 00 00 00 00 ". An unknown container or trap code adds
// nothing.
std::string model_map_line(int room, const std::string& record) {
    static const std::map<char, const char*> LABELS = {
        {'0', "EMPTY - "},   {'1', "CABINET -"}, {'2', "CLOSET -"},
        {'3', "CUPBOARD -"}, {'4', "DESK -"},    {'5', "DRESSER -"},
        {'6', "SHELVES -"},  {'7', "TABLE -"},   {'8', "TRUNK -"}};
    std::string line = "ROOM " + std::to_string(room) + " ";
    if (const auto label = LABELS.find(record[CONTAINER]); label != LABELS.end()) {
        line += label->second;
    }
    line += record[LOCK] == '0' ? std::string(" UNLOCKED, ")
                                : std::string(" ") + record[LOCK] + " LOCKED, ";
    if (record[TRAP] == '0') {
        line += " SAFE, ";
    } else if (record[TRAP] == '1') {
        line += " TRAPPED, ";
    }
    const std::string enclosed = record.substr(ENCLOSED, 2);
    line += enclosed == "00" ? std::string(" NOTHING ENCLOSED ") : enclosed + " ENCLOSED ";
    for (std::size_t slot = 0; slot < 4; ++slot) {
        line += record.substr(FLOOR + 2 * slot, 2) + " ";
    }
    return line + "\r\n";
}

std::string model_bulletin_line(const ClockReading& reading) {
    char year[8];
    std::snprintf(year, sizeof year, "%04d", reading.year);
    return "New Game Started On " + two_digits(reading.month) + "-" + two_digits(reading.day) +
           "-" + year + "\r\n";
}

std::string model_player_index_line() {
    return "THE SATELLITES ARE OUT TONIGHT\r\n";
}

const ModelRun& model_run(const std::string& frozen_time) {
    static std::map<std::string, ModelRun> runs;
    auto found = runs.find(frozen_time);
    if (found == runs.end()) {
        // Adding to a std::map leaves its other elements in place, so references returned earlier
        // stay valid.
        found = runs.emplace(frozen_time, work_out(frozen_time)).first;
    }
    return found->second;
}

// Works on its own copy of the files. A count below the number of steps gives the state partway
// through the run; a larger one applies them all.
ModelFiles files_after_steps(ModelFiles files, const std::vector<ModelStep>& steps,
                             std::size_t count) {
    for (std::size_t i = 0; i < count && i < steps.size(); ++i) {
        const ModelStep& step = steps[i];
        switch (step.kind) {
        case StepKind::empties:
            files[step.file].clear();
            break;
        case StepKind::creates:
            files.try_emplace(step.file);
            break;
        case StepKind::writes: {
            std::string& bytes = files[step.file];
            // A file only grows here, so an old LOCATION.DAT longer than the world keeps its tail.
            if (bytes.size() < step.offset + step.bytes.size()) {
                bytes.resize(step.offset + step.bytes.size(), '\0');
            }
            bytes.replace(step.offset, step.bytes.size(), step.bytes);
            break;
        }
        }
    }
    return files;
}

// The steps do not depend on the old files, since furnishing writes all 144 records before any is
// read.
ModelFiles model_files(const std::string& frozen_time, const ModelFiles& old) {
    const ModelRun& run = model_run(frozen_time);
    return files_after_steps(old, run.steps, run.steps.size());
}

} // namespace newgame::testing
