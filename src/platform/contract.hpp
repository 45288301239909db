// What a system supplies to the run: read this first to port newgame. The portable rules of
// src/platform/ (the walk along a name, the channels, the failure stop, the shell) are written
// once over these primitives; each system's folder (linux/, windows/, dos/) defines them and
// nothing else. The declarations live in the service headers named below, where their whole
// promises are written; here each has one line: what it must do, and what it may refuse.
//
// A system also states what it has, in the capability constants of its own folder
// (platform/<system>/capabilities_<system>.hpp). The portable code chooses on them with
// `if constexpr`, so a primitive that a system does without is declared for every system
// but defined only where it is called.
#pragma once

#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/file_entries.hpp"
#include "platform/file_io.hpp"
#include "platform/shell.hpp"
#include "platform/standard_streams.hpp"
#include "platform/startup.hpp"

#include NEWGAME_CAPABILITIES_HEADER

// Start-up and the end (startup.hpp)
//   prepare_platform          take over what the run needs first; refuses nothing it cannot
//                             report itself (a system's own start-up message and exit)
//   take_runs_turn            wait for the operator's other runs; may answer unserialised
//                             or refused                              [RUNS_NEED_A_TURN]
//   hold_off_signals          from here on, what would end the program waits for the files
//   release_runs_turn         the files are whole: the next run may go on [RUNS_NEED_A_TURN]
//   release_platform          give back the break setting and the handlers
//   end_program               end at once with the status; never returns
//
// Console (console.hpp)
//   read_console_flags        whether standard input and output are the console
//   write_standard_output     the bytes as they are, unbuffered; errors are dropped
//   clear_screen              blank the display and home the cursor, never through
//                             standard output
//   take_keyboard_for_key_wait  keys unseen and unbuffered; false when there is no keyboard
//                             [KEYBOARD_IS_TAKEN_OVER]
//   pause_for_milliseconds    do nothing for the time
//   discard_typed_keys        drop the type-ahead
//   read_one_key_unseen       one whole key press; returns at once when the keyboard is gone
//   give_keyboard_back        undo take_keyboard_for_key_wait [KEYBOARD_IS_TAKEN_OVER]
//
// Answers of the command line (standard_streams.hpp); not on a system whose program answers
// no questions (DOS)
//   write_to_stream           all the bytes, or the system's text of why not
//
// Clock (clock.hpp)
//   local_time_of_day         hours, minutes, seconds, hundredths (truncated)
//   local_date                year, month, day
//
// Command interpreter (shell.hpp)
//   default_interpreter_path  the system's own interpreter at place `candidate`; false when
//                             there are no more places
//   start_interpreter_and_wait  "/C" and the text, waited for; may answer out_of_memory or
//                             cannot_start, never what the command did
//   process_environment       the "NAME=value" entries, null-terminated
//
// Files (file_io.hpp); every error sorted into FileError
//   empty_file                cut an open file to length 0
//   read_file_once            one read at the offset; 0 bytes at the end of the file
//   write_file_at             one positional write; the count may fall short
//   close_file                close; may report the write that failed late
//   file_error_from_native    sort a native error number
//
// Names (file_entries.hpp)
//   look_at_entry             one name in a folder, not followed; missing is no error
//   open_entry                open what was looked at, never waiting, following nothing
//                             further; changed_meanwhile, or sharing_violation where
//                             another program's claim refuses it (a lease, a share mode)
//   create_entry              create only where nothing stands; already_exists otherwise
//   is_absolute_path          whether the name starts at a root or a drive
//   look_at_folder, open_root_folder, open_subfolder, close_folder, read_link,
//   root_length, component_length
//                             the steps through folders and links [NAMES_HAVE_FOLDERS]
//   find_locks_on_file        another program's record lock or whole-file lock on the file
//                             just opened, on the run's own handle, before anything is
//                             written; a lock taken for an instant, never held or waited
//                             for; sharing_violation, or none where it cannot be asked
//                                                              [CLAIMS_ARE_LOOKED_FOR]
//   look_at_mount             the number of the mount a held folder, or a name in it, lies
//                             in, without asking its file system; not_trusted when the
//                             system gives none                   [OTHERS_MOUNT_FILE_SYSTEMS]
//   hold_entry                the entry under a name held, not followed, not opened
//                                                                 [OTHERS_MOUNT_FILE_SYSTEMS]
//   find_mounts               the mounts in the system's table: safe, another user's, or not
//                             in it; an error when the table cannot be read whole, all safe
//                             where there is no table              [OTHERS_MOUNT_FILE_SYSTEMS]
//
// Environment (shell.hpp)
//   process_environment       also the PWD entry, by which the operator's shell named the
//                             working folder                  [SHELL_NAMES_THE_WORKING_FOLDER]
