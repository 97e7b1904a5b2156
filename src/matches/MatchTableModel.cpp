/*
 * Serves the all-matches table's cells to a Qt view, asking result_table for each cell from the
 * store only when the view needs it. Reset caches the row and column counts inside a model reset,
 * while data checks each row against the store's present count, since the store can change before
 * Reset runs. A cell's kind decides its text, tooltip, alignment, colour and italic font.
 */
#include "MatchTableModel.h"

#include "ResultTable.h"
#include "eval/MatchResultStore.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

namespace {

// A cell's text on one line: line breaks and tabs shown as signs.
QString OneLine(std::u16string_view text)
{
    // Length counts UTF-16 units: a 250-unit text shows its first 200 units and an ellipsis.
    const bool cut = text.size() > static_cast<std::size_t>(MatchTableModel::kShownCharacters);
    QString shown =
        QString::fromUtf16(text.data(), cut ? MatchTableModel::kShownCharacters : static_cast<qsizetype>(text.size()));
    // Pairs are replaced first, so a CR LF break becomes one sign rather than two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\u21b5"));
    shown.replace(QLatin1Char('\n'), QChar(0x21b5));
    shown.replace(QLatin1Char('\r'), QChar(0x21b5));
    shown.replace(QLatin1Char('\t'), QChar(0x2192));
    if (cut)
        shown += QChar(0x2026);
    return shown;
}

} // namespace

MatchTableModel::MatchTableModel(const MatchResultStore& store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store)
{
    Reset();
}

void MatchTableModel::Reset()
{
    // The counts change only between begin and end, so attached views drop their old rows before
    // they read the new ones.
    beginResetModel();
    m_rows = m_store.MatchCount();
    m_columns = result_table::ColumnCount(m_store);
    endResetModel();
}

int MatchTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : m_rows;
}

int MatchTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant MatchTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_store.MatchCount())
        return {};
    using Kind = result_table::Cell::Kind;
    const result_table::Cell cell = result_table::CellAt(m_store, index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        switch (cell.kind) {
        case Kind::Number:
            return QString::number(cell.number);
        case Kind::Text:
            return OneLine(cell.text);
        case Kind::NotMatched:
            // Only text columns say "not matched"; number columns stay blank.
            return cell.isText ? QStringLiteral("not matched") : QString();
        case Kind::Empty:
            break;
        }
        return {};
    case Qt::ToolTipRole:
        // Shown only for cut text: a text of 350 characters gives "350 characters; the first 200
        // are shown".
        return cell.kind == Kind::Text && cell.text.size() > static_cast<std::size_t>(kShownCharacters)
                   ? QStringLiteral("%1 characters; the first %2 are shown").arg(cell.text.size()).arg(kShownCharacters)
                   : QVariant();
    case Qt::TextAlignmentRole:
        return cell.kind == Kind::Number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ForegroundRole:
        return cell.kind == Kind::NotMatched ? QVariant(QGuiApplication::palette().color(QPalette::PlaceholderText))
                                             : QVariant();
    case Qt::FontRole:
        if (cell.kind == Kind::NotMatched) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant MatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const std::u16string title = result_table::ColumnTitle(section);
    return QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size()));
}
