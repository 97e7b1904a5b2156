/*
 * A dialog that shows a pattern reading as a tree, one line a node with its meaning, or says where
 * and why the pattern was refused. Show rebuilds the summary label and the tree from a
 * PatternReading and records each node's tree item in m_items, indexed by node number. SelectNode
 * uses that table to make a line current. Both set m_selecting while they change the tree, so the
 * currentItemChanged handler emits nodeChosen only for changes the user makes.
 */
#include "ExplainWindow.h"

#include "pattern/ErrorLocation.h"
#include "pattern/PatternExplain.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Past this many nodes Show gives only a count in the summary and builds no tree.
constexpr std::size_t kMostLines = 20000;

} // namespace

ExplainWindow::ExplainWindow(QWidget* parent)
    : QDialog(parent), m_summary(new QLabel(this)), m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("explainWindow"));
    setWindowTitle(QStringLiteral("Explain Pattern"));
    m_summary->setObjectName(QStringLiteral("explainSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_tree->setObjectName(QStringLiteral("explainTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setUniformRowHeights(true);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_tree, 1);
    resize(640, 420);
    // Show stores the node number in each item's UserRole data. The flag check keeps Show's
    // clear() and SelectNode's setCurrentItem from coming back as a user's choice.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !m_selecting)
            emit nodeChosen(item->data(0, Qt::UserRole).toInt());
    });
}

void ExplainWindow::Show(const PatternReading& reading, std::u16string_view boxText,
                         std::regex_constants::syntax_option_type flags, RegexLibrary library)
{
    // exchange keeps the earlier value and restores it at the end, so a call made inside another
    // one does not drop the outer call's flag.
    const bool selecting = std::exchange(m_selecting, true);
    m_tree->clear();
    // One slot a node, null until an item is made for it. Nodes not reached from the root stay
    // null, and so do all nodes when the summary shows a refusal or a count; SelectNode then
    // clears the current line.
    m_items.assign(reading.nodes.size(), nullptr);
    // The two libraries read many patterns differently: say whose reading this is.
    const std::string heading = GrammarName(flags) + " as " + std::string(LibraryName(library)) + " reads it";
    if (reading.error) {
        // The position line is made against boxText; the library's own wording follows on a second
        // line only when it is not empty.
        std::string text = heading + ": refused.\n" + ErrorPositionLine(*reading.error, boxText);
        if (const std::string words = LibraryMessageLine(*reading.error); !words.empty())
            text += "\n" + words;
        m_summary->setText(QString::fromStdString(text));
    } else if (reading.nodes.size() > kMostLines) {
        // A line a part would keep the window busy for seconds at every key.
        m_summary->setText(QString::fromStdString(heading + ", " + std::to_string(reading.markCount) +
                                                  " capture groups: " + std::to_string(reading.nodes.size()) +
                                                  " parts, too many to list"));
    } else {
        m_summary->setText(QString::fromStdString(heading + ", " + std::to_string(reading.markCount) +
                                                  (reading.markCount == 1 ? " capture group" : " capture groups")));
        // Parents before children: the reader lists a node after what it holds.
        std::vector<std::pair<std::int32_t, QTreeWidgetItem*>> pending{{reading.root, nullptr}};
        // A depth-first walk with its own stack instead of recursion. Children are pushed in
        // reverse, so the first child is popped first and the lines come out in the node's own
        // order.
        while (!pending.empty()) {
            const auto [node, parent] = pending.back();
            pending.pop_back();
            // An item made with a parent is added under that parent; one made with the tree is a
            // top-level line.
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
            item->setText(0, QString::fromStdString(DescribeNode(reading, node, boxText, flags)));
            item->setData(0, Qt::UserRole, node);
            // root and every child must be indices into reading.nodes; neither the cast nor the
            // subscript checks them.
            m_items[static_cast<std::size_t>(node)] = item;
            const auto& children = reading.nodes[static_cast<std::size_t>(node)].children;
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                pending.emplace_back(*child, item);
        }
        // Every line is shown from the start, so that SelectNode can scroll to any node.
        m_tree->expandAll();
    }
    m_selecting = selecting;
}

void ExplainWindow::SelectNode(std::int32_t node)
{
    const bool selecting = std::exchange(m_selecting, true);
    // A negative node such as -1, or one past the table, gives null, and setCurrentItem(nullptr)
    // leaves no line current.
    QTreeWidgetItem* item = node >= 0 && static_cast<std::size_t>(node) < m_items.size()
                                ? m_items[static_cast<std::size_t>(node)]
                                : nullptr;
    m_tree->setCurrentItem(item);
    if (item)
        m_tree->scrollToItem(item);
    m_selecting = selecting;
}
