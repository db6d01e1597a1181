// Stands in for qxlst.exe in check_nightly.sh: ends at once with the status
// of a crashed program, CRASH_STATUS (0xC0000005 for an access violation),
// without a real crash's error report or Wine's debugger.
#include <windows.h>

int main() { ExitProcess(CRASH_STATUS); }
