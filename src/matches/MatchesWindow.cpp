/*
 * Keeps a separate window that lists every match in the store and reports the row the user picks.
 * Show builds the window once, then Follow compares a Shape of the store with the last one seen,
 * resets the model only when it differs, and selects the store's current match; a chosen row goes
 * to goTo. m_kept carries saved geometry and column widths, applied on creation and after each
 * reset, and updated as the user resizes columns. m_sizing and m_selecting mark changes made by
 * the code itself. Format and Parse turn the state into a comma-separated line and back.
 */
#include "MatchesWindow.h"

#include "MatchTableModel.h"
#include "ResultTable.h"
#include "eval/MatchResultStore.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

std::u16string FormatMatchesWindowState(const MatchesWindowState& state)
{
    const QRect& r = state.geometry;
    QString text = QStringLiteral("%1,%2,%3,%4,%5")
                       .arg(state.open ? QStringLiteral("open") : QStringLiteral("closed"))
                       .arg(r.x())
                       .arg(r.y())
                       .arg(r.width())
                       .arg(r.height());
    for (const int width : state.columnWidths)
        text += QStringLiteral(",%1").arg(width);
    return text.toStdU16String();
}

std::optional<MatchesWindowState> ParseMatchesWindowState(const std::u16string& text)
{
    const QStringList parts = QString::fromStdU16String(text).split(QLatin1Char(','));
    // Fewer than five fields, or a first word other than open or closed, rejects the whole text.
    if (parts.size() < 5 || (parts[0] != QStringLiteral("open") && parts[0] != QStringLiteral("closed")))
        return std::nullopt;
    std::vector<int> numbers;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        bool ok = false;
        numbers.push_back(parts[i].toInt(&ok));
        // Position may be negative, but width, height and every column width (i from 3 on) must be
        // positive; any field that is not a whole number rejects the text.
        if (!ok || (i >= 3 && numbers.back() <= 0))
            return std::nullopt;
    }
    MatchesWindowState state;
    state.open = parts[0] == QStringLiteral("open");
    state.geometry = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
    // Everything after the geometry's four numbers is column widths, possibly none.
    state.columnWidths.assign(numbers.begin() + 4, numbers.end());
    return state;
}

MatchesWindow::MatchesWindow(QWidget* owner, const MatchResultStore& store, std::function<void(std::int32_t)> goTo)
    : m_owner(owner), m_store(store), m_goTo(std::move(goTo))
{}

MatchesWindow::~MatchesWindow()
{
    // m_window is null until Create runs, and deleting null does nothing.
    delete m_window.data();
}

void MatchesWindow::Create()
{
    m_window = new QWidget(m_owner, Qt::Window);
    m_window->setObjectName(QStringLiteral("allMatchesWindow"));
    m_window->setWindowTitle(QStringLiteral("All Matches"));
    auto* layout = new QVBoxLayout(m_window);
    m_summary = new QLabel(m_window);
    m_summary->setObjectName(QStringLiteral("allMatchesSummary"));
    layout->addWidget(m_summary);
    m_table = new QTableView(m_window);
    m_table->setObjectName(QStringLiteral("allMatchesTable"));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(true);
    // Fixed row heights and no row header: the view then never measures a row,
    // which is what keeps a million of them quick.
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's line height plus 6 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setHighlightSections(false);
    // The rows' shape first, the model after: a change of the row height
    // with a million rows in place would resize each of them.
    m_model = new MatchTableModel(m_store, m_table);
    m_table->setModel(m_model);
    // Recorded now so the first Follow does not reset the model it just built.
    m_shape = ShapeOfStore();
    ShowSummary();
    layout->addWidget(m_table);
    SizeColumns();
    QObject::connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, m_window,
                     [this](const QModelIndex& current) { OnRowChosen(current.row()); });
    // The selection model stays the same over a reset: its connection holds.
    QObject::connect(m_model, &QAbstractItemModel::modelReset, m_window, [this] {
        // Computed widths first, then the kept ones over them for the columns they cover.
        SizeColumns();
        ApplyKeptWidths();
    });
    // A width the user gives a column stays for the next results and sessions.
    QObject::connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, m_window,
                     [this](int column, int, int width) {
                         // Widths set by SizeColumns or ApplyKeptWidths arrive with m_sizing set
                         // and are not kept.
                         if (m_sizing || column < 0)
                             return;
                         if (!m_kept)
                             m_kept = MatchesWindowState{};
                         std::vector<int>& widths = m_kept->columnWidths;
                         // Columns before the resized one that have no kept width take their
                         // present width, so indices line up: with two kept widths, resizing
                         // column 4 keeps columns 2 and 3 as shown, then 4 as given.
                         if (widths.size() <= static_cast<std::size_t>(column))
                             for (int c = static_cast<int>(widths.size()); c <= column; ++c)
                                 widths.push_back(m_table->columnWidth(c));
                         widths[static_cast<std::size_t>(column)] = width;
                     });
    // About 100 average characters wide and as tall as the owner; Show may then fit the width or
    // apply a kept geometry.
    m_window->resize(m_table->fontMetrics().averageCharWidth() * 100, m_owner->height());
    // Kept widths from an earlier session override the computed ones.
    ApplyKeptWidths();
}

void MatchesWindow::ApplyKeptWidths()
{
    if (!m_kept)
        return;
    m_sizing = true;
    // Only columns present in both the model and the kept list are set; extra kept widths wait for
    // a result with more columns.
    const int columns = std::min(m_model->columnCount(), static_cast<int>(m_kept->columnWidths.size()));
    for (int column = 0; column < columns; ++column)
        m_table->setColumnWidth(column, m_kept->columnWidths[static_cast<std::size_t>(column)]);
    m_sizing = false;
}

MatchesWindowState MatchesWindow::State() const
{
    // Starting from the kept state lets the geometry and widths of a window not built this session
    // be saved again unchanged.
    MatchesWindowState state = m_kept.value_or(MatchesWindowState{});
    state.open = Showing();
    if (m_window) {
        state.geometry = m_window->geometry();
        state.columnWidths.clear();
        for (int column = 0; column < m_model->columnCount(); ++column)
            state.columnWidths.push_back(m_table->columnWidth(column));
        // Widths the user gave columns this result lacks are kept too.
        if (m_kept)
            for (std::size_t c = state.columnWidths.size(); c < m_kept->columnWidths.size(); ++c)
                state.columnWidths.push_back(m_kept->columnWidths[c]);
    }
    return state;
}

void MatchesWindow::Restore(const MatchesWindowState& state)
{
    m_kept = state;
    if (!state.open)
        return;
    // Once the owner is on screen; the focus stays with it.
    QTimer::singleShot(0, m_owner, [this] {
        // Nothing happens when the window was built meanwhile or the owner is not visible by then.
        if (m_window || !m_owner->isVisible())
            return;
        // m_quiet makes Show leave the focus on the owner.
        m_quiet = true;
        Show();
        m_quiet = false;
    });
}

void MatchesWindow::FitWidth()
{
    int columns = 0;
    for (int column = 0; column < m_model->columnCount(); ++column)
        columns += m_table->columnWidth(column);
    // As wide as its columns, up to what the screen leaves beside the main window.
    const QScreen* screen = m_owner->screen();
    // Room is the screen's free width less the owner's frame; with no screen, 1000 is assumed.
    const int room = screen ? screen->availableGeometry().width() - m_owner->frameGeometry().width() : 1000;
    // Frame is what the window adds around the table's viewport: borders, margins and scroll bar.
    const int frame = m_window->width() - m_table->viewport()->width();
    // The width never shrinks and grows at most to the room: columns 900, frame 30, width 800 and
    // room 1200 give 930; with room 700 it stays 800.
    m_window->resize(std::clamp(columns + frame, m_window->width(), std::max(room, m_window->width())),
                     m_window->height());
}

void MatchesWindow::Show()
{
    const bool first = !m_window;
    if (first)
        Create(); // with the store as it is now
    Follow();
    const bool placeKept =
        m_kept && m_kept->geometry.isValid() && QGuiApplication::screenAt(m_kept->geometry.center()) != nullptr;
    if (first && placeKept) {
        m_window->setGeometry(m_kept->geometry);
    } else if (first) {
        FitWidth();
        // Beside the main window, on its right where the screen has room, else on its left.
        const QRect frame = m_owner->frameGeometry();
        const QScreen* screen = m_owner->screen();
        const QRect room = screen ? screen->availableGeometry() : QRect();
        QPoint at(frame.right() + 1, frame.top());
        if (room.isValid() && at.x() + m_window->width() > room.right() + 1) {
            // Compares the free space left of the owner with that right of it; with more on the
            // left the window ends at the owner's left edge, else at the screen's right edge over
            // the owner, and in both cases not past the screen's left edge.
            const bool leftHasMore = frame.left() - room.left() > room.right() - frame.right();
            at.setX(leftHasMore ? std::max(room.left(), frame.left() - m_window->width())
                                : std::max(room.left(), room.right() + 1 - m_window->width()));
        }
        m_window->move(at);
    }
    // Set on every show, so only a quiet show skips activation.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, m_quiet);
    m_window->show();
    if (m_quiet) {
        m_owner->activateWindow(); // where the platform activates what it shows regardless
        return;
    }
    // A show the user asks for brings the window to the front even when it was already open.
    m_window->raise();
    m_window->activateWindow();
}

bool MatchesWindow::Showing() const
{
    return m_window && m_window->isVisible();
}

MatchesWindow::Shape MatchesWindow::ShapeOfStore() const
{
    // A change in the text buffer's address, the match count, the subject's length or the column
    // count counts as a new result.
    return {m_store.m_matchTexts.data(), m_store.MatchCount(), m_store.m_lastSubject.size(),
            result_table::ColumnCount(m_store)};
}

void MatchesWindow::Follow()
{
    if (!m_window)
        return;
    const Shape shape = ShapeOfStore();
    // The model is reset only for a new shape, so showing again keeps scroll position and column
    // widths.
    if (shape != m_shape) {
        m_shape = shape;
        m_model->Reset();
        ShowSummary();
    }
    // The current match is selected on every call, even when the result is the same.
    SelectCurrent();
}

void MatchesWindow::ShowSummary()
{
    const std::int32_t count = m_store.MatchCount();
    // Counts are grouped as the locale writes numbers, so 1234567 reads 1,234,567 in an English
    // locale.
    m_summary->setText(count == 0   ? QStringLiteral("No matches")
                       : count == 1 ? QStringLiteral("1 match")
                                    : QStringLiteral("%1 matches").arg(QLocale().toString(count)));
}

void MatchesWindow::SizeColumns()
{
    m_sizing = true;
    const QFontMetrics metrics = m_table->fontMetrics();
    // Room for the digits of the longest offset, at least three: a subject of 12345 characters
    // gives five zeros' width.
    const int digits =
        metrics.horizontalAdvance(QStringLiteral("0")) *
        static_cast<int>(std::to_string(std::max<std::size_t>(m_store.m_lastSubject.size(), 999)).size());
    for (int column = 0; column < m_model->columnCount(); ++column) {
        // Part is the column's place among the match's own columns or within its group's repeated
        // columns; the first group column after the match columns takes part 1.
        const int part = column < result_table::kMatchColumns
                             ? column
                             : 1 + (column - result_table::kMatchColumns) % result_table::kGroupColumns;
        const int title = metrics.horizontalAdvance(m_model->headerData(column, Qt::Horizontal).toString());
        // Part 3 gets 24 average characters; every other part gets the digit width.
        const int content = part == 3 ? metrics.averageCharWidth() * 24 : digits;
        // Three average characters of padding beyond the wider of title and content.
        m_table->setColumnWidth(column, std::max(title, content) + 3 * metrics.averageCharWidth());
    }
    m_sizing = false;
}

void MatchesWindow::SelectCurrent()
{
    const std::int32_t current = m_store.m_currentMatch;
    QItemSelectionModel* selection = m_table->selectionModel();
    // Set while this method moves the selection, so OnRowChosen does not send the move back
    // through goTo.
    m_selecting = true;
    // A current match outside the table's rows, such as a negative index, clears the selection.
    if (current < 0 || current >= m_model->rowCount()) {
        selection->clear();
    } else if (selection->currentIndex().row() != current || !selection->isRowSelected(current)) {
        const QModelIndex index = m_model->index(current, 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_table->scrollTo(index);
    }
    m_selecting = false;
}

void MatchesWindow::OnRowChosen(int row)
{
    // Only a row the user picks that is in range and differs from the current match reaches goTo.
    if (m_selecting || row < 0 || row >= m_store.MatchCount() || row == m_store.m_currentMatch)
        return;
    m_goTo(row);
}
