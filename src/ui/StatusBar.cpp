/*
 * Lays out the window's status bar: a summary label that takes the spare width on the left, then
 * on the right a hidden clickable comparison field and four fixed option fields. ShowComparison
 * keeps the full comparison text in m_comparisonText. FitComparison re-elides that text into the
 * label each time the text changes and on every resize, so the label only ever holds a shortened
 * copy of the stored text.
 */
#include "StatusBar.h"

#include "platform/Controls.h"

#include <QMouseEvent>
#include <QStyle>

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The base handler runs first. Only a left-button release inside the label counts, so pressing
    // on it and dragging off does not emit clicked.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("statusBar"));
    // The window can be resized: a grip in its corner, which also keeps the last field off the edge.
    setSizeGripEnabled(true);
    // Horizontal margins come from the style and vertical ones are zero, so the fields line up
    // with the window's layout without making the bar taller.
    setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0,
                       style()->pixelMetric(QStyle::PM_LayoutRightMargin), 0);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("statusSummary"));
    m_summary->setAccessibleName(QStringLiteral("Last run"));
    addWidget(m_summary, 1);
    m_comparison = new ClickableLabel(this);
    m_comparison->setObjectName(QStringLiteral("statusComparison"));
    m_comparison->setAccessibleName(QStringLiteral("Comparison with the other library"));
    m_comparison->setCursor(Qt::PointingHandCursor);
    m_comparison->hide();
    // As a permanent widget it stays visible while a temporary message covers the summary.
    addPermanentWidget(m_comparison);
    m_rule = AddField("statusRule");
    m_lineBreaks = AddField("statusLineBreaks");
    m_library = AddField("statusLibrary");
    m_call = AddField("statusCall");
}

QLabel* StatusBar::AddField(const char* name)
{
    auto* field = new QLabel(this);
    field->setObjectName(QString::fromLatin1(name));
    // Fields a word's width apart, not a space's.
    field->setContentsMargins(fontMetrics().horizontalAdvance(QStringLiteral("MM")), 0, 0, 0);
    addPermanentWidget(field);
    return field;
}

void StatusBar::ShowSummary(const std::u16string& summary, const std::u16string& tip)
{
    m_summary->setText(ToQString(summary));
    m_summary->setToolTip(ToQString(tip));
}

void StatusBar::ShowOptions(const StatusTexts& texts)
{
    m_rule->setText(ToQString(texts.rule));
    m_lineBreaks->setText(ToQString(texts.lineBreaks));
    m_library->setText(ToQString(texts.library));
    m_call->setText(ToQString(texts.call));
}

void StatusBar::ShowComparison(const std::u16string& text, bool differs, const std::u16string& detail)
{
    m_comparisonText = ToQString(text);
    // An empty text hides the field, and the tooltip below is cleared too.
    m_comparison->setVisible(!text.empty());
    // Bold on the palette's highlight, so that it stands out on light and dark desktops alike.
    m_comparison->setStyleSheet(differs
                                    ? QStringLiteral("QLabel { background: palette(highlight); color: "
                                                     "palette(highlighted-text); font-weight: bold; padding: 0 4px; }")
                                    : QString());
    // Remembers the bold style for FitComparison, which has to measure the text in the font it
    // will actually be drawn with.
    m_comparison->setProperty("standsOut", differs);
    m_comparison->setToolTip(text.empty() ? QString()
                                          : ToQString(detail.empty() ? text : detail) +
                                                QStringLiteral("\nClick to see both results side by side."));
    FitComparison();
}

void StatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    FitComparison();
}

// At most a third of the bar, so that the run's summary and the options keep their room.
void StatusBar::FitComparison()
{
    // The 8 is the style sheet's 4px padding on each side. For a bar 900 wide that stands out,
    // room is 900/3 − 8 = 292 pixels.
    const int padding = m_comparison->property("standsOut").toBool() ? 8 : 0;
    // Clamped at zero so a very narrow bar never asks for a negative width.
    const int room = std::max(width() / 3 - padding, 0);
    QFont font = m_comparison->font();
    font.setBold(m_comparison->property("standsOut").toBool());
    m_comparison->setText(QFontMetrics(font).elidedText(m_comparisonText, Qt::ElideRight, room));
}
