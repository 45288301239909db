// The release .zip of newgame.exe as a Windows user gets it, and the program in it.
#include "wine_session.hpp"

#include "failure_report.hpp"
#include "file_helpers.hpp"
#include "game_files.hpp"
#include "old_game.hpp"
#include "program_run.hpp"

namespace newgame::testing {
namespace {

// The release .zip, as the packing test made it.
struct ZipEntry {
    std::string name;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
};

unsigned little_endian(const std::string& bytes, std::size_t at, int width) {
    unsigned value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value =
            (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

// The entries in the order of the central directory, which is the order an unpacker shows.
std::vector<ZipEntry> zip_entries(const std::string& zip) {
    std::size_t end = zip.size() - 22;
    while (end > 0 && little_endian(zip, end, 4) != 0x06054b50U) {
        --end;
    }
    std::vector<ZipEntry> entries;
    std::size_t at = little_endian(zip, end + 16, 4);
    for (unsigned count = little_endian(zip, end + 10, 2); count > 0; --count) {
        if (little_endian(zip, at, 4) != 0x02014b50U) {
            ADD_FAILURE() << "no central directory entry at " << at;
            break;
        }
        const std::size_t name_length = little_endian(zip, at + 28, 2);
        entries.push_back({zip.substr(at + 46, name_length),
                           static_cast<std::uint16_t>(little_endian(zip, at + 12, 2)),
                           static_cast<std::uint16_t>(little_endian(zip, at + 14, 2))});
        at += 46 + name_length + little_endian(zip, at + 30, 2) + little_endian(zip, at + 32, 2);
    }
    return entries;
}

#define REQUIRE_RELEASE_ZIP(zip)                                                                   \
    REQUIRE_WINDOWS_PROGRAM();                                                                     \
    const auto zip = program_from_environment("NEWGAME_RELEASE_ZIP");                              \
    ASSERT_TRUE(zip) << "NEWGAME_RELEASE_ZIP names no packed release";

const std::string RELEASE_FOLDER = "newgame-" NEWGAME_VERSION "-windows-x86_64";

// Unpacks the .zip into the directory and gives the path of its one folder.
fs::path unpack(const fs::path& zip, const fs::path& into) {
    const std::vector<std::string> words = {
        "sh",        "-c",          "cd \"$1\" && \"$2\" -E tar xf \"$3\"",
        "sh",        into.string(), NEWGAME_CMAKE_COMMAND,
        zip.string()};
    EXPECT_EQ(run_command(words), 0);
    return into / RELEASE_FOLDER;
}

// One folder with the program and three texts that any Windows editor shows as they are:
// plain ASCII, every line ended by CR LF and at most 79 columns wide. Every entry has the time it
// was packed for, and the entries stand in a fixed order.
TEST(WindowsRelease, ZipHoldsTheProgramAndReadableTextsInOneFolder) {
    REQUIRE_RELEASE_ZIP(zip);
    const std::vector<ZipEntry> entries = zip_entries(read_file(*zip));
    std::vector<std::string> names;
    for (const ZipEntry& entry : entries) {
        names.push_back(entry.name);
    }
    const std::vector<std::string> expected_names = {
        RELEASE_FOLDER + "/LICENSE.txt", RELEASE_FOLDER + "/MANUAL.txt",
        RELEASE_FOLDER + "/NOTICES.txt", RELEASE_FOLDER + "/newgame.exe"};
    EXPECT_EQ(names, expected_names);
    const char* packed_at = std::getenv("NEWGAME_RELEASE_ENTRY_TIME");
    ASSERT_NE(packed_at, nullptr);
    const std::time_t seconds = std::stoll(packed_at);
    const std::tm utc = *std::gmtime(&seconds);
    const auto dos_time =
        static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
    const auto dos_date = static_cast<std::uint16_t>(((utc.tm_year - 80) << 9) |
                                                     ((utc.tm_mon + 1) << 5) | utc.tm_mday);
    for (const ZipEntry& entry : entries) {
        EXPECT_EQ(entry.dos_time, dos_time) << entry.name;
        EXPECT_EQ(entry.dos_date, dos_date) << entry.name;
    }

    ScratchDirectory dir;
    const fs::path folder = unpack(*zip, dir.path());
    for (const char* name : {"LICENSE.txt", "MANUAL.txt", "NOTICES.txt"}) {
        const std::string text = read_file(folder / name);
        ASSERT_GE(text.size(), 2U) << name;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
        std::size_t line_start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte == '\r') {
                EXPECT_LE(i - line_start, 79U) << name << ": a wide line at " << line_start;
            }
            if (byte == '\n') {
                line_start = i + 1;
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << name << ": a bare LF at " << i;
            } else if (byte == '\r') {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << name << " at " << i;
            } else {
                EXPECT_TRUE(byte >= 0x20 && byte < 0x7F)
                    << name << ": byte " << int{byte} << " at " << i;
            }
        }
    }
    EXPECT_EQ(read_file(folder / "LICENSE.txt").rfind("MIT License\r\n", 0), 0U);
    // The manual with its Windows parts and none of the other systems'.
    const std::string manual = read_file(folder / "MANUAL.txt");
    EXPECT_EQ(manual.rfind("NEWGAME(1)", 0), 0U);
    for (const char* part :
         {"newgame - start a new game of the 144-room treasure hunt", "newgame " NEWGAME_VERSION,
          "COMSPEC", "schtasks /Create", "Vista", "NOTICES.txt"}) {
        EXPECT_NE(manual.find(part), std::string::npos) << part;
    }
    for (const char* part :
         {"crontab", "/run/newgame.lock", "/usr/share/doc", "ERRORLEVEL 1", "COMMAND.COM", "T{"}) {
        EXPECT_EQ(manual.find(part), std::string::npos) << part;
    }
}

// The program of the .zip, as objdump and Windows itself read it: no build time in its
// header, the subsystem version its imports need (Vista, 6.0), Windows' own DLLs only, the
// version of project() and a manifest that asks for the caller's rights and no more.
TEST(WindowsRelease, ProgramCarriesItsVersionManifestAndNoBuildTime) {
    REQUIRE_RELEASE_ZIP(zip);
    const auto objdump = program_from_environment("NEWGAME_OBJDUMP");
    const auto version_probe = program_from_environment("NEWGAME_VERSION_PROBE");
    ASSERT_TRUE(objdump && version_probe) << "NEWGAME_OBJDUMP or NEWGAME_VERSION_PROBE missing";
    ScratchDirectory dir;
    const fs::path program = unpack(*zip, dir.path()) / "newgame.exe";
    const std::string header = command_output({objdump->string(), "-p", program.string()});
    for (const char* line :
         {"\nTime/Date\t\tThu Jan  1 00:00:00 1970\n", "\nMajorSubsystemVersion\t6\n",
          "\nMinorSubsystemVersion\t0\n", "\nMajorOSystemVersion\t6\n",
          "\nSubsystem\t\t00000003\t(Windows CUI)\n"}) {
        EXPECT_NE(header.find(line), std::string::npos) << line;
    }
    std::vector<std::string> dlls;
    for (std::size_t at = header.find("DLL Name: "); at != std::string::npos;
         at = header.find("DLL Name: ", at + 1)) {
        dlls.push_back(header.substr(at + 10, header.find('\n', at) - at - 10));
    }
    EXPECT_EQ(dlls, (std::vector<std::string>{"ADVAPI32.dll", "KERNEL32.dll", "msvcrt.dll"}));

    std::vector<std::string> words = program_launcher();
    words.insert(words.end(), {version_probe->string(), windows_path(program)});
    const std::string read = command_output(words);
    const std::vector<std::string> lines = lines_of(read);
    ASSERT_GE(lines.size(), 3U) << read;
    EXPECT_EQ(lines[0], NEWGAME_VERSION) << "FileVersion";
    EXPECT_EQ(lines[1], NEWGAME_VERSION) << "ProductVersion";
    const std::string manifest = read.substr(read.find('\n', read.find('\n') + 1) + 1);
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos)
        << manifest;
    for (const char* system : {"e2011457-1546-43c5-a5fe-008deee3d3f0",    // Vista
                               "35138b9a-5d96-4fbd-8e2d-a2440225f93a",    // 7
                               "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",    // 8
                               "1f676c76-80e1-4239-95bb-83d0f6d0da78",    // 8.1
                               "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) { // 10 and 11
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + system + "}\"/>"),
                  std::string::npos)
            << system;
    }
    EXPECT_EQ(manifest.find("activeCodePage"), std::string::npos);
}

// Every library archive of the tool chain that the link took something from is named in
// NOTICES.txt, with its notice, and the C++ runtime and winpthreads are neither linked in nor
// noticed: the link map of newgame.exe lists what is.
TEST(WindowsRelease, NoticesNameEveryLibraryLinkedIntoTheProgram) {
    REQUIRE_RELEASE_ZIP(zip);
    const auto map = program_from_environment("NEWGAME_LINK_MAP");
    ASSERT_TRUE(map) << "NEWGAME_LINK_MAP names no link map";
    const std::string linked = read_file(*map);
    std::set<std::string> archives;
    for (std::size_t at = linked.find(".a("); at != std::string::npos;
         at = linked.find(".a(", at + 1)) {
        // The tool chain's archives are named by absolute paths, the program's own by paths
        // in the build tree.
        const std::size_t start = linked.find_last_of(" \n(", at) + 1;
        const std::string path = linked.substr(start, at + 2 - start);
        if (path.starts_with('/')) {
            archives.insert(path.substr(path.rfind('/') + 1));
        }
    }
    ASSERT_TRUE(archives.contains("libmingw32.a")) << "the link map lists no runtime archive";
    // The program needs no C++ runtime and no threads: nothing of either is linked in.
    for (const char* runtime : {"libstdc++.a", "libsupc++.a", "libgcc_eh.a", "libpthread.a"}) {
        EXPECT_FALSE(archives.contains(runtime)) << runtime << " is linked into newgame.exe";
    }
    ScratchDirectory dir;
    const std::string notices = read_file(unpack(*zip, dir.path()) / "NOTICES.txt");
    for (const std::string& archive : archives) {
        EXPECT_NE(notices.find(archive), std::string::npos) << archive << " has no notice";
    }
    // Nor do the notices claim a library that is not there.
    for (const char* absent : {"libstdc++.a", "libpthread.a", "libgcc_eh.a"}) {
        EXPECT_EQ(notices.find(absent), std::string::npos) << absent << " has a notice";
    }
}

} // namespace
} // namespace newgame::testing
