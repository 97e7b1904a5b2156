#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QPlainTextEdit;
class QWidget;

// File > Open String…, File > Save String As… and a file dropped on the
// subject box. A file is read whole before anything changes: one that is not
// text leaves the boxes as they were and says why.
class StringFiles : public QObject {
    Q_OBJECT
public:
    // setSubject puts a loaded text into the subject box.
    StringFiles(QWidget* owner, QPlainTextEdit& subjectBox, std::function<void(const std::u16string&)> setSubject);

    void Open();
    void SaveAs();
    // Reads path into the subject box, with a progress window and Cancel for
    // a large file; false when it did not (a message said why, or Cancel).
    bool Load(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_owner;
    QPlainTextEdit& m_subjectBox;
    const QObject* m_viewport;
    std::function<void(const std::u16string&)> m_setSubject;
};

// Files above this size are read in pieces, each a chance to cancel.
inline constexpr qint64 kFileReadPiece = qint64{1} << 20;
