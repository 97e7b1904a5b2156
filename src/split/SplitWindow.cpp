/*
 * Builds the non-modal Split dialog: a submatch line edit, a grey note label, a read-only table of
 * five columns and a Close button. It computes nothing itself. The controller reads the list
 * through List after listChanged and sends results back with ShowTokens or ShowNote. m_rows keeps
 * a copy of the rows on show, so that a clicked cell maps back to a token's box position and
 * length for tokenChosen. Within the dialog's area, ShowNote empties the table and the rows, while
 * ShowTokens shows the note only when it has no rows.
 */
#include "SplitWindow.h"

#include "platform/Controls.h"
#include "platform/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

SplitWindow::SplitWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("splitWindow"));
    setWindowTitle(QStringLiteral("Split"));
    setModal(false);
    GiveDialogFrame(this);

    // "-1" is the same default list as the controller's; the controller's SetList replaces it on
    // first Open.
    m_list = new QLineEdit(QStringLiteral("-1"), this);
    m_list->setObjectName(QStringLiteral("splitSubmatches"));
    m_list->setAccessibleName(QStringLiteral("Submatches"));
    m_list->setToolTip(QStringLiteral("-1: the pieces between matches; 0: the matches; 1,2: groups 1 and 2; -1,0: "
                                      "pieces and matches in turn"));
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("splitNote"));
    m_note->setWordWrap(true);
    m_note->setEnabled(false); // grey, as the Replace window's notes
    m_tokens = new QTableWidget(0, 5, this);
    m_tokens->setObjectName(QStringLiteral("splitTokens"));
    m_tokens->setAccessibleName(QStringLiteral("Tokens"));
    m_tokens->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Submatch"), QStringLiteral("Index"),
                                         QStringLiteral("Length"), QStringLiteral("Token")});
    m_tokens->verticalHeader()->hide();
    // The numbers take what they need; the token gets the rest.
    for (int c = 0; c < 4; ++c)
        m_tokens->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    m_tokens->horizontalHeader()->setStretchLastSection(true);
    m_tokens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tokens->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows are selected, one at a time, so a click picks a single token.
    m_tokens->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tokens->setMinimumSize(460, 200);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* label = new QLabel(QStringLiteral("&Submatches:"), this);
    label->setBuddy(m_list);
    form->addRow(label, m_list);
    layout->addLayout(form);
    layout->addWidget(m_note);
    layout->addWidget(m_tokens, 1);
    layout->addWidget(buttons);

    // listChanged carries no text; the receiver reads it back through List.
    connect(m_list, &QLineEdit::textChanged, this, &SplitWindow::listChanged);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(m_tokens, &QTableWidget::cellClicked, this, [this](int row, int) {
        // at() checks the row against m_rows. ShowTokens and ShowNote set m_rows and the table's
        // row count together, so the two stay in step. A token with no position emits nothing.
        const auto& token = m_rows.at(static_cast<std::size_t>(row));
        if (token.position >= 0)
            emit tokenChosen(token.position, token.length);
    });
}

std::u16string SplitWindow::List() const
{
    return ToU16(m_list->text());
}

void SplitWindow::SetList(const std::u16string& list)
{
    m_list->setText(ToQString(list));
}

void SplitWindow::ShowTokens(const std::vector<SplitRow>& rows)
{
    // The copy is kept for the click handler's lookup.
    m_rows = rows;
    m_note->setText(rows.empty() ? QStringLiteral("No tokens.") : QString());
    m_note->setVisible(rows.empty());
    m_tokens->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SplitRow& row = rows[i];
        // The # column numbers rows from 1, so row i shows i + 1.
        const bool placed = row.position >= 0;
        // For an unmatched token the index shows as "-" and the text as a placeholder. Its length
        // is still shown, which is 0 by default.
        const QString cells[] = {QString::number(i + 1), QString::number(row.submatch),
                                 placed ? QString::number(row.position) : QStringLiteral("-"),
                                 QString::number(row.length),
                                 placed ? ToQString(row.text) : QStringLiteral("<not matched>")};
        // Each new item is handed to the table, which replaces any item already in that cell.
        for (int c = 0; c < 5; ++c)
            m_tokens->setItem(static_cast<int>(i), c, new QTableWidgetItem(cells[c]));
    }
}

void SplitWindow::ShowNote(const std::u16string& note)
{
    // Rows are cleared together with the table so that a later click cannot reach a stale token.
    m_rows.clear();
    m_tokens->setRowCount(0);
    m_note->setText(ToQString(note));
    m_note->setVisible(true);
}
