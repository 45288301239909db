// The C library functions that the compiler's code calls on DOS, where there is no C
// library. Small and plain: the program copies and compares only a few hundred bytes at a
// time. The build is freestanding, so the compiler never turns these loops back into calls
// of themselves.
#include <bit>
#include <cstddef>
#include <cstdint>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to < from) {
        for (std::size_t i = 0; i < count; ++i) {
            to[i] = from[i];
        }
    } else {
        // Backwards, so that an overlapping source is read before it is overwritten.
        for (std::size_t i = count; i > 0; --i) {
            to[i - 1] = from[i - 1];
        }
    }
    return destination;
}

void* memset(void* destination, int value, std::size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = static_cast<unsigned char>(value);
    }
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t count) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

void* memchr(const void* bytes, int value, std::size_t count) {
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        if (at[i] == static_cast<unsigned char>(value)) {
            // The C interface hands back a pointer the caller may write through.
            return const_cast<unsigned char*>(at + i);
        }
    }
    return nullptr;
}

int strncmp(const char* left, const char* right, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto a = static_cast<unsigned char>(left[i]);
        const auto b = static_cast<unsigned char>(right[i]);
        if (a != b) {
            return a < b ? -1 : 1;
        }
        if (a == '\0') {
            return 0;
        }
    }
    return 0;
}

int strcmp(const char* left, const char* right) {
    return strncmp(left, right, static_cast<std::size_t>(-1));
}

std::size_t strlen(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// From this biased exponent on (2^52 and beyond, infinities, NaN) a double has no fraction.
constexpr unsigned WHOLE_EXPONENT = 1023 + 52;

double floor(double value) {
    // Told by the bit pattern rather than by comparing: DOSBox's x87 emulation orders NaN.
    const auto pattern = std::bit_cast<std::uint64_t>(value);
    if (((pattern >> 52) & 0x7FFU) >= WHOLE_EXPONENT) {
        return value;
    }
    const auto truncated = static_cast<double>(static_cast<std::int64_t>(value));
    // Whole numbers, -0 included, are their own floor.
    if (truncated == value) {
        return value;
    }
    return truncated > value ? truncated - 1.0 : truncated;
}

} // extern "C"
