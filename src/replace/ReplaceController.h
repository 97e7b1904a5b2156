#pragma once

#include "options/WindowOptions.h"

#include <QPointer>

#include <memory>

class QWidget;
class ReplaceWindow;
struct EvaluationRequest;
struct ReplaceRequest;

// The Replace window's side of the dialog: std::regex_replace over the last
// evaluation's pattern and string, on the library that ran it, after each run
// and as the format is typed. The format and flags live in the window's
// options, so they go with the session.
class ReplaceController {
public:
    ReplaceController(QWidget* owner, WindowOptions& options);
    ~ReplaceController();
    ReplaceController(const ReplaceController&) = delete;
    ReplaceController& operator=(const ReplaceController&) = delete;

    // Opens the window, or brings it to the front, showing the latest replacement.
    void Open();
    // After every run, whatever its outcome.
    void AfterEvaluation(std::shared_ptr<const EvaluationRequest> request, WindowOptions::Library library);
    void Refresh();
    // The window is open: its replacement belongs to what the window shows.
    bool Showing() const;
    // The replacement the options ask for.
    ReplaceRequest Request() const;

private:
    void PlaceBesideOwner();

    QWidget* m_owner;
    WindowOptions& m_options;
    QPointer<ReplaceWindow> m_window;
    std::shared_ptr<const EvaluationRequest> m_lastRequest;
    WindowOptions::Library m_lastLibrary = WindowOptions::Library::Libstdcxx;
};
