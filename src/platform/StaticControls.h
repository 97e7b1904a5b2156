#pragma once

#include <QFont>
#include <QLabel>
#include <QUrl>

// font, made smaller in small steps until text is at most width pixels wide
// (down to a third of its size, where readability ends).
QFont FontToFit(const QFont& font, const QString& text, int width);

// A static text whose colours its dialog decides before each paint, drawn in a
// smaller font when it would not fit whole.
class ColouredStatic : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A link that opens its address in the desktop's browser when clicked.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& caption, QWidget* parent = nullptr);
    void SetUrl(const QUrl& url);
    QUrl Url() const { return m_url; }
    void Open();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void Render();

    QString m_caption;
    QUrl m_url;
    bool m_visited = false;
};
