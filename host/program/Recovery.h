#pragma once

#include <QString>

class QObject;
class TZMain;

// Recordings an earlier run left unfinished (killed, power cut, crash): their journal entries in
// the data folder name the files, which are cut back to their whole part and made ordinary
// movies again, and the user is told which.
namespace Recovery {

// "<data folder>/unfinished": where the encoder keeps its journal.
QString journal_folder(const QString& dataFolder);
// The data folder as the program resolves it: $XDG_DATA_HOME/Kestrova, else
// ~/.local/share/Kestrova (for --recover, which loads no plug-in).
QString default_data_folder();

// --recover: repairs every interrupted recording, prints "recovered: <path>" (stdout) or the
// problem (stderr) for each, or that there was none. Status 0, or 4 when one could not be
// repaired.
int run_command_line();

// At start-up, off the GUI thread: the user is told through the host's box once it is done.
// The work is waited for when the application quits.
void at_start(TZMain* host, QObject* context);

}  // namespace Recovery
