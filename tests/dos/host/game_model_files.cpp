// The tests' model of a good run, for the DOS build's tests: writes into OUT the four game
// files that a good run at READING leaves over the old game in OLD (a folder; a file it
// lacks is a file the old game lacks), or, given STOPPED_AT, what a run that stopped at the
// first step on that file leaves: the steps before it applied, none after.
//   game_model_files "YYYY-MM-DD HH:MM:SS.CC" OLD OUT [STOPPED_AT]
#include "game_model.hpp"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;
using namespace newgame::testing;

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: game_model_files READING OLD OUT [STOPPED_AT]\n";
        return 2;
    }
    try {
        ModelFiles old;
        for (const char* name : RUN_FILES) {
            const fs::path path = fs::path(argv[2]) / name;
            if (fs::is_regular_file(path)) {
                std::ifstream in(path, std::ios::binary);
                old[name].assign(std::istreambuf_iterator<char>(in), {});
            }
        }
        fs::create_directories(argv[3]);
        const ModelRun& run = model_run(argv[1]);
        std::size_t steps = run.steps.size();
        if (argc == 5) {
            steps = 0;
            while (steps < run.steps.size() && std::string(run.steps[steps].file) != argv[4]) {
                ++steps;
            }
        }
        for (const auto& [name, bytes] : files_after_steps(old, run.steps, steps)) {
            std::ofstream out(fs::path(argv[3]) / name, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out.flush()) {
                std::cerr << "cannot write " << name << "\n";
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
