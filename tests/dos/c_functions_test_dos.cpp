// CFUNCS.COM: the C functions of the DOS build, run on DOS. Writes one line per failed case
// and ends with the number of failures as its errorlevel.
#include "probe_dos.hpp"
#include <cstddef>

extern "C" {
void* memcpy(void* destination, const void* source, std::size_t count);
void* memmove(void* destination, const void* source, std::size_t count);
void* memset(void* destination, int value, std::size_t count);
int memcmp(const void* left, const void* right, std::size_t count);
std::size_t strlen(const char* text);
void* memchr(const void* bytes, int value, std::size_t count);
int strcmp(const char* left, const char* right);
int strncmp(const char* left, const char* right, std::size_t count);
}

namespace {

// Counted up by check and returned by dos_main as the errorlevel.
int failures = 0;

void check(bool passed, const char* name) {
    if (!passed) {
        ++failures;
        write_out(name, strlen(name));
        write_out("\r\n", 2);
    }
}

// Compares only up to the end of the expected text, so bytes after it go unchecked.
bool bytes_are(const unsigned char* bytes, const char* expected) {
    for (std::size_t i = 0; expected[i] != '\0'; ++i) {
        if (bytes[i] != static_cast<unsigned char>(expected[i])) {
            return false;
        }
    }
    return true;
}

void check_copies() {
    unsigned char buffer[12] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0, 0};
    // The && makes the copy run before the buffer is compared. Each later check starts from the
    // bytes the one before left, so the order of the steps matters.
    check(memcpy(buffer + 8, "XY", 2) == buffer + 8 && bytes_are(buffer, "abcdefghXY"),
          "memcpy copies and returns its destination");
    // The source "abcdef" overlaps its destination by four bytes. Copying upwards byte by byte
    // would read bytes already overwritten and give "abababab".
    memmove(buffer + 2, buffer, 6);
    check(bytes_are(buffer, "ababcdefXY"), "memmove to a later, overlapping place");
    // Here the destination lies below the source, so a copy that ran downwards would spoil it.
    memmove(buffer, buffer + 2, 6);
    check(bytes_are(buffer, "abcdefefXY"), "memmove to an earlier, overlapping place");
    check(memmove(buffer, buffer, 10) == buffer && bytes_are(buffer, "abcdefefXY"),
          "memmove onto itself");
    // 0x141 does not fit a byte; its low eight bits are 0x41, the letter A.
    check(memset(buffer + 1, 0x141, 3) == buffer + 1 && bytes_are(buffer, "aAAAefefXY"),
          "memset stores the value as a byte");
    memset(buffer, 0, 0);
    memcpy(buffer, "zz", 0);
    check(bytes_are(buffer, "aAAAefefXY"), "a count of 0 touches nothing");
}

void check_comparisons() {
    // 0x90 is above 0x10 as an unsigned byte but negative as a signed one, so a signed comparison
    // would reverse the order.
    const unsigned char low[] = {0x41, 0x10};
    const unsigned char high[] = {0x41, 0x90};
    check(memcmp(low, high, 2) < 0 && memcmp(high, low, 2) > 0,
          "memcmp compares bytes as unsigned");
    check(memcmp(low, high, 1) == 0 && memcmp(low, high, 0) == 0, "memcmp of equal bytes");
    check(strlen("") == 0 && strlen("DEL WISP*.DAT") == 13, "strlen");
    const char text[] = "WISP*.DAT";
    // The dot is at index 5: a count of 9 reaches it, a count of 5 ends just before it. The value
    // 0x190 is cut to 0x90 and matches the second byte of high.
    check(memchr(text, '.', 9) == text + 5 && memchr(text, '.', 5) == nullptr &&
              memchr(high, 0x190, 2) == high + 1,
          "memchr finds the first byte of the value, within the count");
    check(strcmp("COMSPEC", "COMSPEC") == 0 && strcmp("COMSPEC", "COMSPEC=") < 0 &&
              strcmp("COMSPEC=", "COMSPEC") > 0 && strcmp("A\x90", "A\x10") > 0,
          "strcmp: equal, prefix, unsigned bytes");
    // The first eight characters, "COMSPEC=", agree and the ninth differs. In "ab\0x" the
    // comparison has to end at the zero byte, before the x.
    check(strncmp("COMSPEC=A", "COMSPEC=B", 8) == 0 && strncmp("COMSPEC=A", "COMSPEC=B", 9) < 0 &&
              strncmp("ab", "ab\0x", 4) == 0 && strncmp("x", "y", 0) == 0,
          "strncmp stops at the count and at the end of both texts");
}

} // namespace

extern "C" int dos_main() {
    check_copies();
    check_comparisons();
    return failures;
}
