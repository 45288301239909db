// LAYER.COM: the DOS platform files, run on DOS. Each option writes one line to standard
// output; a failed check writes "FAIL" and what failed, and the errorlevel counts failures.
//   LAYER /S        a file created, written, read back, grown, rewritten inside (the tail
//                   kept) and emptied, through the portable openings
//   LAYER /O NAME   the look at NAME and the openings in the three modes and for writing:
//                   "look K rw E wo E ro E write E", K an EntryKind, E a FileError number
//   LAYER /F NAME   the console flags, written into the file NAME: "out B in B"
//   LAYER /C        the screen cleared: every cell a blank in the normal colours, the
//                   cursor top left ("cleared"); nothing else reaches standard output
//   LAYER /K        the key wait's steps on keys stuffed into the BIOS keyboard buffer: the
//                   typed keys discarded, a two-code key read whole, the pause at least as
//                   many BIOS ticks as asked ("keys ok"); no key is echoed
//   LAYER /X        the interpreter fixed and "DEL WISP*.DAT" run through it ("ran"), or
//                   the run's failure ("fail N")
#include "platform/console.hpp"
#include "platform/dos/dos_call_dos.hpp"
#include "platform/failure.hpp"
#include "platform/file_entries.hpp"
#include "platform/file_opening.hpp"
#include "platform/shell.hpp"
#include "platform/startup.hpp"
#include "probe_dos.hpp"

#include <cstring>

namespace newgame {

// The run's failure stop, as far as the probe needs it: the code, and the end.
[[noreturn]] void fail_run(FailureCode code, const std::source_location& /*where*/) {
    char text[] = "fail 00\r\n";
    text[5] = static_cast<char>('0' + static_cast<int>(code) / 10);
    text[6] = static_cast<char>('0' + static_cast<int>(code) % 10);
    write_standard_output(text);
    DosRegisters registers{.ax = 0x4C00};
    dos_call(registers);
    __builtin_unreachable();
}

} // namespace newgame

namespace {

using namespace newgame;

int failures = 0;

void check(bool passed, const char* what) {
    if (!passed) {
        ++failures;
        write_standard_output("FAIL ");
        write_standard_output(what);
        write_standard_output("\r\n");
    }
}

std::span<const std::byte> bytes_of(const char* text) {
    return std::as_bytes(std::span(text, std::strlen(text)));
}

// The file's whole content, as text.
bool content_is(NativeFile file, const char* expected) {
    char buffer[64] = {};
    const FileResult got =
        read_file_at(file, 0, std::as_writable_bytes(std::span(buffer, sizeof buffer - 1)));
    return got.error == FileError::none && got.count == std::strlen(expected) &&
           std::memcmp(buffer, expected, got.count) == 0;
}

bool wrote(NativeFile file, std::uint64_t offset, const char* text) {
    const FileResult put = write_file_at(file, offset, bytes_of(text));
    return put.error == FileError::none && put.count == std::strlen(text);
}

int file_sequence() {
    const char* name = "SEQUENCE.DAT";
    const FileResult created = open_or_create_for_writing(name);
    check(created.error == FileError::none && !created.identity.known, "create");
    check(wrote(created.file, 0, "ABCDEFGH"), "first write");
    check(close_file(created.file) == FileError::none, "close after create");

    const FileResult opened = open_existing_file(name, FileAccess::read_write);
    check(opened.error == FileError::none, "open read-write");
    check(content_is(opened.file, "ABCDEFGH"), "read back");
    check(wrote(opened.file, 8, "IJ"), "grow");
    check(wrote(opened.file, 2, "xy"), "rewrite inside");
    check(content_is(opened.file, "ABxyEFGHIJ"), "the tail kept");
    check(write_file_at(opened.file, 4, {}).count == 0 && content_is(opened.file, "ABxyEFGHIJ"),
          "a write of nothing cuts nothing");
    std::byte past[4]{};
    const FileResult beyond = read_file_at(opened.file, 20, past);
    check(beyond.error == FileError::none && beyond.count == 0, "a read past the end");
    check(empty_file(opened.file) == FileError::none && content_is(opened.file, ""), "emptied");
    check(wrote(opened.file, 0, "NEW") && content_is(opened.file, "NEW"), "written after emptying");
    check(close_file(opened.file) == FileError::none, "close");
    check(close_file(opened.file) != FileError::none, "a closed handle refused");

    const FileResult kept = open_or_create_for_writing(name);
    check(kept.error == FileError::none, "create over an existing file");
    close_file(kept.file);
    const FileResult again = open_existing_file(name, FileAccess::read_only);
    check(again.error == FileError::none && content_is(again.file, "NEW"),
          "creation keeps the bytes");
    close_file(again.file);
    check(open_existing_file("NOFOLDER\\X.DAT", FileAccess::read_only).error ==
              FileError::path_missing,
          "a missing folder");
    check(open_existing_file("MISSING.DAT", FileAccess::read_only).error == FileError::file_missing,
          "a missing file");
    check(open_existing_file("NUL", FileAccess::read_write).error == FileError::not_regular_file,
          "a device refused");
    if (failures == 0) {
        write_standard_output("files ok\r\n");
    }
    return failures;
}

unsigned opening(const char* name, FileAccess access) {
    const FileResult opened = open_existing_file(name, access);
    if (opened.error == FileError::none) {
        close_file(opened.file);
    }
    return static_cast<unsigned>(opened.error);
}

int show_openings(const char* name) {
    char line[64];
    char* at = line;
    put_text(at, "look ");
    put_number(at, static_cast<unsigned>(look_at_entry(CURRENT_FOLDER, name).kind));
    put_text(at, " rw ");
    put_number(at, opening(name, FileAccess::read_write));
    put_text(at, " wo ");
    put_number(at, opening(name, FileAccess::write_only));
    put_text(at, " ro ");
    put_number(at, opening(name, FileAccess::read_only));
    const FileResult writing = open_or_create_for_writing(name);
    if (writing.error == FileError::none) {
        close_file(writing.file);
    }
    put_text(at, " write ");
    put_number(at, static_cast<unsigned>(writing.error));
    put_text(at, "\r\n");
    write_standard_output(std::string_view(line, static_cast<std::size_t>(at - line)));
    return 0;
}

int write_flags(const char* name) {
    const ConsoleFlags flags = read_console_flags();
    char line[16];
    char* at = line;
    put_text(at, "out ");
    put_number(at, flags.output_is_console ? 1 : 0);
    put_text(at, " in ");
    put_number(at, flags.input_is_console ? 1 : 0);
    put_text(at, "\r\n");
    const FileResult file = open_or_create_for_writing(name);
    check(file.error == FileError::none &&
              write_file_at(file.file, 0,
                            std::as_bytes(std::span(line, static_cast<std::size_t>(at - line))))
                      .error == FileError::none &&
              close_file(file.file) == FileError::none,
          "flags written");
    return failures;
}

int check_clear_screen() {
    // Something on the screen first, through the BIOS, so that the clearing has work to do.
    for (const char c : std::string_view("not yet cleared")) {
        asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
                     :
                     : "a"(static_cast<std::uint16_t>(0x0E00 | static_cast<unsigned char>(c))),
                       "b"(std::uint16_t{0x0007})
                     : "cc", "memory");
    }
    clear_screen();
    const std::uint16_t columns = far_word(0x40, 0x4A);
    const unsigned rows = far_byte(0x40, 0x84) + 1U;
    bool blank = true;
    for (unsigned cell = 0; cell < rows * columns; ++cell) {
        blank = blank && far_word(0xB800, static_cast<std::uint16_t>(cell * 2)) == 0x0720;
    }
    check(blank, "every cell a blank in the normal colours");
    std::uint16_t position = 0;
    std::uint16_t function = 0x0300;
    asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
                 : "+a"(function), "=d"(position)
                 : "b"(std::uint16_t{0})
                 : "cx", "cc", "memory");
    check(position == 0, "the cursor top left");
    if (failures == 0) {
        write_standard_output("cleared\r\n");
    }
    return failures;
}

// Puts a key into the BIOS keyboard buffer (int 16h AH=05h), as if it had been typed.
void stuff_key(std::uint8_t scan, std::uint8_t character) {
    std::uint16_t function = 0x0500;
    asm volatile("int $0x16"
                 : "+a"(function)
                 : "c"(static_cast<std::uint16_t>(scan << 8 | character))
                 : "cc", "memory");
}

// The next key waiting in the BIOS buffer, left there; 0xFFFF when none waits.
std::uint16_t waiting_key() {
    std::uint16_t key = 0x0100;
    bool none = false;
    asm volatile("int $0x16" : "+a"(key), "=@ccz"(none) : : "cc", "memory");
    return none ? 0xFFFF : key;
}

std::uint32_t bios_ticks() {
    return static_cast<std::uint32_t>(far_word(0x40, 0x6E)) << 16 | far_word(0x40, 0x6C);
}

int check_key_steps() {
    stuff_key(0x1E, 'a');
    stuff_key(0x30, 'b');
    discard_typed_keys();
    check(waiting_key() == 0xFFFF, "typed keys discarded");
    stuff_key(0x48, 0x00); // the up arrow: 0, then its scan code
    stuff_key(0x2C, 'z');
    read_one_key_unseen();
    check(waiting_key() == (0x2C << 8 | 'z'), "a two-code key read whole, the next one kept");
    read_one_key_unseen();
    check(waiting_key() == 0xFFFF, "a plain key read");
    const std::uint32_t start = bios_ticks();
    pause_for_milliseconds(250); // 4.6 ticks
    check(bios_ticks() - start >= 5, "the pause lasts its ticks");
    if (failures == 0) {
        write_standard_output("keys ok\r\n");
    }
    return failures;
}

// As the run does it: start-up has cut the program's block and claimed the free memory,
// which the interpreter is lent.
int run_delete() {
    prepare_platform();
    choose_interpreter();
    run_shell_command("DEL WISP*.DAT");
    release_platform();
    write_standard_output("ran\r\n");
    return 0;
}

} // namespace

extern "C" int dos_main() {
    // The command line from the program's prefix: a length byte at 80h, then the text.
    static char tail[128];
    const std::size_t length = far_byte(program_segment(), 0x80);
    for (std::size_t i = 0; i < length && i + 1 < sizeof tail; ++i) {
        tail[i] =
            static_cast<char>(far_byte(program_segment(), static_cast<std::uint16_t>(0x81 + i)));
    }
    std::size_t at = 0;
    while (at < length && tail[at] == ' ') {
        ++at;
    }
    // The argument after the option, up to the end of the line.
    std::size_t argument = at + 2;
    while (argument < length && tail[argument] == ' ') {
        ++argument;
    }
    tail[length < sizeof tail ? length : sizeof tail - 1] = '\0';
    const char* name = tail + argument;
    if (is_option(tail, length, at, 'S')) {
        return file_sequence();
    }
    if (is_option(tail, length, at, 'O')) {
        return show_openings(name);
    }
    if (is_option(tail, length, at, 'F')) {
        return write_flags(name);
    }
    if (is_option(tail, length, at, 'C')) {
        return check_clear_screen();
    }
    if (is_option(tail, length, at, 'K')) {
        return check_key_steps();
    }
    if (is_option(tail, length, at, 'X')) {
        return run_delete();
    }
    write_standard_output("LAYER /S | /O NAME | /F NAME | /C | /K | /X\r\n");
    return 255;
}
