#include "platform/console.hpp"

#include <windows.h>

namespace newgame {

namespace {

bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Keys that only change another key give no key press of their own.
bool is_modifier(WORD virtual_key) {
    switch (virtual_key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
        return true;
    default:
        return false;
    }
}

void read_one_key(HANDLE input) {
    for (;;) {
        INPUT_RECORD event{};
        DWORD got = 0;
        if (ReadConsoleInputW(input, &event, 1, &got) == 0) {
            return; // the keyboard is gone: nothing left to wait for
        }
        if (got == 1 && event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown != 0 &&
            !is_modifier(event.Event.KeyEvent.wVirtualKeyCode)) {
            return;
        }
    }
}

// The console input of the key wait and its mode as the operator had it, for the control
// handler, which runs on a thread of its own.
HANDLE waiting_input = INVALID_HANDLE_VALUE;
DWORD saved_input_mode = 0;
bool input_mode_saved = false;

void put_input_mode_back() {
    if (input_mode_saved) {
        SetConsoleMode(waiting_input, saved_input_mode);
    }
}

// Ctrl-Break (and Ctrl-C, should the console still signal it) is a key like any other: it
// is handed to the wait as a key press of its own. Closing the console ends the program, as
// it would have without the wait, with the mode put back and the prompt's line ended.
BOOL WINAPI answer_control_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        INPUT_RECORD key{};
        key.EventType = KEY_EVENT;
        key.Event.KeyEvent.bKeyDown = TRUE;
        key.Event.KeyEvent.wRepeatCount = 1;
        key.Event.KeyEvent.wVirtualKeyCode = VK_CANCEL;
        DWORD put = 0;
        WriteConsoleInputW(waiting_input, &key, 1, &put);
        return TRUE;
    }
    put_input_mode_back();
    write_standard_output("\r\n");
    return FALSE;
}

} // namespace

ConsoleFlags read_console_flags() {
    return ConsoleFlags{is_console(STD_OUTPUT_HANDLE), is_console(STD_INPUT_HANDLE)};
}

void write_standard_output(std::string_view bytes) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD put = 0;
        if (WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) == 0 ||
            put == 0) {
            return; // nowhere left to report to
        }
        bytes.remove_prefix(put);
    }
}

// The screen buffer of the console itself, so that a redirected standard output neither
// receives anything nor keeps the screen from being cleared.
void clear_screen() {
    const HANDLE screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) {
        return; // no console to clear
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(screen, &info) != 0) {
        const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        const COORD top_left{0, 0};
        DWORD done = 0;
        FillConsoleOutputCharacterW(screen, L' ', cells, top_left, &done);
        FillConsoleOutputAttribute(screen, info.wAttributes, cells, top_left, &done);
        SetConsoleCursorPosition(screen, top_left);
    }
    CloseHandle(screen);
}

bool take_keyboard_for_key_wait() {
    waiting_input = GetStdHandle(STD_INPUT_HANDLE);
    input_mode_saved = GetConsoleMode(waiting_input, &saved_input_mode) != 0;
    if (!input_mode_saved) {
        return false;
    }
    SetConsoleCtrlHandler(answer_control_event, TRUE);
    // Ctrl-C is a key press, not a signal, as with the break checking off.
    SetConsoleMode(waiting_input, saved_input_mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
    return true;
}

void pause_for_milliseconds(unsigned milliseconds) {
    Sleep(milliseconds);
}

void discard_typed_keys() {
    FlushConsoleInputBuffer(waiting_input);
}

void read_one_key_unseen() {
    read_one_key(waiting_input);
}

void give_keyboard_back() {
    put_input_mode_back();
    SetConsoleCtrlHandler(answer_control_event, FALSE);
}

} // namespace newgame
