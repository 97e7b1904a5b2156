#pragma once

class CGlyphwickDlg;

// SIGINT, SIGTERM and SIGHUP end the program promptly the ordinary way: any
// question on show counts as answered No, a run is cancelled, and the recent
// list and the session are saved as they stand.
void CloseOnSignals(CGlyphwickDlg& dialog);
