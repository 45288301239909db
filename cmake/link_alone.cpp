// The entry of a library linked on its own with the libraries it may use (src/CMakeLists.txt).
// It calls nothing, so the link has to find only what the library's own objects call.
extern "C" int dos_main() {
    return 0;
}

int main() {
    return 0;
}
