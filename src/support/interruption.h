// What happens when the run is interrupted from the keyboard. The handler
// must end the process from where the signal lands, so it lives here, apart
// from the run's one road out.
#pragma once

// Makes Ctrl-C (SIGINT) end the process at once with status 255, after
// restoring the terminal's colours when the console is live. No exit
// screen and no clean-up.
// Requires: InitConsole has run.
void InstallInterruptionHandler();
