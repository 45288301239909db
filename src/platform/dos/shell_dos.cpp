#include "platform/dos/dos_call_dos.hpp"
#include "platform/dos/startup_dos.hpp"
#include "platform/shell.hpp"

#include <algorithm>
#include <cstring>

namespace newgame {

namespace {

// The environment block's segment in the program's prefix. The block lies in a memory block
// of its own, whose size in paragraphs DOS keeps in the block's arena header (the paragraph
// before it, the size at offset 3).
constexpr std::uint16_t PREFIX_ENVIRONMENT = 0x2C;
constexpr std::uint16_t ARENA_SIZE = 3;
constexpr std::uint32_t PARAGRAPH_BYTES = 16;
constexpr std::uint32_t SEGMENT_BYTES = 0x10000;
constexpr std::uint16_t OUT_OF_MEMORY = 8;
constexpr std::string_view COMSPEC_NAME = "COMSPEC=";

// The value found, as long as a path can be and one more character, so that a longer value
// is refused rather than cut to a name that exists.
char comspec_value[PATH_TEXT_LIMIT + 1];

std::uint32_t environment_bytes(std::uint16_t segment) {
    const std::uint32_t bytes =
        static_cast<std::uint32_t>(far_word(static_cast<std::uint16_t>(segment - 1), ARENA_SIZE)) *
        PARAGRAPH_BYTES;
    return bytes < SEGMENT_BYTES ? bytes : SEGMENT_BYTES - 1;
}

// Whether the entry at `at` begins with "COMSPEC=", within the block's `size` bytes.
bool is_comspec_entry(std::uint16_t segment, std::uint32_t at, std::uint32_t size) {
    for (std::size_t i = 0; i < COMSPEC_NAME.size(); ++i) {
        if (at + i >= size || far_byte(segment, static_cast<std::uint16_t>(at + i)) !=
                                  static_cast<std::uint8_t>(COMSPEC_NAME[i])) {
            return false;
        }
    }
    return true;
}

// The extensions of the only files EXEC can start: any other file it loads as a .COM image
// and runs as machine code, a batch file or a text among them.
bool names_program(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length < 4 || path[length - 4] != '.') {
        return false;
    }
    char extension[4] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const char c = path[length - 3 + i];
        extension[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return std::memcmp(extension, "COM", 3) == 0 || std::memcmp(extension, "EXE", 3) == 0;
}

// The command line as DOS hands it on: a length byte, the text, CR.
struct CommandTail {
    std::uint8_t length;
    char text[COMMAND_LINE_LIMIT + 1];
};

// An unopened file control block: the default drive, a blank name.
struct ControlBlock {
    std::uint8_t drive;
    char name[11];
    std::uint8_t rest[25];
};

// EXEC's parameter block: the environment (0: a copy of the program's), then far pointers,
// offset first, to the command tail and the two control blocks.
struct ExecParameters {
    std::uint16_t environment;
    std::uint16_t tail_offset;
    std::uint16_t tail_segment;
    std::uint16_t first_block_offset;
    std::uint16_t first_block_segment;
    std::uint16_t second_block_offset;
    std::uint16_t second_block_segment;
};

CommandTail tail;
ControlBlock first_block;
ControlBlock second_block;
ExecParameters parameters;
// DOS 2 returns from EXEC with every register lost but CS and IP: the stack pointer waits
// here, in the program's segment, which CS still names.
std::uint32_t stack_at_exec;

// The text fits: run_shell_command refuses a longer one before the interpreter is started.
// The copy stays within the tail all the same.
void fill_tail(std::string_view command_text) {
    std::size_t length = 0;
    if (!command_text.empty()) { // an empty text gives an empty command line
        const std::size_t kept = std::min(command_text.size(), COMMAND_TEXT_LIMIT);
        std::memcpy(tail.text, COMMAND_SWITCH.data(), COMMAND_SWITCH.size());
        std::memcpy(tail.text + COMMAND_SWITCH.size(), command_text.data(), kept);
        length = COMMAND_SWITCH.size() + kept;
    }
    tail.length = static_cast<std::uint8_t>(length);
    tail.text[length] = '\r';
}

void blank(ControlBlock& block) {
    block = ControlBlock{};
    std::memset(block.name, ' ', sizeof block.name);
}

// EXEC (int 21h AX=4B00h): loads and runs the program, back when it has ended. CF and AX
// tell whether it could be started, and if not, why. Every register but CS:IP may come back
// lost (DOS 2 keeps none, and the interpreter is any program): the general registers, all
// 32 bits, are declared so, EBP, DS and ES are saved around the call and SS:ESP put back;
// FS and GS the compiler's code never relies on.
bool exec(const char* program, std::uint16_t& error) {
    std::uint32_t code = 0;
    std::uint32_t refused = near_offset(&parameters);
    std::uint32_t name = near_offset(program); // DX in, lost like every register but CS:IP
    asm volatile("pushl %%ebp\n\t"
                 "push %%ds\n\t"
                 "push %%es\n\t"
                 "movl %%esp, %%cs:%[saved]\n\t"
                 "movw $0x4B00, %%ax\n\t"
                 "int $0x21\n\t"
                 "movw %%cs, %%bx\n\t"
                 "movw %%bx, %%ss\n\t"
                 "movl %%cs:%[saved], %%esp\n\t"
                 "pop %%es\n\t"
                 "pop %%ds\n\t"
                 "popl %%ebp\n\t"
                 "sbbl %%ebx, %%ebx\n\t"
                 "cld"
                 : "=a"(code), "+b"(refused), "+d"(name), [saved] "+m"(stack_at_exec)
                 :
                 : "ecx", "esi", "edi", "cc", "memory");
    error = static_cast<std::uint16_t>(code);
    return refused == 0;
}

} // namespace

// Searched in DOS's own block, every entry of it, in place: the interpreter gets the same
// block through EXEC's environment segment 0, so the run looks at what the interpreter sees.
const char* process_comspec() {
    const std::uint16_t segment = prefix_word(PREFIX_ENVIRONMENT);
    if (segment == 0) {
        return nullptr;
    }
    const std::uint32_t size = environment_bytes(segment);
    std::uint32_t at = 0;
    while (at < size && far_byte(segment, static_cast<std::uint16_t>(at)) != 0) {
        if (is_comspec_entry(segment, at, size)) {
            std::size_t length = 0;
            for (std::uint32_t from = at + COMSPEC_NAME.size();
                 from < size && length < PATH_TEXT_LIMIT; ++from, ++length) {
                const std::uint8_t c = far_byte(segment, static_cast<std::uint16_t>(from));
                if (c == 0) {
                    break;
                }
                comspec_value[length] = static_cast<char>(c);
            }
            comspec_value[length] = '\0';
            return comspec_value;
        }
        while (at < size && far_byte(segment, static_cast<std::uint16_t>(at)) != 0) {
            ++at;
        }
        ++at;
    }
    return nullptr;
}

// The interpreter in the root of the current drive, as DOS itself falls back to it.
bool default_interpreter_path(int candidate, std::span<char> into) {
    constexpr std::string_view SHIPPED = "\\COMMAND.COM";
    if (candidate != 0 || into.size() <= SHIPPED.size()) {
        return false;
    }
    std::memcpy(into.data(), SHIPPED.data(), SHIPPED.size());
    into[SHIPPED.size()] = '\0';
    return true;
}

InterpreterStart start_interpreter_and_wait(const ChosenInterpreter& interpreter,
                                            std::string_view command_text) {
    if (!names_program(interpreter.path)) {
        return InterpreterStart::cannot_start;
    }
    fill_tail(command_text);
    blank(first_block);
    blank(second_block);
    const std::uint16_t segment = program_segment();
    parameters =
        ExecParameters{0,       near_offset(&tail),         segment, near_offset(&first_block),
                       segment, near_offset(&second_block), segment};
    // The program's block was cut to its segment at start-up; what start-up claimed past it
    // is the room the interpreter is loaded into.
    lend_system_to_interpreter();
    std::uint16_t error = 0;
    const bool started = exec(interpreter.path, error);
    if (!take_system_back()) {
        return InterpreterStart::out_of_memory;
    }
    if (started) {
        return InterpreterStart::started;
    }
    return error == OUT_OF_MEMORY ? InterpreterStart::out_of_memory
                                  : InterpreterStart::cannot_start;
}

} // namespace newgame
