#include "platform/dos/dos_call_dos.hpp"
#include "platform/dos/startup_dos.hpp"
#include "platform/shell.hpp"

#include <algorithm>
#include <cstring>

namespace newgame {

namespace {

// The environment block's segment in the program's prefix, and the block's greatest size.
constexpr std::uint16_t PREFIX_ENVIRONMENT = 0x2C;
constexpr std::uint16_t ENVIRONMENT_BLOCK_LIMIT = 0x8000;
// The copy the run looks at: room for what DOS's own SET leaves by default and more. An entry
// that finds no room is left out, and the entries after it are still taken.
constexpr std::size_t ENVIRONMENT_COPY_SIZE = 2048;
constexpr std::size_t ENVIRONMENT_ENTRY_LIMIT = 64;
constexpr std::uint16_t OUT_OF_MEMORY = 8;

char environment_copy[ENVIRONMENT_COPY_SIZE];
const char* environment_entries[ENVIRONMENT_ENTRY_LIMIT + 1];
bool environment_read = false;

void read_environment() {
    const std::uint16_t segment = prefix_word(PREFIX_ENVIRONMENT);
    std::size_t used = 0;
    std::size_t count = 0;
    std::uint16_t at = 0;
    while (segment != 0 && at < ENVIRONMENT_BLOCK_LIMIT && far_byte(segment, at) != 0) {
        std::uint16_t end = at;
        while (end < ENVIRONMENT_BLOCK_LIMIT && far_byte(segment, end) != 0) {
            ++end;
        }
        const std::size_t length = end - at;
        if (end < ENVIRONMENT_BLOCK_LIMIT && count < ENVIRONMENT_ENTRY_LIMIT &&
            used + length + 1 <= sizeof environment_copy) {
            for (std::size_t i = 0; i < length; ++i) {
                environment_copy[used + i] =
                    static_cast<char>(far_byte(segment, static_cast<std::uint16_t>(at + i)));
            }
            environment_copy[used + length] = '\0';
            environment_entries[count++] = environment_copy + used;
            used += length + 1;
        }
        at = static_cast<std::uint16_t>(end + 1);
    }
    environment_entries[count] = nullptr;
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
// tell whether it could be started, and if not, why.
bool exec(const char* program, std::uint16_t& error) {
    std::uint32_t code = 0;
    std::uint32_t refused = near_offset(&parameters);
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
                 : "=a"(code), "+b"(refused), [saved] "+m"(stack_at_exec)
                 : "d"(static_cast<std::uint32_t>(near_offset(program)))
                 : "ecx", "esi", "edi", "cc", "memory");
    error = static_cast<std::uint16_t>(code);
    return refused == 0;
}

} // namespace

const char* const* process_environment() {
    if (!environment_read) {
        read_environment();
        environment_read = true;
    }
    return environment_entries;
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
