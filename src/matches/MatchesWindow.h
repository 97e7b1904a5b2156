#pragma once

#include <QPointer>

#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MatchTableModel;
class QLabel;
class QTableView;
class QWidget;
struct MatchResultStore;

// What the session keeps of the all-matches window, as text:
// "open|closed,x,y,width,height" and then each column's width, in order.
struct MatchesWindowState {
    bool open = false;
    QRect geometry;
    std::vector<int> columnWidths;
    friend bool operator==(const MatchesWindowState&, const MatchesWindowState&) = default;
};
std::u16string FormatMatchesWindowState(const MatchesWindowState& state);
// Nothing when the text is not one the format writes.
std::optional<MatchesWindowState> ParseMatchesWindowState(const std::u16string& text);

// The all-matches window: a table beside the main window with a row per
// match of the result on show. It follows the result (Follow() after any
// change of it) and its current match both ways: a row chosen here asks the
// owner to make that match current, a step there selects the row here.
class MatchesWindow {
public:
    // goTo makes a match current in the main window, as Go to Match does.
    MatchesWindow(QWidget* owner, const MatchResultStore& store, std::function<void(std::int32_t)> goTo);
    ~MatchesWindow();
    MatchesWindow(const MatchesWindow&) = delete;
    MatchesWindow& operator=(const MatchesWindow&) = delete;

    // Shows the window (beside the owner the first time, or where the
    // session had it) and raises it.
    void Show();
    bool Showing() const;
    // The store or its current match may have changed.
    void Follow();

    // For the session: the window as it is, or as the session had it when it
    // has not been opened since; and the window put back as a session had it
    // (opened once the owner is on screen, without taking the focus).
    MatchesWindowState State() const;
    void Restore(const MatchesWindowState& state);

private:
    // What tells one result from the next; an empty store comes between two
    // runs, so two results never look alike.
    struct Shape {
        const void* matches = nullptr;
        std::int32_t count = 0;
        std::size_t subjectLength = 0;
        int columns = 0;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    Shape ShapeOfStore() const;
    void Create();
    void SizeColumns();
    void ShowSummary();
    void FitWidth();
    void SelectCurrent();
    void OnRowChosen(int row);
    void ApplyKeptWidths();

    QWidget* m_owner;
    const MatchResultStore& m_store;
    std::function<void(std::int32_t)> m_goTo;
    QPointer<QWidget> m_window;
    QTableView* m_table = nullptr;
    QLabel* m_summary = nullptr;
    MatchTableModel* m_model = nullptr;
    Shape m_shape;
    bool m_selecting = false; // the row follows the main window: no request back
    // The session's place and the widths the user gave the columns, by position.
    std::optional<MatchesWindowState> m_kept;
    bool m_sizing = false; // the widths change by program: not the user's
    bool m_quiet = false;  // shown for the session: the owner keeps the focus
};
