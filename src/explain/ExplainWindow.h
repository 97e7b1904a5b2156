#pragma once

#include "pattern/PatternReader.h"

#include <QDialog>

#include <cstdint>
#include <regex>
#include <string_view>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// Tools > Explain Pattern: the reader's tree, one node a line with its
// meaning, or where and why the pattern is refused. It only shows; the
// guide keeps it in step with the pattern box.
class ExplainWindow : public QDialog {
    Q_OBJECT
public:
    explicit ExplainWindow(QWidget* parent);

    void Show(const PatternReading& reading, std::u16string_view boxText,
              std::regex_constants::syntax_option_type flags, RegexLibrary library);
    // Makes the node's line current without telling anyone; -1 clears.
    void SelectNode(std::int32_t node);

signals:
    // The user chose a node's line.
    void nodeChosen(std::int32_t node);

private:
    QLabel* m_summary;
    QTreeWidget* m_tree;
    std::vector<QTreeWidgetItem*> m_items; // by node
    bool m_selecting = false;
};
