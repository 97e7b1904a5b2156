#pragma once

#include "options/WindowOptions.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;
class SplitWindow;

// The Split window's side of the dialog: std::regex_token_iterator over the
// last evaluation's pattern and string, with its flags and locale, on the
// library that ran it, after each run and as the submatch list is typed.
class SplitController {
public:
    // select(position, length) marks a token in the string box, in the box's own count.
    SplitController(QWidget* owner, std::function<void(std::int32_t, std::int32_t)> select);
    ~SplitController();
    SplitController(const SplitController&) = delete;
    SplitController& operator=(const SplitController&) = delete;

    // Opens the window, or brings it to the front, showing the latest tokens.
    void Open();
    // After every run, whatever its outcome.
    void AfterEvaluation(std::shared_ptr<const EvaluationRequest> request, WindowOptions::Library library);
    void Refresh();
    // The submatch list, kept with the session whether or not the window was opened.
    std::u16string List() const { return m_list; }
    // A stored list; text that cannot be one (not printable ASCII, or too long) leaves the list as it was.
    void SetList(const std::u16string& list);

private:
    QWidget* m_owner;
    std::function<void(std::int32_t, std::int32_t)> m_select;
    QPointer<SplitWindow> m_window;
    std::shared_ptr<const EvaluationRequest> m_lastRequest;
    WindowOptions::Library m_lastLibrary = WindowOptions::Library::Libstdcxx;
    std::u16string m_list = u"-1";
};
