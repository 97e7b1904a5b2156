#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QTableWidget;

// One row of the Split window: a token as std::regex_token_iterator gives it.
struct SplitRow {
    int submatch = 0;
    std::int32_t position = -1; // in the string as the box counts it; -1: a group that took no part
    std::int32_t length = 0;
    std::u16string text;
};

// A window beside the dialog like Replace: a submatch list and the tokens it
// gives, each with its index and length. It only shows; the dialog computes.
class SplitWindow : public QDialog {
    Q_OBJECT
public:
    explicit SplitWindow(QWidget* parent);

    std::u16string List() const;
    void SetList(const std::u16string& list);
    void ShowTokens(const std::vector<SplitRow>& rows);
    // A note in place of the tokens, when there are none to show.
    void ShowNote(const std::u16string& note);

signals:
    void listChanged();
    // A token was clicked: its place in the string.
    void tokenChosen(std::int32_t position, std::int32_t length);

private:
    QLineEdit* m_list;
    QLabel* m_note;
    QTableWidget* m_tokens;
    std::vector<SplitRow> m_rows;
};
