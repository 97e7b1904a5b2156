#pragma once

class CGlyphwickDlg;

// SIGINT, SIGTERM and SIGHUP end the program promptly the ordinary way: any
// question on show counts as answered No, a run is cancelled, and the recent
// list and the session are saved as they stand.
void CloseOnSignals(CGlyphwickDlg& dialog);

// That ordinary way out, for whatever ends the program with nobody there to
// answer: every secondary window ends (a dialog as if cancelled), now and
// whenever one shows later, and the main window closes, which saves.
void EndProgram(CGlyphwickDlg& dialog);
