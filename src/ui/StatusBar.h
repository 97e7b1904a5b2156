#pragma once

#include "options/WindowOptions.h"

#include <QLabel>
#include <QStatusBar>

#include <string>

// A field of the status bar that answers a click.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The window's bottom line: the last run's summary on the left; the rule,
// the line breaks and the library of the result on show, and the comparison
// with the other library, on the right.
class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent);

    // tip: the whole text where the summary says it short.
    void ShowSummary(const std::u16string& summary, const std::u16string& tip = {});
    void ShowOptions(const StatusTexts& texts);
    // Empty hides the field; a difference stands out. The field shows text,
    // shortened further when the bar is narrow; its tooltip has the detail.
    void ShowComparison(const std::u16string& text, bool differs, const std::u16string& detail = {});

    ClickableLabel* comparison() const { return m_comparison; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* AddField(const char* name);
    void FitComparison();

    QString m_comparisonText;
    QLabel* m_summary;
    ClickableLabel* m_comparison;
    QLabel* m_rule;
    QLabel* m_lineBreaks;
    QLabel* m_library;
    QLabel* m_call; // locale, stack and flags
};
