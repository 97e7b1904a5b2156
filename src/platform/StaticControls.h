#pragma once

#include <QFont>
#include <QLabel>
#include <QUrl>

#include <functional>
#include <string>

// font, made smaller in small steps until text is at most width pixels wide
// (down to a third of its size, where readability ends, and never below the
// desktop's smallest readable font).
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
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;

private:
    void Render();

    QString m_caption;
    QUrl m_url;
    bool m_visited = false;
    // Enter opens the link on its release, and only when it was pressed here
    // too: the release of an Enter that dismissed the link's own message box
    // must not open it again.
    bool m_enterPressed = false;
};

// Opens an address with the desktop's browser. When the address is empty or
// the system cannot open it, a message box with the given caption says so
// and shows the address, so that the user can copy it.
void OpenAddress(QWidget* owner, const QUrl& address, const std::u16string& caption);

// Tests open addresses through SetOpener instead of a real browser; the
// opener answers whether the address could be opened.
struct BrowserSeam {
    using Opener = std::function<bool(const QUrl& address)>;
    static void SetOpener(Opener opener);
};
